// The indexer's servers and their start and stop order (see
// brindo_supervisor.h).
#include "indexer/brindo_supervisor.h"

#include <chrono>
#include <string>

#include "common/TIVLog.h"
#include "common/reg_helpers.h"
#include "dispatcher/AUseDispatcher.h"
#include "index/idx_api.h"
#include "indexer/brindo_dialogs.h"
#include "indexer/indexer_settings.h"
#include "platform/net/tcp.h"

namespace brindo {

namespace {

// The first port the window view tries.
constexpr char kSettingsPortValue[] = "SettingsPort";

// One GET of the default page; true when an HTTP reply came back.
bool ServerAnswers(uint16_t port) {
  auto conn = lumora::TcpConnection::Connect("127.0.0.1", port, 1000);
  if (!conn) return false;
  const std::string request = "GET /?req=d HTTP/1.0\r\nHost: 127.0.0.1:" + std::to_string(port) +
                              "\r\nConnection: close\r\n\r\n";
  if (!conn->WriteAll(request)) return false;
  char head[8] = {};
  return conn->ReadFull(head, 5) && std::string(head, 5) == "HTTP/";
}

}  // namespace

BrindoSupervisor::BrindoSupervisor(SupervisorOptions options) : options_(std::move(options)) {}

BrindoSupervisor::~BrindoSupervisor() {
  if (serving_probe_.joinable()) serving_probe_.join();
  StopSearchServer();
}

void BrindoSupervisor::Start(Host& host) {
  StartViewServer();
  host.UseIndexFolder();
  const unsigned rc = StartDispatcher();
  if (rc != 0) host.DispatcherFailed(rc);
  host.StartCrawlOrSchedule();
  StartSearchServer();
}

void BrindoSupervisor::Stop(Host& host) {
  if (stopped_) return;
  stopped_ = true;
  // Nobody watches any more: what the view would show is going away.
  StopStep("view");
  view_.reset();
  StopStep("runs");
  host.EndRuns();
  StopStep("search server");
  StopSearchServer();
  StopStep("schedule");
  host.SaveSchedule();
  // The bar's end asks the running dispatcher to store the search tree; the
  // dispatcher's stop then stores what the bar told it.
  StopStep("other programs");
  host.EndOtherPrograms();
  StopStep("dispatcher");
  if (dispatcher_) dispatcher_->Stop();
}

void BrindoSupervisor::StopStep(const char* step) {
  if (options_.on_stop_step) options_.on_stop_step(step);
}

void BrindoSupervisor::UpdateLoadedAgents() {
  if (dispatcher_) dispatcher_->UpdateLoadedAgents();
}

void BrindoSupervisor::StartViewServer() {
  if (!options_.start_view) return;
  uint32_t first_port = lumora::view::kDefaultViewPort;
  GetRegValue(indexer::IndexerKey().c_str(), kSettingsPortValue, &first_port);
  lumora::view::ViewOptions view;
  view.first_port = static_cast<uint16_t>(first_port <= 65535 ? first_port : 0);
  view_ = std::make_unique<lumora::view::ViewServer>(view);
  std::string error;
  if (view_->Start(&error)) {
    // A bookmarked settings address keeps leading here on the next run.
    if (view_->port() != first_port) {
      SetRegValue(indexer::IndexerKey().c_str(), kSettingsPortValue,
                  static_cast<uint32_t>(view_->port()));
    }
    if (options_.on_view) options_.on_view(view_->port());
  } else {
    if (Logs().dialog) TIVLog(0, __FILE__, __LINE__, "%s", error.c_str());
    view_.reset();
  }
}

unsigned BrindoSupervisor::StartDispatcher() {
  if (!options_.start_dispatcher) return 0;
  dispatcher_ = std::make_unique<AUseDispatcher>();
  AUseDispatcher::SetServerHost(true);
  const unsigned rc = dispatcher_->Start();
  if (rc == 0 && options_.on_serving) {
    const uint16_t port = dispatcher_->GetPort();
    auto on_serving = options_.on_serving;
    serving_probe_ = std::thread([port, on_serving] {
      for (int attempt = 0; attempt < 100; ++attempt) {
        if (ServerAnswers(port)) {
          on_serving(port);
          return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
      }
    });
  }
  return rc;
}

void BrindoSupervisor::StartSearchServer() {
  if (!options_.start_search_server) return;
  search_server_ = std::async(std::launch::async, [] { return StartRPCServer(0); });
}

void BrindoSupervisor::StopSearchServer() {
  if (!search_server_.valid()) return;
  // A stop made before the thread listens finds nothing to stop, and the
  // server would then serve on: it is made again until the thread ends.
  do {
    StopRPCServer(0);
  } while (search_server_.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready);
  search_server_.get();
}

}  // namespace brindo
