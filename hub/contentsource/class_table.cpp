// The built-in class table; see class_table.h.
#include "hub/contentsource/class_table.h"

#include <new>

#include "hub/contentsource/CPCContentFactory.h"
#include "hub/contentsource/CPCContentSourceApp.h"
#include "hub/contentsource/CPCContentSourceCtlr.h"
#include "hub/contentsource/CPCContentSourceMgr.h"

namespace {

using MakeFactory = CPCClassFactory* (*)();

template <typename Factory>
CPCClassFactory* Make() {
  return new (std::nothrow) Factory();
}

struct ClassRow {
  const CLSID& clsid;
  MakeFactory make;
};

// Searched in this order.
const ClassRow kClasses[] = {
    {CLSID_CPCContentSourceMgr, Make<CPCContentSourceMgrFactory>},
    {CLSID_CPCContentSourceCtlrNav3, Make<CPCContentSourceCtlrNav3Factory>},
    {CLSID_CPCContentSourceCtlrNav4, Make<CPCContentSourceCtlrNav4Factory>},
    {CLSID_CPCContentSourceCtlrIE3, Make<CPCContentSourceCtlrIE3Factory>},
    {CLSID_CPCContentSourceCtlrIE4, Make<CPCContentSourceCtlrIE4Factory>},
    {CLSID_CPCContentSourceCtlrTest, Make<CPCContentSourceCtlrTestFactory>},
    {CLSID_CPCContentSourceAppNav, Make<CPCContentSourceAppNavFactory>},
    {CLSID_CPCContentSourceAppIE3, Make<CPCContentSourceAppIE3Factory>},
    {CLSID_CPCContentSourceAppIE4, Make<CPCContentSourceAppIE4Factory>},
    {CLSID_CPCContentSourceAppTest, Make<CPCContentSourceAppTestFactory>},
    {CLSID_CPCContentTest, Make<CPCContentTestFactory>},
    {CLSID_CPCContentNav, Make<CPCContentNavFactory>},
    {CLSID_CPCContentIE, Make<CPCContentIEFactory>},
};

}  // namespace

HRESULT InitFramework(void*) { return S_OK; }

void UninitFramework() {}

HRESULT GetClassObject(REFCLSID clsid, DWORD, void*, REFIID iid, void** object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  for (const ClassRow& row : kClasses) {
    if (!(row.clsid == clsid)) continue;
    CPCClassFactory* factory = row.make();
    if (factory == nullptr) return E_OUTOFMEMORY;
    // The factory's count is 0 until the query gives it its one reference.
    const HRESULT hr = factory->QueryInterface(iid, object);
    if (FAILED(hr)) delete factory;
    return hr;
  }
  return REGDB_E_CLASSNOTREG;
}
