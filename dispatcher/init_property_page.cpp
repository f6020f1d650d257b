// The dispatcher's options-page entry point: in the process that holds the
// run mutex (the one whose settings are saved) it saves the search tree, so
// that the search page's copy is the running one, and hands out the
// "Connection" and "Configure" pages; elsewhere it hands out none.
#include "applib/AFolderTree.h"
#include "dispatcher/AProxyPropertyPage.h"
#include "dispatcher/ASearchPropertyPage.h"
#include "dispatcher/CConfigInfo.h"
#include "dispatcher/CDispatcherApp.h"
#include "dispatcher/CLog.h"
#include "platform/controls/property_sheet.h"

extern "C" DISPATCHER_EXPORT int InitPropertyPage(lumora::PropertyPageList* pages) {
  if (pages == nullptr || !DispatcherApp().MutexHeld()) return 0;
  try {
    Config().SaveTree(AFolderTree::kValueName);
    pages->AddTail(new AProxyPropertyPage());
    pages->AddTail(new ASearchPropertyPage());
    return 1;
  } catch (const std::exception& e) {
    DispatcherLog().LogError(__FILE__, __LINE__, e.what());
    return 0;
  }
}
