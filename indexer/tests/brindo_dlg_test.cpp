// The main dialog's process-control messages: each acts only with its check
// values; the tray menu and the exit question. The dialog runs without
// agents, dispatcher or search server; no run is started.
#include "indexer/brindo_dlg.h"
#include "indexer/brindo_app.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "common/reg_helpers.h"
#include "indexer/indexer_settings.h"
#include "platform/diskspace.h"
#include "platform/message.h"
#include "platform/message_box.h"
#include "platform/window.h"

namespace brindo {
namespace {

constexpr UINT kProbe = WM_APP + 60;

BrindoOptions QuietOptions() {
  BrindoOptions o;
  o.load_agents = false;
  o.start_dispatcher = false;
  o.start_view = false;
  o.start_search_server = false;
  o.converter_program = "/nonexistent/TIV_QUILL";
  return o;
}

// Runs the main dialog: posts `steps` in order, each followed by a probe
// that calls `check` with the step's index; the last probe posts a valid
// quit.
struct Step {
  UINT message;
  WPARAM w;
  LPARAM l;
};

class BrindoDlgTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Quitting must not end other programs of this user (other tests').
    SetRegValue(indexer::IndexerKey().c_str(), "EndOtherPrograms", 0u);
    indexer::SetShowIndexSpeedDialog(false);
  }

  // The modal driver sees every dialog; the main one is recorded.
  void Run(const std::vector<Step>& steps, const std::function<void(size_t, CBrindoDlg&)>& check) {
    CBrindoDlg dlg(QuietOptions());
    size_t probes = 0;
    dlg.OnMessage(kProbe, [&](WPARAM w, LPARAM) -> LRESULT {
      check(static_cast<size_t>(w), dlg);
      ++probes;
      // The quit comes after what the last step posted in turn.
      if (w + 1 == steps.size()) PostMessage(dlg.hwnd(), kBrindoQuit, kQuitCheck, kQuitCheck);
      return 0;
    });
    lumora::ScopedModalDriver driver([&](lumora::DialogModel& d) {
      if (&d != &dlg) {
        opened.push_back(d.template_id());
        return;
      }
      for (size_t i = 0; i < steps.size(); ++i) {
        PostMessage(d.hwnd(), steps[i].message, steps[i].w, steps[i].l);
        PostMessage(d.hwnd(), kProbe, i, 0);
      }
    });
    dlg.DoModal();
    ended_by_quit = dlg.quit_done();
    EXPECT_EQ(probes, steps.size());
  }

  std::vector<UINT> opened;
  bool ended_by_quit = false;
};

TEST_F(BrindoDlgTest, QuitNeedsItsCheckValueInBothParameters) {
  const std::vector<Step> ignored = {
      {kBrindoQuit, kQuitCheck, 0},
      {kBrindoQuit, 0, kQuitCheck},
      {kBrindoQuit, kQuitCheck, kQuitCheck + 1},
      {kBrindoQuit, kHideCheck, kHideCheck},
      {kBrindoQuit, 0xC0000, 0xC0000},
  };
  Run(ignored, [](size_t step, CBrindoDlg& dlg) {
    SCOPED_TRACE(step);
    EXPECT_FALSE(dlg.quit_done());
    EXPECT_TRUE(IsWindow(dlg.hwnd()));
  });
  EXPECT_TRUE(ended_by_quit);
}

TEST_F(BrindoDlgTest, HideNeedsItsCheckValueInBothParameters) {
  struct Case {
    WPARAM w;
    LPARAM l;
    bool hidden;
  };
  const Case cases[] = {
      {kHideCheck, 0, false},          {0, kHideCheck, false},
      {kQuitCheck, kQuitCheck, false}, {kHideCheck, kHideCheck + 1, false},
      {kHideCheck, kHideCheck, true},
  };
  std::vector<Step> steps;
  for (const Case& c : cases) {
    steps.push_back({WM_APP + 61, 0, 0});  // shows the window again
    steps.push_back({kBrindoHide, c.w, c.l});
  }
  CBrindoDlg* seen = nullptr;
  Run(steps, [&](size_t step, CBrindoDlg& dlg) {
    seen = &dlg;
    if (step % 2 == 0) {
      ShowWindow(dlg.hwnd(), SW_SHOW);
      return;
    }
    const Case& c = cases[step / 2];
    SCOPED_TRACE(step / 2);
    EXPECT_EQ(!IsWindowVisible(dlg.hwnd()), c.hidden);
  });
  EXPECT_NE(seen, nullptr);
}

TEST_F(BrindoDlgTest, LowDiskSpaceNeedsItsWParam) {
  const std::vector<Step> steps = {
      {kBrindoLowDiskSpace, 32786, 0},
      {kBrindoLowDiskSpace, 0, 32787},
      {kBrindoLowDiskSpace, kLowDiskSpaceParam, 0},
  };
  const int expected_shown[] = {0, 0, 1};
  Run(steps, [&](size_t step, CBrindoDlg& dlg) {
    SCOPED_TRACE(step);
    EXPECT_EQ(dlg.low_disk_shown(), expected_shown[step]);
  });
  EXPECT_EQ(opened, std::vector<UINT>{171});
}

// A crawl_only program whose index disk is below the floor: the crawl ends
// at once, no dialog waits for a person, and its end tells a full disk of
// the index folder, which the exit code carries. Above the floor the same
// empty crawl is complete.
TEST_F(BrindoDlgTest, CrawlOnlyBelowTheDiskFloorEndsAsAFullDisk) {
  struct Case {
    uint64_t free_bytes;
    bool disk_full;
    int code;
  };
  static const Case kCases[] = {
      {kDiskFloorBytes - 1, true, kExitDiskFull},
      {uint64_t{1} << 32, false, kExitOk},
  };
  struct ProbeGuard {
    ~ProbeGuard() {
      lumora::SetFreeSpaceProbeForTest(nullptr);
      CPassiveIndex::SetTimesliceForTest(-1);
    }
  } guard;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.free_bytes);
    lumora::SetFreeSpaceProbeForTest([&c](const std::string&, uint64_t* bytes) {
      *bytes = c.free_bytes;
      return true;
    });
    BrindoOptions options = QuietOptions();
    options.crawl_only = true;
    std::vector<CrawlEnd> ends;
    options.on_crawl_end = [&ends](const CrawlEnd& end) { ends.push_back(end); };
    CBrindoDlg dlg(std::move(options));
    opened.clear();
    lumora::ScopedModalDriver driver([&](lumora::DialogModel& d) {
      if (&d != &dlg) opened.push_back(d.template_id());
    });
    dlg.DoModal();
    // The crawl's end quits the program: its quit is left for the thread's
    // outer loop, which a test has not.
    MSG msg;
    while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) {
    }
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0].disk_full, c.disk_full);
    EXPECT_EQ(ends[0].complete(), !c.disk_full);
    EXPECT_FALSE(ends[0].index_folder.empty());
    if (c.disk_full) EXPECT_EQ(ends[0].free_bytes, c.free_bytes);
    EXPECT_EQ(CBrindoApp::CrawlExitCode(dlg.crawl_end()), c.code);
    EXPECT_TRUE(opened.empty());
  }
}

TEST_F(BrindoDlgTest, LogOffAllowsExitOnlyWhenTheSessionEnds) {
  const std::vector<Step> steps = {{WM_ENDSESSION, 0, 0}, {WM_ENDSESSION, 1, 0}};
  const bool expected[] = {false, true};
  Run(steps, [&](size_t step, CBrindoDlg& dlg) {
    SCOPED_TRACE(step);
    EXPECT_EQ(dlg.exit_allowed(), expected[step]);
    EXPECT_FALSE(dlg.quit_done());
  });
}

TEST_F(BrindoDlgTest, ObjectRequestsAreRefusedOnThePublishedWindow) {
  const std::vector<Step> steps = {{kBrindoActiveIndex, 7, 0x40000001}};
  Run(steps, [](size_t, CBrindoDlg& dlg) {
    EXPECT_EQ(dlg.ActiveRuns(), 0u);
    EXPECT_FALSE(dlg.running());
  });
}

TEST_F(BrindoDlgTest, TrayMenuOnRightButtonOnlyAndItsGreyItems) {
  std::vector<std::vector<UINT>> menus;  // the grey items of each menu shown
  lumora::SetMenuDriver([&](const lumora::Menu& menu) -> UINT {
    std::vector<UINT> grey;
    const lumora::Menu* popup = menu.GetSubMenu(0) != nullptr ? menu.GetSubMenu(0) : &menu;
    for (int i = 0; i < popup->GetMenuItemCount(); ++i) {
      const UINT id = popup->GetMenuItemID(i);
      if (id != 0 && (popup->GetMenuState(id, MF_BYCOMMAND) & MF_GRAYED)) grey.push_back(id);
    }
    menus.push_back(grey);
    return kCmdAbout;
  });
  const std::vector<Step> steps = {
      {kBrindoTrayNotify, 0, 512},  // a mouse move: nothing
      {kBrindoTrayNotify, 0, 515},  // double click: the first item, no menu
      {kBrindoTrayNotify, 0, 517},  // right button up: the menu
  };
  const size_t expected_menus[] = {0, 0, 1};
  Run(steps, [&](size_t step, CBrindoDlg&) {
    SCOPED_TRACE(step);
    EXPECT_EQ(menus.size(), expected_menus[step]);
  });
  lumora::SetMenuDriver(nullptr);
  ASSERT_EQ(menus.size(), 1u);
  // Idle: "Stop Indexing" is grey, "Exit" is not.
  EXPECT_EQ(menus[0], std::vector<UINT>{kCmdStopIndexing});
  // The chosen item opened the about box.
  EXPECT_EQ(opened, std::vector<UINT>{100});
}

TEST_F(BrindoDlgTest, ExitAsksFirst) {
  struct Case {
    INT answer;
    bool ends;
  } cases[] = {{IDNO, false}, {IDYES, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    std::vector<std::string> questions;
    lumora::SetMessageBoxAnswerer([&](const lumora::MessageBoxRecord& r) -> std::optional<INT> {
      questions.push_back(r.text);
      return c.answer;
    });
    CBrindoDlg dlg(QuietOptions());
    bool probe_ran = false;
    dlg.OnMessage(kProbe, [&](WPARAM, LPARAM) -> LRESULT {
      probe_ran = true;
      return 0;
    });
    lumora::ScopedModalDriver driver([&](lumora::DialogModel& d) {
      if (&d != &dlg) return;
      PostMessage(d.hwnd(), WM_COMMAND, MAKEWPARAM(kCmdExit, 0), 0);
      PostMessage(d.hwnd(), kProbe, 0, 0);
      PostMessage(d.hwnd(), kBrindoQuit, kQuitCheck, kQuitCheck);
    });
    dlg.DoModal();
    lumora::SetMessageBoxAnswerer(nullptr);
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_NE(questions[0].find("Are you sure you want to exit?"), std::string::npos);
    // After Yes the dialog has ended before the probe could run.
    EXPECT_EQ(probe_ran, !c.ends);
    EXPECT_TRUE(dlg.quit_done());
  }
}

TEST(CBrindoApp, FatalFaultShowsItsTextAndExitsNonZero) {
  EXPECT_EQ(CBrindoApp::FatalText("Disk full", false),
            "Disk full\n\nClick on OK to exit Lumora Trovix Indexer.");
  EXPECT_NE(CBrindoApp::FatalText("", false).find("A fatal indexing error occurred."),
            std::string::npos);
  EXPECT_EXIT(CBrindoApp::Fatal("Disk full", false), ::testing::ExitedWithCode(kExitFatal),
              "Disk full");
}

}  // namespace
}  // namespace brindo
