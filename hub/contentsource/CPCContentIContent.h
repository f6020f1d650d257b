// CPCContentIContent: what the page contents share. The URL and content
// kind are set by whoever made the content; the rules that find a page's
// kind and local file belong to the derived classes.
//
// Cache entries whose files this content retrieved stay locked while the
// content lives (its caller may still read the file) and are unlocked when
// it is destroyed, on its last Release.
#pragma once

#include <string>
#include <vector>

#include "hub/contentsource/interfaces.h"
#include "platform/mfc/CString.h"

class CPCContentIContent : public IContent {
 public:
  explicit CPCContentIContent(IUnknown* outer);
  ~CPCContentIContent() override;

  HRESULT GetContentURL(BSTR* url) override;
  // This object's own QueryInterface for IStream.
  HRESULT GetContentStream(void** stream) override;
  HRESULT GetContentSourceApp(IUnknown** app) override;  // E_NOTIMPL
  HRESULT SetContent(BSTR* url, LONG kind, BYTE flag) override;
  HRESULT SetContentURL(BSTR url) override;

  // True when `url` is a local-server result link whose target has a file
  // in the cache; `path` = that file.
  virtual bool GetRedirectCacheFile(const CString& url, CString& path);
  // True when `url` is such a link and its target has a cache entry;
  // `kind` = the kind from its headers (0 when none matches).
  virtual bool GetRedirectContentType(const CString& url, LONG& kind);

  BYTE flag() const { return flag_; }

 protected:
  // The cached file of the URL (fragment cut); the entry stays locked until
  // this content is destroyed.
  bool CacheFile(const CString& url, CString& path);
  // The kind found by the file-name rules of a file URL: 1 HTML, 2 text, 0.
  static LONG FileURLKind(const CString& url);
  // A new BSTR of `text` into *out; E_OUTOFMEMORY when none can be made.
  static HRESULT ReturnText(const char* text, BSTR* out);

  CString url_;
  LONG kind_ = 0;
  BYTE flag_ = 1;

 private:
  std::vector<std::string> locked_;
};
