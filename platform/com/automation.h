// Automation: objects made by program id from a table of this process
// (tests fill it; the product leaves it empty, so every creation fails), and
// IDispatch::Invoke by dispatch id over a small VARIANT.
//
// DISPPARAMS lists its arguments last first, as automation does. A VARIANT
// of VT_BSTR owns its text; VariantClear frees it. VT_BYREF | VT_BSTR
// points at the caller's BSTR, which the callee may replace (freeing the
// old one).
//
// One stand-in object is built in: a Navigator network object under the
// program id "Netscape.Network.1", answering from a table of URL -> MIME
// type and document-information page (InstallFakeNavigatorNetwork).
#pragma once

#include <functional>
#include <map>
#include <string>

#include "platform/com/com.h"
#include "platform/export.h"

using DISPID = LONG;
using VARTYPE = uint16_t;
using VARIANT_BOOL = int16_t;
using LCID = DWORD;

constexpr VARTYPE VT_EMPTY = 0;
constexpr VARTYPE VT_I2 = 2;
constexpr VARTYPE VT_I4 = 3;
constexpr VARTYPE VT_BSTR = 8;
constexpr VARTYPE VT_BOOL = 11;
constexpr VARTYPE VT_BYREF = 0x4000;
constexpr VARIANT_BOOL VARIANT_TRUE = -1;
constexpr VARIANT_BOOL VARIANT_FALSE = 0;

constexpr WORD DISPATCH_METHOD = 1;
constexpr WORD DISPATCH_PROPERTYGET = 2;

constexpr HRESULT DISP_E_MEMBERNOTFOUND = MakeHresult(0x80020003);
constexpr HRESULT DISP_E_TYPEMISMATCH = MakeHresult(0x80020005);
constexpr HRESULT DISP_E_EXCEPTION = MakeHresult(0x80020009);
constexpr HRESULT DISP_E_BADPARAMCOUNT = MakeHresult(0x8002000E);

struct VARIANT {
  VARTYPE vt;
  union {
    SHORT iVal;
    LONG lVal;
    VARIANT_BOOL boolVal;
    BSTR bstrVal;
    BSTR* pbstrVal;
  };
};

struct DISPPARAMS {
  VARIANT* rgvarg;
  DISPID* rgdispidNamedArgs;
  UINT cArgs;
  UINT cNamedArgs;
};

struct EXCEPINFO {
  WORD wCode;
  HRESULT scode;
};

class IDispatch : public IUnknown {
 public:
  virtual HRESULT Invoke(DISPID member, REFIID iid, LCID locale, WORD flags, DISPPARAMS* params,
                         VARIANT* result, EXCEPINFO* exception, UINT* arg_error) = 0;

 protected:
  ~IDispatch() = default;
};

// Internet Explorer's application object, reached by its class id with
// CoCreateInstance (no program id is needed); tests register a fake under
// CLSID_InternetExplorer.
constexpr CLSID CLSID_InternetExplorer = GuidFromText("0002DF01-0000-0000-C000-000000000046");
constexpr IID IID_IWebBrowserApp = GuidFromText("0002DF05-0000-0000-C000-000000000046");

class IWebBrowserApp : public IUnknown {
 public:
  // A new BSTR of the page the window shows.
  virtual HRESULT get_LocationURL(BSTR* url) = 0;
  // The browser's top-level window.
  virtual HRESULT get_HWND(LONG* hwnd) = 0;
  virtual HRESULT Navigate(BSTR url, VARIANT* flags, VARIANT* target_frame, VARIANT* post_data,
                           VARIANT* headers) = 0;
  virtual HRESULT put_Visible(VARIANT_BOOL visible) = 0;

 protected:
  ~IWebBrowserApp() = default;
};

PLATFORM_EXPORT void VariantInit(VARIANT* v);
// Frees an owned text and empties the value.
PLATFORM_EXPORT HRESULT VariantClear(VARIANT* v);

// CO_E_CLASSSTRING when the program id is not in the table.
PLATFORM_EXPORT HRESULT CLSIDFromProgID(const char* prog_id, CLSID* clsid);
// REGDB_E_CLASSNOTREG when the class is not in the table; no aggregation.
PLATFORM_EXPORT HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID iid,
                                         void** object);

namespace lumora {

// Makes a new object with one reference, or null.
using AutomationMaker = std::function<IUnknown*()>;

PLATFORM_EXPORT void RegisterAutomationClass(const std::string& prog_id, const CLSID& clsid,
                                             AutomationMaker maker);
PLATFORM_EXPORT void ClearAutomationClasses();

struct FakeNavigatorPage {
  std::string mime_type;  // what id 13 gives after the URL is opened
  std::string info_page;  // what "about:" + URL reads; empty: that open fails
};

// What the stand-in network objects of this process were asked.
struct FakeNavigatorStats {
  int opens = 0;
  int closes = 0;
  int reads = 0;
  int live_objects = 0;
};

// Registers "Netscape.Network.1" over `pages` (keyed by URL). An open of a
// URL in the table, or of "about:" + a URL with an information page, gives
// TRUE; others FALSE with status 404 from id 8. Id 7 reads at most the
// count asked for from the open page (0 at its end).
PLATFORM_EXPORT void InstallFakeNavigatorNetwork(std::map<std::string, FakeNavigatorPage> pages);
PLATFORM_EXPORT FakeNavigatorStats FakeNavigatorNetworkStats();

}  // namespace lumora
