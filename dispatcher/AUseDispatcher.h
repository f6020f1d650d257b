// AUseDispatcher: the dispatcher library's exported interface. The indexer
// starts and stops the local HTTP server through it; the toolbar program
// reads the port, the search tree and the default page's file name.
//
// Only one process of the user serves searches: the one that holds the
// named mutex "LMS_Dispatcher_Run_Mutex". Start results: 0 the server runs,
// 1 this process is not the server host, 2 another process runs the server,
// 3 the start failed (the server was stopped again).
#pragma once

#include <cstdint>
#include <string>

#include "applib/AFolderTree.h"
#include "dispatcher/control_window.h"
#include "dispatcher/export.h"

class DISPATCHER_EXPORT AUseDispatcher {
 public:
  // On the program's main thread (the one that loaded the library) the
  // first use makes the library's control window, through which every
  // process that loads the library follows changes of the stored search
  // tree.
  AUseDispatcher();
  ~AUseDispatcher();
  AUseDispatcher(const AUseDispatcher&) = default;
  AUseDispatcher& operator=(const AUseDispatcher&) = default;

  // Marks this process as the one that may host the server (the indexer).
  static void SetServerHost(bool host);

  unsigned Start();
  unsigned Stop();
  // The bound port while the server runs in this process; else the port a
  // live server of this user published (PublishedPort); else the
  // configured `Port`.
  unsigned short GetPort();
  // The port the user's running server bound, as it publishes it in the
  // runtime folder while it serves; 0 when no live server published one.
  static unsigned short PublishedPort();
  // The library's search tree. The pointer stays valid while the library is
  // loaded; its content may be replaced by a reload.
  const AFolderTree* GetScopeTree();
  int UpdateLoadedAgents();
  int UpdateLanguage(int service_id, int language);
  int SaveScopeTree();

  // <BasePath>/other/default.htm and technology_partners.htm.
  static std::string DefaultPageFilename();
  static std::string TechPartnersFilename();

 private:
  int PostMessageToRunningDispatcher(unsigned message, uintptr_t wparam, intptr_t lparam);
};
