// The main dialog around its crawls: the schedule timer on an overdue time
// (the question, then a crawl or a new time), what the end of the last run
// shows and plays, and a silent switch ending the program with its run.
// The crawls run on an agent table of the test's; the wall clock is the
// test's.
#include "indexer/brindo_dlg.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "common/reg_helpers.h"
#include "indexer/CIndex.h"
#include "indexer/brindo_dialogs.h"
#include "indexer/indexer_settings.h"
#include "indexer/ole_date.h"
#include "indexer/tests/quiet_options.h"
#include "indexer/tests/run_fixture.h"
#include "platform/controls/sound.h"
#include "platform/testing/test_root.h"
#include "platform/windows/message.h"
#include "platform/windows/window.h"

namespace brindo {
namespace {

constexpr UINT kProbe = WM_APP + 61;
constexpr uint32_t kAgentType = 7;
// The main dialog's statistics.
constexpr UINT kIdcIndexSize = 1012;
constexpr UINT kIdcObjects = 1011;
constexpr UINT kIdcCompleted = 1031;

// A morning: the default schedule (every day at 12:00) is still ahead.
const indexer::OleDate kMorning = indexer::OleDate::FromCivil({2026, 3, 2, 11, 0, 0, 0});

using indexer::testing::NoClose;
using indexer::testing::NoNext;
using indexer::testing::StopSeen;

// The agent's crawl finds nothing; while g_hold is set it first waits for
// the runs to be asked to stop.
std::atomic<bool> g_hold{false};
std::atomic<bool> g_in_agent{false};
int32_t FindFirst(const char*, HANDLE*, OBJECT_HANDLE*, uint32_t*) {
  g_in_agent = true;
  if (g_hold) lumora::testing::Eventually([] { return StopSeen::StopRequested(); });
  return ERROR_NO_MORE_FILES;
}

// The completion window among the top-level windows and the dialog's own.
HWND CompletionWindow(HWND main) {
  for (HWND parent : {HWND(0), main}) {
    for (HWND h = FindWindowEx(parent, 0, nullptr, nullptr); h != 0;
         h = FindWindowEx(parent, h, nullptr, nullptr)) {
      if (h != main && GetDlgItem(h, kIdcNotifyItems) != 0 && GetDlgItem(h, kIdcNotifyWords) != 0) {
        return h;
      }
    }
  }
  return 0;
}

class BrindoDlgRunsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetRegValue(indexer::IndexerKey().c_str(), "EndOtherPrograms", 0u);
    indexer::SetShowIndexSpeedDialog(false);
    indexer::OleDate::SetNowForTest(kMorning);
    lumora::SetSoundRecorder([this](const lumora::SoundRequest& r) { sounds_.push_back(r); });
    vectors_.findFirstObjectHandle = FindFirst;
    vectors_.findNextObjectHandle = NoNext;
    vectors_.closeFindObjectHandle = NoClose;
    agents_.Add(kAgentType, &vectors_);
    g_hold = false;
    g_in_agent = false;
  }
  void TearDown() override {
    CIndex::SetAgentTable(nullptr);
    lumora::SetSoundRecorder(nullptr);
    indexer::OleDate::SetNowForTest(indexer::OleDate());
  }

  static BrindoOptions Options() { return testing::QuietOptions(); }

  // Runs the dialog. `start` runs once it is up; `step` at every probe
  // until it answers true, when a valid quit is posted. The question
  // before a crawl is answered with `answer`; the stop note with Stop.
  void Run(CBrindoDlg& dlg, const std::function<void()>& start,
           const std::function<bool(int probe)>& step, UINT answer = kIdcBegin) {
    CIndex::SetAgentTable(&agents_);  // a dialog's end takes the table away
    int probes = 0;
    dlg.OnMessage(kProbe, [&](WPARAM, LPARAM) -> LRESULT {
      if (step(probes++)) {
        PostMessage(dlg.hwnd(), kBrindoQuit, kQuitCheck, kQuitCheck);
      } else {
        lumora::WaitForQueueInput(5);  // what the runs post comes first
        PostMessage(dlg.hwnd(), kProbe, 0, 0);
      }
      return 0;
    });
    lumora::ScopedModalDriver driver([&](lumora::DialogModel& d) {
      if (&d != &dlg) {
        questions_ += dynamic_cast<AFirstIndexDlg*>(&d) != nullptr;
        stop_notes_ += dynamic_cast<CStopDlg*>(&d) != nullptr;
        EXPECT_TRUE(d.Click(dynamic_cast<CStopDlg*>(&d) != nullptr ? kIdcStop : answer));
        return;
      }
      start();
      PostMessage(d.hwnd(), kProbe, 0, 0);
    });
    dlg.DoModal();
  }

  indexer::testing::FakeAgents agents_;
  AGENT_VECTORS vectors_{};
  std::vector<lumora::SoundRequest> sounds_;
  int questions_ = 0;
  int stop_notes_ = 0;
};

// The schedule timer finds the next time passed: it asks, then crawls on
// Begin, or on Not Now takes the schedule's next time without a crawl.
TEST_F(BrindoDlgRunsTest, OverdueScheduleAsksThenCrawlsOrTakesTheNextTime) {
  struct Case {
    const char* name;
    UINT answer;
    bool crawls;
  } cases[] = {
      // The first crawl makes the index, after which the question is
      // another: Not Now goes first.
      {"not now", kIdcNotNow, false},
      {"begin", kIdcBegin, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    questions_ = 0;
    indexer::OleDate::SetNowForTest(kMorning);
    CBrindoDlg dlg(Options());
    indexer::OleDate first, later, after;
    bool crawled = false;
    Run(
        dlg, [] {},
        [&](int probe) {
          if (probe == 0) {
            first = dlg.next_index();
            SendMessage(dlg.hwnd(), WM_TIMER, kScheduleTimer, 0);  // not yet due
            later = first.AddMinutes(10);
            indexer::OleDate::SetNowForTest(later);
            SendMessage(dlg.hwnd(), WM_TIMER, kScheduleTimer, 0);
            crawled = dlg.HasCrawl();
            after = dlg.next_index();
          }
          return !dlg.HasCrawl();
        },
        c.answer);
    ASSERT_TRUE(first.valid());
    EXPECT_LT(kMorning.seconds(), first.seconds());
    EXPECT_EQ(questions_, 1);
    EXPECT_EQ(crawled, c.crawls);
    ASSERT_TRUE(after.valid());
    if (c.crawls) {
      EXPECT_EQ(after.seconds(), first.seconds());  // until the crawl's end
    } else {
      // The default schedule's next time: every day at 12:00.
      const indexer::CivilTime day = later.ToCivil();
      indexer::OleDate noon = indexer::OleDate::FromCivil({day.year, day.month, day.day, 12, 0, 0, 0});
      if (!(later < noon)) noon = noon.AddSeconds(86400);
      EXPECT_EQ(after.seconds(), noon.seconds());
    }
  }
}

// The last run's end shows the statistics, and tells the person as the
// notification settings say: the completion window, the sound. A crawl the
// person stopped ends without either, and is no completed update: Index
// Management and the tray tip keep the last completed one's finish.
TEST_F(BrindoDlgRunsTest, LastRunsEndShowsItsFiguresAndTellsThePersonAsAsked) {
  struct Case {
    const char* name;
    uint32_t show, sound;
    bool stopped_by_person;
    bool window;
    size_t sounds;
  } cases[] = {
      {"window and sound", 1, 1, false, true, 1},
      {"window only", 1, 0, false, true, 0},
      {"sound only", 0, 1, false, false, 1},
      {"stopped by the person", 1, 1, true, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sounds_.clear();
    stop_notes_ = 0;
    g_in_agent = false;
    g_hold = c.stopped_by_person;
    indexer::SaveNotification({c.show, c.sound});
    indexer::IndexStatistics before;
    before.valid = true;
    before.created = before.last_finish = kMorning.AddDays(-1);
    before.Save();
    const indexer::OleDate stop_or_end = kMorning.AddMinutes(c.stopped_by_person ? 3 : 2);
    const indexer::OleDate finish = c.stopped_by_person ? before.last_finish : stop_or_end;
    CBrindoDlg dlg(Options());
    bool stop_sent = false;
    HWND window = 0;
    std::string completed, documents, size, tip;
    Run(
        dlg, [&] { PostMessage(dlg.hwnd(), kBrindoPassiveIndex, 1, 0); },  // a full crawl
        [&](int) {
          if (dlg.HasCrawl()) {
            if (c.stopped_by_person && !stop_sent && g_in_agent) {
              stop_sent = true;
              SendMessage(dlg.hwnd(), WM_COMMAND, MAKEWPARAM(kIdcAdvanced, BN_CLICKED), 0);
            }
            indexer::OleDate::SetNowForTest(stop_or_end);
            return false;
          }
          window = CompletionWindow(dlg.hwnd());
          completed = dlg.GetDlgItemText(kIdcCompleted);
          documents = dlg.GetDlgItemText(kIdcObjects);
          size = dlg.GetDlgItemText(kIdcIndexSize);
          tip = dlg.TrayTip();
          return true;
        });
    EXPECT_EQ(stop_notes_, c.stopped_by_person ? 1 : 0);
    const indexer::IndexStatistics stats = indexer::IndexStatistics::Load();
    EXPECT_EQ(stats.last_finish.seconds(), finish.seconds());
    EXPECT_EQ(completed, finish.Format());
    EXPECT_EQ(tip, "Lumora Trovix - Last index: " + finish.Format());
    EXPECT_EQ(documents, stats.DocumentsText());
    EXPECT_EQ(size, stats.SizeText());
    EXPECT_EQ(window != 0, c.window);
    ASSERT_EQ(sounds_.size(), c.sounds);
    for (const lumora::SoundRequest& r : sounds_) {
      EXPECT_EQ(r.sound, CBrindoDlg::IndexFinishedSound());
      EXPECT_EQ(r.flags, static_cast<DWORD>(SND_ASYNC | SND_FILENAME));
    }
  }
}

// "-sainc" asks, crawls, and ends the program with its last run: no quit
// is needed, and the person is not told.
TEST_F(BrindoDlgRunsTest, SilentIncrementalEndsTheProgramWithItsLastRun) {
  indexer::SaveNotification({1, 1});
  BrindoOptions options = Options();
  options.command_line = "-sainc";
  CIndex::SetAgentTable(&agents_);
  CBrindoDlg dlg(std::move(options));
  lumora::ScopedModalDriver driver([&](lumora::DialogModel& d) {
    if (&d == &dlg) return;
    questions_ += dynamic_cast<AFirstIndexDlg*>(&d) != nullptr;
    EXPECT_TRUE(d.Click(kIdcBegin));
  });
  dlg.DoModal();
  // The quit is left for the thread's outer loop: the program's, which
  // ends with its code.
  MSG msg;
  ASSERT_TRUE(PeekMessage(&msg, 0, WM_QUIT, WM_QUIT, PM_REMOVE));
  EXPECT_EQ(msg.wParam, 0u);
  EXPECT_EQ(questions_, 1);
  EXPECT_TRUE(g_in_agent);
  EXPECT_TRUE(dlg.exit_allowed());
  EXPECT_FALSE(dlg.quit_done());
  EXPECT_FALSE(dlg.HasCrawl());
  EXPECT_TRUE(sounds_.empty());
  EXPECT_TRUE(indexer::IndexStatistics::Load().last_finish.valid());
}

}  // namespace
}  // namespace brindo
