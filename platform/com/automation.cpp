#include "platform/com/automation.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

namespace {

struct ClassRow {
  std::string prog_id;
  CLSID clsid;
  lumora::AutomationMaker maker;
};

std::mutex table_mutex;
std::vector<ClassRow> table;  // guarded by table_mutex

constexpr CLSID kFakeNetworkClsid = GuidFromText("3a1f9c52-5d0e-4b7e-9a61-2c4d8e7f1b03");
constexpr LONG kStatusNotFound = 404;

std::mutex fake_mutex;
lumora::FakeNavigatorStats fake_stats;  // guarded by fake_mutex

void Count(int lumora::FakeNavigatorStats::*field, int by = 1) {
  std::lock_guard<std::mutex> hold(fake_mutex);
  fake_stats.*field += by;
}

class FakeNetwork final : public IDispatch {
 public:
  explicit FakeNetwork(std::map<std::string, lumora::FakeNavigatorPage> pages)
      : pages_(std::move(pages)) {
    Count(&lumora::FakeNavigatorStats::live_objects);
  }

  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    if (!(iid == IID_IUnknown) && !(iid == IID_IDispatch)) return E_NOINTERFACE;
    *object = static_cast<IDispatch*>(this);
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return ++count_; }
  ULONG Release() override {
    const ULONG left = --count_;
    if (left == 0) delete this;
    return left;
  }

  HRESULT Invoke(DISPID member, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT* result, EXCEPINFO*,
                 UINT*) override {
    const UINT argc = params == nullptr ? 0 : params->cArgs;
    VARIANT* args = params == nullptr ? nullptr : params->rgvarg;
    if (result != nullptr) VariantInit(result);
    switch (member) {
      case 9: {  // open: url, method, post data, post length, post headers
        if (argc != 5) return DISP_E_BADPARAMCOUNT;
        if (args[4].vt != VT_BSTR || args[3].vt != VT_I2 || args[2].vt != VT_BSTR ||
            args[1].vt != VT_I4 || args[0].vt != VT_BSTR) {
          return DISP_E_TYPEMISMATCH;
        }
        Count(&lumora::FakeNavigatorStats::opens);
        const bool ok = Open(args[4].bstrVal == nullptr ? "" : args[4].bstrVal);
        if (result != nullptr) {
          result->vt = VT_BOOL;
          result->boolVal = ok ? VARIANT_TRUE : VARIANT_FALSE;
        }
        return S_OK;
      }
      case 8:  // status of the last open
        if (result != nullptr) {
          result->vt = VT_I4;
          result->lVal = status_;
        }
        return S_OK;
      case 7: {  // read: by-reference text buffer, count wanted
        if (argc != 2) return DISP_E_BADPARAMCOUNT;
        if (args[1].vt != (VT_BYREF | VT_BSTR) || args[1].pbstrVal == nullptr ||
            args[0].vt != VT_I2) {
          return DISP_E_TYPEMISMATCH;
        }
        Count(&lumora::FakeNavigatorStats::reads);
        const size_t want = args[0].iVal > 0 ? static_cast<size_t>(args[0].iVal) : 0;
        const size_t n = read_at_ < body_.size() ? std::min(want, body_.size() - read_at_) : 0;
        BSTR text = SysAllocStringLen(body_.data() + read_at_, static_cast<UINT>(n));
        if (text == nullptr) return E_OUTOFMEMORY;
        read_at_ += n;
        SysFreeString(*args[1].pbstrVal);
        *args[1].pbstrVal = text;
        if (result != nullptr) {
          result->vt = VT_I2;
          result->iVal = static_cast<SHORT>(n);
        }
        return S_OK;
      }
      case 13:  // MIME type of the open URL
        if (result != nullptr) {
          result->vt = VT_BSTR;
          result->bstrVal = SysAllocString(mime_.c_str());
        }
        return S_OK;
      case 6:  // close
        Count(&lumora::FakeNavigatorStats::closes);
        body_.clear();
        mime_.clear();
        read_at_ = 0;
        return S_OK;
      default:
        return DISP_E_MEMBERNOTFOUND;
    }
  }

 private:
  ~FakeNetwork() { Count(&lumora::FakeNavigatorStats::live_objects, -1); }

  bool Open(const std::string& url) {
    body_.clear();
    mime_.clear();
    read_at_ = 0;
    static constexpr char kAbout[] = "about:";
    if (url.compare(0, 6, kAbout) == 0) {
      auto it = pages_.find(url.substr(6));
      if (it != pages_.end() && !it->second.info_page.empty()) {
        body_ = it->second.info_page;
        status_ = 0;
        return true;
      }
    } else if (auto it = pages_.find(url); it != pages_.end()) {
      mime_ = it->second.mime_type;
      status_ = 0;
      return true;
    }
    status_ = kStatusNotFound;
    return false;
  }

  std::atomic<ULONG> count_{1};
  const std::map<std::string, lumora::FakeNavigatorPage> pages_;
  std::string body_;
  std::string mime_;
  size_t read_at_ = 0;
  LONG status_ = 0;
};

}  // namespace

void VariantInit(VARIANT* v) {
  v->vt = VT_EMPTY;
  v->lVal = 0;
}

HRESULT VariantClear(VARIANT* v) {
  if (v->vt == VT_BSTR) SysFreeString(v->bstrVal);
  VariantInit(v);
  return S_OK;
}

HRESULT CLSIDFromProgID(const char* prog_id, CLSID* clsid) {
  std::lock_guard<std::mutex> hold(table_mutex);
  for (const ClassRow& row : table) {
    if (prog_id != nullptr && row.prog_id == prog_id) {
      *clsid = row.clsid;
      return S_OK;
    }
  }
  return CO_E_CLASSSTRING;
}

HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD, REFIID iid, void** object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  if (outer != nullptr) return CLASS_E_NOAGGREGATION;
  lumora::AutomationMaker maker;
  {
    std::lock_guard<std::mutex> hold(table_mutex);
    for (const ClassRow& row : table) {
      if (row.clsid == clsid) maker = row.maker;
    }
  }
  if (!maker) return REGDB_E_CLASSNOTREG;
  IUnknown* made = maker();
  if (made == nullptr) return E_OUTOFMEMORY;
  const HRESULT hr = made->QueryInterface(iid, object);
  made->Release();
  return hr;
}

namespace lumora {

void RegisterAutomationClass(const std::string& prog_id, const CLSID& clsid,
                             AutomationMaker maker) {
  std::lock_guard<std::mutex> hold(table_mutex);
  std::erase_if(table, [&](const ClassRow& row) { return row.prog_id == prog_id; });
  table.push_back({prog_id, clsid, std::move(maker)});
}

void ClearAutomationClasses() {
  std::lock_guard<std::mutex> hold(table_mutex);
  table.clear();
}

void InstallFakeNavigatorNetwork(std::map<std::string, FakeNavigatorPage> pages) {
  RegisterAutomationClass("Netscape.Network.1", kFakeNetworkClsid,
                          [pages = std::move(pages)]() -> IUnknown* {
                            return static_cast<IDispatch*>(new FakeNetwork(pages));
                          });
}

FakeNavigatorStats FakeNavigatorNetworkStats() {
  std::lock_guard<std::mutex> hold(fake_mutex);
  return fake_stats;
}

}  // namespace lumora
