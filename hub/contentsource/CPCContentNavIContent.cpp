// A page of the Navigator kind; see CPCContentNavIContent.h.
#include "hub/contentsource/CPCContentNavIContent.h"

#include <filesystem>
#include <system_error>

#include "applib/CNetscapeBrowser.h"
#include "hub/contentsource/ContentSourceHost.h"
#include "hub/contentsource/mime_types.h"
#include "hub/contentsource/url_rules.h"
#include "platform/files/plain_names.h"
#include "platform/mfc/AfxParseURL.h"

namespace {

constexpr char kAbout[] = "about:";
constexpr char kInfoPageStart[] = "<TABLE><TR><TD VALIGN=BASELINE ALIGN=RIGHT>";
constexpr SHORT kInfoPageRead = 2048;
constexpr DISPID kDispOpen = 9;
constexpr DISPID kDispStatus = 8;
constexpr DISPID kDispRead = 7;
constexpr DISPID kDispMimeType = 13;
constexpr DISPID kDispClose = 6;

VARIANT Text(const char* s) {
  VARIANT v;
  v.vt = VT_BSTR;
  v.bstrVal = SysAllocString(s);
  return v;
}

VARIANT Short(SHORT n) {
  VARIANT v;
  v.vt = VT_I2;
  v.iVal = n;
  return v;
}

VARIANT Long(LONG n) {
  VARIANT v;
  v.vt = VT_I4;
  v.lVal = n;
  return v;
}

}  // namespace

CPCContentNavIContent::~CPCContentNavIContent() {
  if (network_ != nullptr) network_->Release();
}

HRESULT CPCContentNavIContent::SetContent(BSTR* url, LONG kind, BYTE flag) {
  CPCContentIContent::SetContent(url, kind, flag);
  if (network_ != nullptr) return S_OK;
  CLSID clsid;
  if (FAILED(CLSIDFromProgID("Netscape.Network.1", &clsid))) return E_FAIL;
  void* object = nullptr;
  if (FAILED(CoCreateInstance(clsid, nullptr, 7, IID_IDispatch, &object))) return E_FAIL;
  network_ = static_cast<IDispatch*>(object);
  return S_OK;
}

// Arguments last first, as automation passes them. Any failure counts as an
// automation exception: the call failed and its result is empty.
bool CPCContentNavIContent::Invoke(DISPID id, VARIANT* args, UINT count, VARIANT* result) {
  if (result != nullptr) VariantInit(result);
  if (network_ == nullptr) return false;
  DISPPARAMS params{args, nullptr, count, 0};
  const HRESULT hr =
      network_->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &params, result, nullptr, nullptr);
  if (FAILED(hr) && result != nullptr) VariantClear(result);
  return SUCCEEDED(hr);
}

bool CPCContentNavIContent::Open(const CString& url) {
  VARIANT args[5] = {Text(""), Long(0), Text(""), Short(0), Text(url)};
  VARIANT result;
  const bool called = Invoke(kDispOpen, args, 5, &result);
  for (VARIANT& v : args) VariantClear(&v);
  const bool opened = called && result.vt == VT_BOOL && result.boolVal != VARIANT_FALSE;
  VariantClear(&result);
  return opened;
}

void CPCContentNavIContent::Close() { Invoke(kDispClose, nullptr, 0, nullptr); }

std::string CPCContentNavIContent::MimeType(const CString& url) {
  std::string type;
  if (Open(url)) {
    VARIANT result;
    if (Invoke(kDispMimeType, nullptr, 0, &result) && result.vt == VT_BSTR &&
        result.bstrVal != nullptr) {
      type.assign(result.bstrVal, SysStringLen(result.bstrVal));
    }
    VariantClear(&result);
  }
  Close();
  return type;
}

std::string CPCContentNavIContent::CacheFileName(const CString& url) {
  if (!Open(CString(kAbout) + url)) {
    // One attempt only: the status would permit a retry that is not made.
    VARIANT status;
    Invoke(kDispStatus, nullptr, 0, &status);
    VariantClear(&status);
    Close();
    return std::string();
  }
  BSTR buffer = nullptr;
  VARIANT args[2];
  args[1].vt = VT_BYREF | VT_BSTR;
  args[1].pbstrVal = &buffer;
  args[0] = Short(kInfoPageRead);
  VARIANT result;
  SHORT count = -1;
  if (Invoke(kDispRead, args, 2, &result) && result.vt == VT_I2) count = result.iVal;
  VariantClear(&result);
  std::string name;
  if (count > 0 && buffer != nullptr) {
    const size_t n = std::min<size_t>(static_cast<size_t>(count), SysStringLen(buffer));
    name = CacheFileNameFromInfoPage(std::string(buffer, n));
  }
  SysFreeString(buffer);
  Close();
  return name;
}

std::string CPCContentNavIContent::CacheFileNameFromInfoPage(const std::string& page) {
  static constexpr char kCell[] = "<TD>";
  static constexpr size_t kCellLength = 4;
  if (page.compare(0, sizeof(kInfoPageStart) - 1, kInfoPageStart) != 0) return std::string();
  size_t at = 0;
  for (int i = 0; i < 4; ++i) {
    at = page.find(kCell, at + kCellLength);
    if (at == std::string::npos) return std::string();
  }
  const size_t start = at + kCellLength;
  const size_t end = page.find("</TD>", start);
  if (end == std::string::npos) return std::string();
  return page.substr(start, end - start);
}

std::string CPCContentNavIContent::CacheFolderFile(const std::string& folder,
                                                   const std::string& name) {
  namespace fs = std::filesystem;
  if (folder.empty() || !lumora::IsPlainFileName(name)) return std::string();
  std::error_code ec;
  const fs::path base = fs::canonical(folder, ec);
  if (ec) return std::string();
  const fs::path file = fs::canonical(base / name, ec);
  if (ec || file.parent_path() != base || !fs::is_regular_file(file, ec)) return std::string();
  return file.string();
}

HRESULT CPCContentNavIContent::GetContentType(LONG* kind) {
  if (kind == nullptr) return E_POINTER;
  if (kind_ != 0) {
    *kind = kind_;
    return S_OK;
  }
  if (IsURLOfService(url_, AFX_INET_SERVICE_FILE)) {
    kind_ = FileURLKind(FileURLToPath(url_));
    *kind = kind_;
    return S_OK;
  }
  LONG found = 0;
  if (GetRedirectContentType(url_, found)) {
    *kind = found;
    return S_OK;
  }
  found = ContentKindOfMimeType(MimeType(url_).c_str());
  if (found != 0) kind_ = found;
  *kind = found;
  return S_OK;
}

HRESULT CPCContentNavIContent::GetContentsFile(BSTR* path) {
  if (path == nullptr) return E_POINTER;
  *path = nullptr;
  CString file;
  if (!url_.IsEmpty()) {
    if (IsURLOfService(url_, AFX_INET_SERVICE_FILE)) {
      file = FileURLToPath(url_);
    } else if (!GetRedirectCacheFile(url_, file)) {
      const std::string name = CacheFileName(url_);
      if (!name.empty()) {
        CNetscapeBrowser browser;
        browser.Initialize();
        file = CacheFolderFile(browser.GetCurrentUserCachePath(), name);
      }
    }
  }
  return ReturnText(file, path);
}

HRESULT CPCContentNavIContent::GetContentSourceApp(IUnknown** app) {
  if (app == nullptr) return E_POINTER;
  *app = nullptr;
  IUnknown* manager = FrameworkHost().GetHook();
  if (manager == nullptr) return E_FAIL;
  void* object = nullptr;
  HRESULT hr = manager->QueryInterface(IID_IContentSourceMgr, &object);
  if (FAILED(hr)) return hr;
  auto* mgr = static_cast<IContentSourceMgr*>(object);
  IUnknown* source = nullptr;
  hr = mgr->GetContentSourceApp(3, &source);
  mgr->Release();
  if (FAILED(hr)) return hr;
  if (source == nullptr) return E_FAIL;
  hr = source->QueryInterface(IID_IContentSourceApp, reinterpret_cast<void**>(app));
  source->Release();
  return hr;
}

bool CPCContentNavIContent::GetRedirectCacheFile(const CString& url, CString& path) {
  CString trimmed = url;
  if (!trimmed.IsEmpty() && trimmed[trimmed.GetLength() - 1] == '/') {
    trimmed = trimmed.Left(trimmed.GetLength() - 1);
  }
  return CPCContentIContent::GetRedirectCacheFile(trimmed, path);
}

bool CPCContentNavIContent::GetRedirectContentType(const CString& url, LONG& kind) {
  CString trimmed = url;
  if (!trimmed.IsEmpty() && trimmed[trimmed.GetLength() - 1] == '/') {
    trimmed = trimmed.Left(trimmed.GetLength() - 1);
  }
  return CPCContentIContent::GetRedirectContentType(trimmed, kind);
}
