// The built-in classes' identifiers, the class-object lookup that stands in
// for the system's class loader, and the module lock count. Implementations
// include this header only; the lookup's table, which names every factory,
// is the registry in class_table.cpp, above them.
// Classes are never registered with the system; callers ask GetClassObject
// for IClassFactory, call CreateInstance and release the factory.
#pragma once

#include "platform/com/com.h"

constexpr CLSID CLSID_CPCContentSourceMgr = GuidFromText("a6983229-6d92-11d1-8f0f-006008031bce");
constexpr CLSID CLSID_CPCContentSourceCtlrNav3 =
    GuidFromText("27fddfc1-8cdf-11d1-8f0f-006008031bce");
constexpr CLSID CLSID_CPCContentSourceCtlrNav4 =
    GuidFromText("be38f901-7314-11d1-8f0f-006008031bce");
constexpr CLSID CLSID_CPCContentSourceCtlrIE3 =
    GuidFromText("d03d54a2-9170-11d1-ae77-444553540000");
constexpr CLSID CLSID_CPCContentSourceCtlrIE4 =
    GuidFromText("7b896b20-9ef3-11d1-ae78-444553540000");
constexpr CLSID CLSID_CPCContentSourceCtlrTest =
    GuidFromText("39b70561-7534-11d1-8f0f-006008031bce");
constexpr CLSID CLSID_CPCContentSourceAppNav = GuidFromText("488ac421-86a3-11d1-8f0f-006008031bce");
constexpr CLSID CLSID_CPCContentSourceAppIE3 = GuidFromText("ba275147-cd7d-11d1-8f10-006008031bce");
constexpr CLSID CLSID_CPCContentSourceAppIE4 = GuidFromText("6c9fa76f-cd82-11d1-8f10-006008031bce");
constexpr CLSID CLSID_CPCContentSourceAppTest =
    GuidFromText("e005bc61-77a0-11d1-8f0f-006008031bce");
constexpr CLSID CLSID_CPCContentTest = GuidFromText("46c90fa1-8853-11d1-8f0f-006008031bce");
constexpr CLSID CLSID_CPCContentNav = GuidFromText("1fb269c1-8920-11d1-8f0f-006008031bce");
constexpr CLSID CLSID_CPCContentIE = GuidFromText("d65152a0-9e6e-11d1-ae78-444553540000");

// A new factory of `clsid` queried for `iid`; REGDB_E_CLASSNOTREG for a
// class not in the table. `context` and `server_info` are not looked at.
HRESULT GetClassObject(REFCLSID clsid, DWORD context, void* server_info, REFIID iid, void** object);

// Interlocked; raised by LockServer(TRUE) and by every live application and
// controller.
void LockModule();
void UnlockModule();
LONG ModuleLockCount();
