// The indexer's supervisor without its dialog: the window view and the
// search server start and stop in their order around the host's steps, and
// a stop made at once still ends the search server. The dispatcher is left
// to the program tests: started in this process it leaves state behind, and
// a resident indexer that a later test starts never shows its window.
#include "indexer/brindo_supervisor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "common/reg_helpers.h"
#include "indexer/indexer_settings.h"
#include "platform/net/tcp.h"
#include "platform/testing/test_root.h"

namespace brindo {
namespace {

using lumora::testing::Eventually;

// A port nobody listens on now.
uint16_t FreePort() {
  auto listener = lumora::TcpListener::Listen("127.0.0.1", 0);
  return listener ? listener->port() : 0;
}

bool Listens(uint16_t port) {
  return lumora::TcpConnection::Connect("127.0.0.1", port, 1000).has_value();
}

// Records the host's steps and, at each, which servers run.
class RecordingHost : public BrindoSupervisor::Host {
 public:
  explicit RecordingHost(const BrindoSupervisor* supervisor) : supervisor_(supervisor) {}

  void UseIndexFolder() override { Note("folder"); }
  void DispatcherFailed(unsigned rc) override { Note("dispatcher failed " + std::to_string(rc)); }
  void StartCrawlOrSchedule() override { Note("crawl"); }
  void EndRuns() override { Note("runs"); }
  void SaveSchedule() override { Note("schedule"); }
  void EndOtherPrograms() override { Note("others"); }

  // Each step with the servers running then: v(iew), s(earch).
  std::vector<std::string> steps;
  uint16_t view_port = 0;

 private:
  void Note(const std::string& step) {
    std::string running;
    if (view_port != 0 && Listens(view_port)) running += 'v';
    if (supervisor_->SearchServerRuns()) running += 's';
    steps.push_back(step + ":" + running);
  }

  const BrindoSupervisor* supervisor_;
};

TEST(BrindoSupervisor, StartsAndStopsTheServersAroundTheHostsSteps) {
  SetRegValue(indexer::IndexerKey().c_str(), "SettingsPort", uint32_t{FreePort()});

  SupervisorOptions options;
  options.start_dispatcher = false;
  uint16_t view_port = 0;
  options.on_view = [&view_port](uint16_t p) { view_port = p; };
  BrindoSupervisor supervisor(std::move(options));
  RecordingHost host(&supervisor);

  supervisor.Start(host);
  ASSERT_NE(view_port, 0);
  host.view_port = view_port;
  // The view was told its port before the host's first step; the search
  // server starts after the crawl.
  EXPECT_EQ(host.steps, (std::vector<std::string>{"folder:", "crawl:"}));
  EXPECT_TRUE(supervisor.SearchServerRuns());
  EXPECT_TRUE(Listens(host.view_port));

  host.steps.clear();
  supervisor.Stop(host);
  // The view goes first; the runs end while the search server serves, and
  // the schedule is saved once it has ended, then the other programs end.
  EXPECT_EQ(host.steps, (std::vector<std::string>{"runs:s", "schedule:", "others:"}));
  EXPECT_FALSE(supervisor.SearchServerRuns());
  // A second way out finds everything stopped.
  host.steps.clear();
  supervisor.Stop(host);
  EXPECT_TRUE(host.steps.empty());
}

TEST(BrindoSupervisor, StopAtOnceEndsTheSearchServer) {
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE(round);
    auto ended = std::make_shared<std::atomic<bool>>(false);
    std::thread run([ended] {
      SupervisorOptions options;
      options.start_view = false;
      options.start_dispatcher = false;
      BrindoSupervisor supervisor(std::move(options));
      RecordingHost host(&supervisor);
      supervisor.Start(host);
      supervisor.Stop(host);
      *ended = !supervisor.SearchServerRuns();
    });
    if (!Eventually([&] { return ended->load(); })) {
      // It waits for a server that serves on: nothing can end it.
      run.detach();
      FAIL() << "the search server did not end";
    }
    run.join();
  }
}

}  // namespace
}  // namespace brindo
