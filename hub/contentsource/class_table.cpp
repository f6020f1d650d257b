#include "hub/contentsource/class_table.h"

#include <atomic>
#include <new>

#include "hub/contentsource/CPCContentFactory.h"

namespace {

std::atomic<LONG> module_locks{0};

using MakeFactory = CPCClassFactory* (*)();

template <typename Factory>
CPCClassFactory* Make() {
  return new (std::nothrow) Factory();
}

struct ClassRow {
  const CLSID& clsid;
  MakeFactory make;
};

// Searched in this order. The manager, controller and application rows
// join with their classes.
const ClassRow kClasses[] = {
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

void LockModule() { ++module_locks; }
void UnlockModule() { --module_locks; }
LONG ModuleLockCount() { return module_locks.load(); }
