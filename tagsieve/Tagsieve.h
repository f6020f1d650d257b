// Tagsieve: the HTML parser. Loaded with one page in the caller's memory, it
// hands out the page as plain text, its title, the hrefs of its anchors and
// the srcs of its images. It is a tolerant single-pass scanner over raw
// bytes: no document tree, no entity decoding, no URL resolution, nothing
// special about script, style or comments.
//
// The page is never copied and must stay valid while the parser is used.
// Every read is bounded by the page's last character: pages come from the
// web and from the user's files, and no input makes the parser read outside
// them. A tag that cannot be read or closed ends the scan, keeping what was
// found before it; nothing here throws but allocation.
#pragma once

#include <string>
#include <vector>

#include "tagsieve/UrlList.h"
#include "tagsieve/export.h"
#include "tagsieve/tag_records.h"
#include "tagsieve/text.h"
#include "tagsieve/url.h"

class TAGSIEVE_EXPORT Tagsieve {
 public:
  Tagsieve() = default;
  // As the default, then Load without a scan.
  Tagsieve(const text& page, const char* page_url);
  Tagsieve(const Tagsieve&) = default;
  Tagsieve& operator=(const Tagsieve&) = default;
  ~Tagsieve() = default;

  // Clear, keep a copy of page_url (none for null), take the page and scan
  // it when scan is non-zero. Always 0.
  int Load(const text& page, const char* page_url, int scan);
  // Forgets the title and the anchors; page and URL stay.
  void Clear();
  // The document scan: fills the title and the anchors.
  void InitializeHtmlFile();

  // Stores through out a buffer of page length + 1 bytes from the global
  // operator new (the caller frees it with operator delete) holding the
  // plain text, and returns 1; stores null and returns 0 when the
  // allocation fails.
  int bConvertHtmlToPlainText(char** out);
  // A zero-terminated copy of the title (caller frees it with operator
  // delete), or null. Does not scan.
  char* pMakeTitleCopy() const;
  // Scans when not yet scanned; stores a new image list (srcs in page order)
  // through images and a new link list (hrefs of the anchors) through links.
  // The caller deletes both.
  void GetUrlLists(UrlList** images, UrlList** links);

  // The position where the attributes of the next img tag at or after pos
  // end, with img filled; null when there is none or it cannot be read.
  const char* bGetNextImageTag(const char* pos, tag_img& img) const;
  // 1 when some img tag's src equals the URL's text.
  int bIsImageInPage(const url& image) const;
  // The name of the next tag at or after pos, or an empty text.
  text tFindNextTagName(const char* pos) const;
  // Tag numbers: see tag_scan.h.
  int nIdentifyTagType(const text& name) const;
  int nIdentifyTagName(const text& name) const;
  // Reads tag after tag from pos until one numbered a or b or no further
  // tag; 1 when the tag found is numbered a.
  int bFindNextTagType(const char* pos, int a, int b) const;

  size_t nFindLengthOfImageUrls() const;
  size_t nFindLengthOfLinkUrls() const;
  void FillImageUrls(UrlList& list) const;
  void FillLinkUrls(UrlList& list) const;

  // Language hooks, kept for callers that probe them.
  int bLoadLanguageDictionary(const char* path) { return 1; }
  int bIsLanguageEnglish() { return 1; }
  int bLanguageOfPage(int* language) { return 0; }

  const text& GetPage() const { return page_; }
  const text& GetTitle() const { return title_; }
  // The recorded anchors, in page order.
  const std::vector<tag_a>& GetAnchors() const { return anchors_; }
  int IsScanned() const { return scanned_; }

 private:
  // One past the page's last character; null for an empty page.
  const char* Limit() const;
  // pos when it lies inside the page, else null.
  const char* InPage(const char* pos) const;

  text page_;
  std::string url_;
  bool has_url_ = false;
  text title_;
  std::vector<tag_a> anchors_;
  int scanned_ = 0;
};
