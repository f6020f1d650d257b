// CDispatcherApp: the library's application object: the run mutex, start
// and stop of the server, the pages written at start, and the hidden control
// window through which the other programs reach the running server. Every
// process that uses the library has the window, made by its main thread
// (the user-interface thread of the indexer and of the bar) at the first
// use, or by the thread that starts the server; there it reloads the search
// tree when told that the stored one changed. Its title is "Running
// Dispatcher Update Window" while the server runs and "Dispatcher Update
// Window" otherwise.
#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "common/CAgent.h"
#include "dispatcher/AListener.h"
#include "dispatcher/export.h"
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
  // The help file the library opens, kept when the server starts (the
  // language's file then).
  std::string HelpPath() const;

  // Runs `fn` with the loaded agents under agents_mu_ (connection threads
  // open results through them). The server's threads are stopped before the
  // agents are unloaded.
  template <typename F>
  auto WithAgents(F&& fn) {
    std::lock_guard<std::mutex> lock(agents_mu_);
    return fn(agents_);
  }

  bool server_host = false;

 private:
  void EnsureControlWindow();

  void WritePageFile(const std::string& path, int section);
  // Start steps between the log and the listener: the default browser, the
  // agents and their field lists, the proxy. REQUIRES: lock_ held.
  void PrepareServices();

  mutable std::mutex lock_;
  HANDLE run_mutex_ = nullptr;           // guarded by lock_
  bool mutex_held_ = false;              // guarded by lock_
  bool started_ = false;                 // guarded by lock_
  std::unique_ptr<AListener> listener_;  // guarded by lock_
  HWND window_ = 0;                      // guarded by lock_
  std::string help_path_;                // guarded by lock_
  // The agents, loaded while the server runs. Guarded by agents_mu_, which
  // is taken after lock_ and never the other way round, so that a
  // connection thread never waits on lock_ while the stop waits for it.
  std::mutex agents_mu_;
  CAgent agents_;
};

DISPATCHER_EXPORT CDispatcherApp& DispatcherApp();
