// CDispatcherApp: the library's application object: the run mutex, start
// and stop of the server, the pages written at start, the server's shared
// state (ServerContext, which the listener and its connections are handed),
// and the hidden control window through which the other programs reach the
// running server. Every process that uses the library has the window, made
// by its main thread (the user-interface thread of the indexer and of the
// bar) at the first use, or by the thread that starts the server; there it
// reloads the search tree when told that the stored one changed. Its title is "Running
// Dispatcher Update Window" while the server runs and "Dispatcher Update
// Window" otherwise.
//
// The process has one application object, reached by DispatcherApp() from
// the library's exported entry points only; everything inside the library
// gets the ServerContext (or the piece of it that it needs) handed in.
#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "dispatcher/AListener.h"
#include "dispatcher/export.h"
#include "dispatcher/server_context.h"
#include "platform/kernel/unique_handle.h"
#include "platform/win_types.h"

class DISPATCHER_EXPORT CDispatcherApp {
 public:
  CDispatcherApp() = default;
  ~CDispatcherApp();

  // 1 when this process holds the run mutex (taking it when it can, with
  // two waits of 100 ms).
  bool TakeRunMutex();
  bool MutexHeld() const;
  bool Started() const;
  unsigned StartServer(AListener::Options options = AListener::Options());
  unsigned StopServer();
  uint16_t Port() const;
  // The port the user's running server bound, as it publishes it in the
  // runtime folder while it serves; 0 when no live server published one.
  static uint16_t PublishedPort();
  // The server's shared state; it outlives the listener and every
  // connection thread.
  ServerContext& Server() { return server_; }
  // Reloads the tree and the agents, brings the local services' enabled
  // state in line with the available agents, saves the tree and tells every
  // window. Returns 1.
  int UpdateLoadedAgents();

  // Makes the control window when the calling thread is the main thread
  // and the process has none yet.
  void AttachControlWindow();

  // The control window's procedure; public for tests.
  LRESULT ControlMessage(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
  HWND ControlWindow() const;

  bool server_host = false;

 private:
  void EnsureControlWindow();
  // Lets the run mutex go and stops settings writes. REQUIRES: lock_ held
  // and the mutex held by the calling thread.
  void ReleaseRunMutex();

  void WritePageFile(const std::string& path, int section);
  // Start steps between the log and the listener: the default browser, the
  // agents and their field lists, the proxy. REQUIRES: lock_ held.
  void PrepareServices();

  // Declared before the listener, so that it is destroyed after it.
  // Mutable: its parts guard themselves, and const members read settings.
  mutable ServerContext server_;
  // Taken before the server's agents lock (ServerContext::WithAgents),
  // never after it.
  mutable std::mutex lock_;
  lumora::UniqueHandle run_mutex_;       // guarded by lock_
  bool mutex_held_ = false;              // guarded by lock_
  bool started_ = false;                 // guarded by lock_
  std::unique_ptr<AListener> listener_;  // guarded by lock_
  HWND window_ = 0;                      // guarded by lock_
};

// The process's one application object; for the library's exported entry
// points (and tests).
DISPATCHER_EXPORT CDispatcherApp& DispatcherApp();
