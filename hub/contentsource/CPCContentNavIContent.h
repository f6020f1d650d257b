// CPCContentNavIContent: a page of the Navigator kind. Its kind comes from
// the browser's network automation object ("Netscape.Network.1"), its file
// from the browser's document-information page ("about:" + URL), whose
// fourth table cell names the file in the user's cache folder.
//
// The name from that page counts only when it is a bare name (no "/", not
// "." or "..") that, joined to the cache folder and canonicalised, is a
// regular file inside the folder; otherwise the path is empty. The page
// comes from outside and must not choose a file elsewhere.
#pragma once

#include <string>

#include "hub/contentsource/CPCContentIContent.h"
#include "platform/com/automation.h"

class CPCContentNavIContent : public CPCContentIContent {
 public:
  using CPCContentIContent::CPCContentIContent;
  ~CPCContentNavIContent() override;

  // The common SetContent; then makes the network object when there is
  // none yet: E_FAIL when it cannot be made (URL and kind stay set).
  HRESULT SetContent(BSTR* url, LONG kind, BYTE flag) override;
  // A stored kind; a file URL's file-name kind (stored); a result link's
  // target kind (not stored); else the network object's MIME type (stored
  // when in the table, else kind 0 and S_OK).
  HRESULT GetContentType(LONG* kind) override;
  // S_OK always, the path possibly empty.
  HRESULT GetContentsFile(BSTR* path) override;
  // The Navigator application, through the application's manager.
  HRESULT GetContentSourceApp(IUnknown** app) override;
  // One trailing "/" of the URL is dropped, then the common rule.
  bool GetRedirectCacheFile(const CString& url, CString& path) override;
  bool GetRedirectContentType(const CString& url, LONG& kind) override;

  // The file name in the fourth cell of a document-information page; ""
  // when the page does not have that form.
  static std::string CacheFileNameFromInfoPage(const std::string& page);
  // `name` inside `folder` under the rule above; "" when it does not hold.
  static std::string CacheFolderFile(const std::string& folder, const std::string& name);

 private:
  bool Invoke(DISPID id, VARIANT* args, UINT count, VARIANT* result);
  bool Open(const CString& url);
  void Close();
  std::string MimeType(const CString& url);
  std::string CacheFileName(const CString& url);

  IDispatch* network_ = nullptr;
};
