// Shellmate: the file browser's Find extension of the product. Choosing its
// entry starts the product and brings up the bar, through the application
// library loaded by path from the install folder (AppPath).
//
// One class, kShellmateClsid, with a class factory and one object that
// offers IShellExtInit and IContextMenu. The live-object counts decide
// DllCanUnloadNow. The current folder is never changed: the browser calls
// from several threads.
#pragma once

#include "platform/com/com.h"
#include "platform/shell/shell_ext.h"

constexpr CLSID kShellmateClsid = GuidFromText("07830D31-A95E-11cf-A12A-AA000400F8ED");

extern "C" {
__attribute__((visibility("default"))) HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid,
                                                                 void** object);
__attribute__((visibility("default"))) HRESULT DllCanUnloadNow();
}
