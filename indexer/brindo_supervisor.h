// BrindoSupervisor: the indexer's servers and the order in which they and
// the main dialog's own parts start and stop.
//
// Start: the window view, the index folder (host), the dispatcher, the crawl
// or the schedule (host), the search RPC server. Stop: the view, the runs
// with the agents and the converter (host), the search server, the
// schedule's save (host), the other programs (host), the dispatcher. Every
// way out (quit, a signal, exit, the session's end, the dialog's end) stops
// through Stop, so this order holds for each; a second Stop does nothing.
// The host is the main dialog; it draws, keeps the runs and the tray, and
// forwards its commands here.
//
// All of it belongs to the thread that starts it; the serving probe only
// calls on_serving.
#pragma once

#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <thread>

#include "platform/view/view_server.h"

class AUseDispatcher;

namespace brindo {

struct SupervisorOptions {
  // The window view (platform/view/) on 127.0.0.1, from the port the
  // "SettingsPort" value names (default 7655) or the next free one, which
  // the value then keeps. on_view is told its port once it listens.
  bool start_view = true;
  std::function<void(uint16_t port)> on_view;
  // The search pages' server; on_serving is told its port once it answers.
  bool start_dispatcher = true;
  std::function<void(uint16_t port)> on_serving;
  bool start_search_server = true;
  // Told each step of Stop as it begins, by name: "view", "runs", "search
  // server", "schedule", "other programs", "dispatcher".
  std::function<void(const char* step)> on_stop_step;
};

class BrindoSupervisor {
 public:
  // The main dialog's steps between the servers' starts and stops.
  class Host {
   public:
    virtual ~Host() = default;
    // The index folder the settings name, else the default one.
    virtual void UseIndexFolder() = 0;
    // The dispatcher did not start (`rc` as AUseDispatcher::Start gives it).
    virtual void DispatcherFailed(unsigned rc) = 0;
    virtual void StartCrawlOrSchedule() = 0;
    // Every run stopped and joined, then the agents and the converter gone.
    virtual void EndRuns() = 0;
    virtual void SaveSchedule() = 0;
    // Ends the product's other programs (the bar) when this way out asks
    // for it; they end while the dispatcher still stores what they tell it.
    virtual void EndOtherPrograms() = 0;
  };

  explicit BrindoSupervisor(SupervisorOptions options);
  // Joins the serving probe and ends the search server.
  ~BrindoSupervisor();
  BrindoSupervisor(const BrindoSupervisor&) = delete;
  BrindoSupervisor& operator=(const BrindoSupervisor&) = delete;

  void Start(Host& host);
  // Stops everything in the order above, once.
  void Stop(Host& host);
  bool stopped() const { return stopped_; }
  // Tells a running dispatcher that the agents changed.
  void UpdateLoadedAgents();
  // Whether the search server's thread runs.
  bool SearchServerRuns() const { return search_server_.valid(); }

 private:
  void StartViewServer();
  // AUseDispatcher::Start's result; 0 when not started at all.
  unsigned StartDispatcher();
  void StartSearchServer();
  void StopStep(const char* step);
  // Stops the search RPC server and waits for its thread to end.
  void StopSearchServer();

  SupervisorOptions options_;
  std::unique_ptr<AUseDispatcher> dispatcher_;
  std::unique_ptr<lumora::view::ViewServer> view_;
  // StartRPCServer's result, once its thread ends.
  std::future<int> search_server_;
  std::thread serving_probe_;
  bool stopped_ = false;
};

}  // namespace brindo
