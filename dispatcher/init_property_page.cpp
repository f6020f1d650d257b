// The dispatcher's options-page entry point: in the process that holds the
// run mutex (the one whose settings are saved) it saves the search tree, so
// that the search page's copy is the running one, and hands out the
// "Connection" and "Configure" pages; elsewhere it hands out none.
#include "applib/AFolderTree.h"
#include "dispatcher/AProxyPropertyPage.h"
#include "dispatcher/ASearchPropertyPage.h"
#include "dispatcher/CDispatcherApp.h"
#include "dispatcher/server_context.h"
#include "platform/controls/property_sheet.h"

extern "C" DISPATCHER_EXPORT int InitPropertyPage(lumora::PropertyPageList* pages) {
  CDispatcherApp& app = DispatcherApp();
  if (pages == nullptr || !app.MutexHeld()) return 0;
  ServerContext& server = app.Server();
  try {
    server.Config().SaveTree(AFolderTree::kValueName);
    pages->AddTail(new AProxyPropertyPage(server.Config()));
    pages->AddTail(new ASearchPropertyPage(server));
    return 1;
  } catch (const std::exception& e) {
    server.Log().LogError(__FILE__, __LINE__, e.what());
    return 0;
  }
}
