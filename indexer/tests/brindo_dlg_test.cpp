// The main dialog's process-control messages: each acts only with its check
// values; the tray menu and the exit question; a quit whose runs outlive
// its bound. The dialog runs without agents, dispatcher or search server;
// only that quit starts a run, on an agent table of the test's.
#include "indexer/brindo_dlg.h"
#include "indexer/brindo_app.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <thread>
#include <vector>

#include "common/common_library.h"
#include "common/reg_helpers.h"
#include "index/idx_api.h"
#include "index/server/idx_search_wire.h"
#include "indexer/APropIdx1.h"
#include "indexer/APropSheet.h"
#include "indexer/CIndex.h"
#include "indexer/brindo_signals.h"
#include "indexer/indexer_settings.h"
#include "indexer/tests/quiet_options.h"
#include "indexer/tests/run_fixture.h"
#include "platform/controls/animation.h"
#include "platform/controls/help.h"
#include "platform/controls/menu.h"
#include "platform/controls/message_box.h"
#include "platform/files/diskspace.h"
#include "platform/net/tcp.h"
#include "platform/rpc/rpc.h"
#include "platform/testing/kit_fixture.h"
#include "platform/testing/registry_values.h"
#include "platform/testing/test_root.h"
#include "platform/windows/keyboard.h"
#include "platform/windows/message.h"
#include "platform/windows/message_param.h"
#include "platform/windows/window.h"

namespace brindo {
namespace {

constexpr UINT kProbe = WM_APP + 60;

using brindo::testing::QuietOptions;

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
    if (c.disk_full) {
      EXPECT_EQ(ends[0].free_bytes, c.free_bytes);
    }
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
  // Opened, the icon shows the indexer's window too, the bar shown or not.
  const bool expected_shown[] = {false, true, true};
  Run(steps, [&](size_t step, CBrindoDlg& dlg) {
    SCOPED_TRACE(step);
    EXPECT_EQ(menus.size(), expected_menus[step]);
    EXPECT_EQ(IsWindowVisible(dlg.hwnd()) != 0, expected_shown[step]);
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

// Whether the search server itself answers: the end of a search it never
// started gets a status back, and a server that no longer listens fails
// the call at once.
bool SearchServerAnswers() {
  namespace is = lumora::idxsearch;
  static const RpcInterface kIdxSearch = {is::kUuid, is::kMajor,      is::kMinor, nullptr,
                                          0,         is::kMaxMessage, nullptr};
  RPC_BINDING_HANDLE binding = nullptr;
  if (RpcBindingFromStringBinding("ncalrpc:", &binding) != RPC_S_OK) return false;
  RpcBindingSetCallTimeout(binding, 10000);
  lumora::RpcWriter args;
  args.PutUInt32(0);
  std::string reply;
  const bool answered = RpcCall(binding, &kIdxSearch, is::kEndSearch, args, &reply) == RPC_S_OK;
  RpcBindingFree(&binding);
  return answered;
}

bool Listens(uint16_t port) {
  return port != 0 && lumora::TcpConnection::Connect("127.0.0.1", port, 1000).has_value();
}

// Every way out stops the servers and the dialog's parts in the one order
// of the supervisor, each step once: a quit, a signal (Ctrl-C or SIGTERM
// become the quit), Exit answered Yes, and the session's end (the dialog
// then lives on until its quit). At each step the servers themselves are
// asked whether they still serve (v: the window view, s: the search
// server), so that a server stopped beside the supervisor's order shows.
TEST_F(BrindoDlgTest, EveryWayOutStopsInTheSupervisorsOneOrder) {
  struct Way {
    const char* name;
    std::function<void(HWND)> out;
  };
  const Way kWays[] = {
      {"quit", [](HWND w) { PostMessage(w, kBrindoQuit, kQuitCheck, kQuitCheck); }},
      {"signal",
       [](HWND w) {
         InstallQuitSignals();
         SetQuitTarget(w);
         std::raise(SIGTERM);
       }},
      {"exit", [](HWND w) { PostMessage(w, WM_COMMAND, MAKEWPARAM(kCmdExit, 0), 0); }},
      {"end of session",
       [](HWND w) {
         PostMessage(w, WM_ENDSESSION, 1, 0);
         PostMessage(w, kBrindoQuit, kQuitCheck, kQuitCheck);
       }},
  };
  const std::vector<std::string> kOrder = {"view:vs",   "runs:s",          "search server:s",
                                           "schedule:", "other programs:", "dispatcher:"};
  lumora::SetMessageBoxAnswerer(
      [](const lumora::MessageBoxRecord&) -> std::optional<INT> { return IDYES; });
  for (const Way& way : kWays) {
    SCOPED_TRACE(way.name);
    std::vector<std::string> steps;
    uint16_t view_port = 0;
    BrindoOptions options = QuietOptions();
    options.start_search_server = true;
    options.start_view = true;
    options.on_view = [&view_port](uint16_t port) { view_port = port; };
    options.on_stop_step = [&](const char* step) {
      std::string running;
      if (Listens(view_port)) running += 'v';
      if (SearchServerAnswers()) running += 's';
      steps.push_back(std::string(step) + ":" + running);
    };
    CBrindoDlg dlg(std::move(options));
    bool serving = false;
    lumora::ScopedModalDriver driver([&](lumora::DialogModel& d) {
      if (&d != &dlg) return;
      // The search server starts on a thread of its own: the way out waits
      // until it serves.
      serving = lumora::testing::Eventually(SearchServerAnswers);
      way.out(d.hwnd());
    });
    dlg.DoModal();
    RemoveQuitSignals();
    ASSERT_TRUE(serving);
    EXPECT_TRUE(dlg.quit_done());
    EXPECT_EQ(steps, kOrder);
    EXPECT_FALSE(SearchServerAnswers());
  }
  lumora::SetMessageBoxAnswerer(nullptr);
  std::signal(SIGTERM, SIG_DFL);
  std::signal(SIGINT, SIG_DFL);
}

// "Update Trovix..." says what waits in the kit folder: nothing (also a kit
// whose release is marked installed), a kit that cannot be read, or a kit
// offered by its version; No starts nothing, and so does a box nobody
// answers, whose default button is No; Yes starts the start-up program's
// installation, which a stand-in records, or says why it could not. A
// version that looks like an insert is shown as it stands.
TEST_F(BrindoDlgTest, UpdateItemShowsWhatWaitsAndYesStartsTheInstallation) {
  namespace fs = std::filesystem;
  const std::string root = lumora::testing::TestRoot();
  const std::string base = root + "/data", app = root + "/app", kit = base + "/cd";
  const std::string record = root + "/started.txt";
  fs::create_directories(app);
  SetRegValue(kProductRoot, "BasePath", CString(base));
  SetRegValue(kProductRoot, "AppPath", CString(app));
  // Written under another name and renamed, so that it never runs half-written.
  lumora::testing::WriteBytes(app + "/.stand-in",
                              "#!/bin/sh\nprintf '%s|' \"$@\" \"$(pwd -P)\" >> '" + record +
                                  "'\necho >> '" + record + "'\n",
                              0755);
  fs::rename(app + "/.stand-in", app + "/TIV_STARTUP");
  const std::string version = "7.%2!s!";
  enum Kit { kNoKit, kGoodKit, kBadKit };
  struct Case {
    const char* name;
    Kit kit;
    bool marker;      // the release is marked installed
    INT answer;       // 0: none, the box takes its default
    const char* box;  // what the box says
    UINT buttons;
    INT default_answer;
  };
  const std::string waiting = "An update of Lumora Trovix, version " + version +
                              ", is waiting in " + kit + ". It is installed when";
  const std::string damaged = "An update of Lumora Trovix is waiting in " + kit + ", but its list";
  const Case cases[] = {
      {"no kit", kNoKit, false, IDOK, "No update of Lumora Trovix is waiting", MB_OK, IDOK},
      {"installed release", kGoodKit, true, IDOK, "No update of Lumora Trovix is waiting", MB_OK,
       IDOK},
      {"unreadable list", kBadKit, false, IDOK, damaged.c_str(), MB_OK, IDOK},
      {"unanswered", kGoodKit, false, 0, waiting.c_str(), MB_YESNO, IDNO},
      {"declined", kGoodKit, false, IDNO, waiting.c_str(), MB_YESNO, IDNO},
      {"accepted", kGoodKit, false, IDYES, waiting.c_str(), MB_YESNO, IDNO},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(base);
    if (c.kit == kGoodKit) lumora::testing::WriteKit(kit, version, {{"TIV_BRINDO", "new build"}});
    if (c.kit == kBadKit) lumora::testing::WriteBytes(kit + "/kdt.txt", "LUMORA-KIT 1\nfile\n");
    if (c.marker) lumora::testing::WriteBytes(base + "/sys/tivrel.rpl", "");
    std::vector<lumora::MessageBoxRecord> boxes;
    lumora::SetMessageBoxAnswerer([&](const lumora::MessageBoxRecord& r) -> std::optional<INT> {
      boxes.push_back(r);
      return c.answer != 0 ? std::optional<INT>(c.answer) : std::nullopt;
    });
    Run({{WM_COMMAND, MAKEWPARAM(kCmdUpdate, 0), 0}}, [](size_t, CBrindoDlg&) {});
    lumora::SetMessageBoxAnswerer(nullptr);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text.find(c.box), 0u) << boxes[0].text;
    // The buttons, and the default one by what the box answers unanswered.
    EXPECT_EQ(boxes[0].type & 0xF, c.buttons);
    EXPECT_EQ(boxes[0].answer, c.default_answer);
    EXPECT_EQ(lumora::DefaultMessageBoxAnswer(boxes[0].type), c.default_answer);
    EXPECT_EQ(boxes[0].caption, "Lumora Trovix Indexer");
  }
  // One start, of the last case, from the program folder; the decline
  // before it started nothing.
  ASSERT_TRUE(lumora::testing::Eventually([&] { return fs::exists(record); }));
  std::string started;
  ASSERT_TRUE(lumora::testing::Eventually([&] {
    started = lumora::testing::ReadBytes(record);
    return !started.empty() && started.back() == '\n';
  }));
  EXPECT_EQ(started, "-install|" + fs::canonical(app).string() + "|\n");

  // Without the start-up program, Yes says why nothing was started.
  fs::remove(app + "/TIV_STARTUP");
  std::vector<std::string> boxes;
  lumora::SetMessageBoxAnswerer([&](const lumora::MessageBoxRecord& r) -> std::optional<INT> {
    boxes.push_back(r.text);
    return IDYES;
  });
  Run({{WM_COMMAND, MAKEWPARAM(kCmdUpdate, 0), 0}}, [](size_t, CBrindoDlg&) {});
  lumora::SetMessageBoxAnswerer(nullptr);
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[1].find("The installation of the update could not be started: " + app +
                          "/TIV_STARTUP: "),
            0u)
      << boxes[1];
}

TEST_F(BrindoDlgTest, SystemMenuCarriesTheAboutItemAndItsCommandsOpenTheAboutBox) {
  struct Case {
    WPARAM command;
    bool about;
  };
  const Case cases[] = {{kIdmAboutBox, true}, {31, true}, {15, false}, {32, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    opened.clear();
    Run({{WM_SYSCOMMAND, c.command, 0}}, [&](size_t, CBrindoDlg& dlg) {
      lumora::Menu* menu = lumora::GetSystemMenu(dlg.hwnd(), FALSE);
      ASSERT_NE(menu, nullptr);
      EXPECT_EQ(menu->GetMenuString(kIdmAboutBox, MF_BYCOMMAND), "&About Lumora Trovix Indexer");
    });
    EXPECT_EQ(opened, c.about ? std::vector<UINT>{100} : std::vector<UINT>{});
  }
}

// F1 over each control, over the dialog itself, and the help command, each
// reach the help file with their topic.
TEST_F(BrindoDlgTest, HelpReachesTheHelpFileWithEachControlsTopic) {
  struct Case {
    UINT control;  // 0: the dialog itself
    UINT command;
    DWORD topic;
  };
  const Case cases[] = {
      {kIdcClose, HELP_WM_HELP, 1503},  {kIdcAdvanced, HELP_WM_HELP, 1536},
      {1117, HELP_WM_HELP, 1501},       {1031, HELP_WM_HELP, 1501},
      {1012, HELP_WM_HELP, 1501},       {1011, HELP_WM_HELP, 1501},
      {1038, HELP_WM_HELP, 1502},       {1042, HELP_WM_HELP, 1502},
      {1015, HELP_WM_HELP, 1502},       {1029, HELP_WM_HELP, 1502},
      {1044, HELP_WM_HELP, 1537},       {1013, HELP_WM_HELP, 1537},
      {kIdcAnimation, HELP_WM_HELP, 0}, {0, HELP_FINDER, kDialogHelpTopic},
  };
  std::vector<lumora::HelpRequest> seen;
  lumora::SetHelpRecorder([&](const lumora::HelpRequest& r) { seen.push_back(r); });
  const std::vector<Step> steps = {{kProbe + 1, 0, 0}};
  Run(steps, [&](size_t, CBrindoDlg& dlg) {
    for (const Case& c : cases) {
      const HWND item = c.control == 0 ? dlg.hwnd() : dlg.GetDlgItem(c.control);
      HELPINFO info{sizeof(HELPINFO), HELPINFO_WINDOW, static_cast<INT>(c.control), item, 0,
                    POINT{0, 0}};
      lumora::ScopedParam p(&info);
      SendMessage(dlg.hwnd(), WM_HELP, 0, p.param());
    }
    SendMessage(dlg.hwnd(), WM_COMMAND, MAKEWPARAM(kCmdHelp, 0), 0);
  });
  lumora::SetHelpRecorder(nullptr);
  ASSERT_EQ(seen.size(), std::size(cases) + 1);
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].control);
    EXPECT_EQ(seen[i].file, GetHelpFilePath());
    EXPECT_EQ(seen[i].command, cases[i].command);
    EXPECT_EQ(seen[i].topic, cases[i].topic);
  }
  EXPECT_EQ(seen.back().command, HELP_FINDER);
  EXPECT_EQ(seen.back().file, GetHelpFilePath());
}

// Advanced (or Stop Indexing) with Ctrl held opens the log switches, whose
// index switch then reaches the runs; without Ctrl, the new-index choice.
TEST_F(BrindoDlgTest, CtrlOnAdvancedOpensTheLogSwitchesWhichTheRunsFollow) {
  struct Case {
    UINT command;
    bool ctrl;
    UINT dialog;
  };
  const Case cases[] = {
      {kIdcAdvanced, false, 170}, {kIdcAdvanced, true, 169}, {kCmdStopIndexing, true, 169}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command * 10 + c.ctrl);
    Logs() = LogSwitches{};
    CIndex::SetIndexLog(false);
    opened.clear();
    CBrindoDlg dlg(QuietOptions());
    lumora::ScopedModalDriver driver([&](lumora::DialogModel& d) {
      if (&d != &dlg) {
        opened.push_back(d.template_id());
        if (d.template_id() == 169) {
          d.CheckDlgButton(kIdcDebugIndex, 1);
          d.Click(IDOK);
        }
        return;
      }
      {
        std::optional<lumora::ScopedKeyDown> ctrl;
        if (c.ctrl) ctrl.emplace(VK_CONTROL);
        SendMessage(d.hwnd(), WM_COMMAND, MAKEWPARAM(c.command, BN_CLICKED), 0);
      }
      PostMessage(d.hwnd(), kBrindoQuit, kQuitCheck, kQuitCheck);
    });
    dlg.DoModal();
    const bool index_log = CIndex::IndexLog();
    Logs() = LogSwitches{};
    CIndex::SetIndexLog(false);
    EXPECT_EQ(opened, std::vector<UINT>{c.dialog});
    EXPECT_EQ(index_log, c.dialog == 169);
  }
  EXPECT_GE(GetKeyState(VK_CONTROL), 0);
}

// Shown by its modal loop, the dialog waits 1 x 1 out of sight until its
// first hide, which gives it back its designed, contracted place; Index
// Management shows it there.
TEST_F(BrindoDlgTest, WaitsOutOfSightUntilItsHideGivesBackItsPlace) {
  struct Seen {
    RECT rect;
    bool visible;
  };
  std::vector<Seen> seen;
  auto look = [&](HWND h) {
    Seen s{};
    GetWindowRect(h, &s.rect);
    s.visible = IsWindowVisible(h) != 0;
    seen.push_back(s);
  };
  CBrindoDlg dlg(QuietOptions());
  dlg.OnMessage(kProbe, [&](WPARAM, LPARAM) -> LRESULT {
    look(dlg.hwnd());
    SendMessage(dlg.hwnd(), WM_COMMAND, MAKEWPARAM(kCmdIndexManagement, 0), 0);
    look(dlg.hwnd());
    PostMessage(dlg.hwnd(), kBrindoQuit, kQuitCheck, kQuitCheck);
    return 0;
  });
  lumora::ScopedModalDriver driver([&](lumora::DialogModel& d) {
    if (&d != &dlg) return;
    look(d.hwnd());
    PostMessage(d.hwnd(), kProbe, 0, 0);  // after the hide the dialog posted
  });
  dlg.DoModal();
  const Seen expected[] = {
      {{-200, -200, -199, -199}, true},
      {{0, 0, 380, 170}, false},
      {{0, 0, 380, 170}, true},
  };
  ASSERT_EQ(seen.size(), std::size(expected));
  for (size_t i = 0; i < seen.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(seen[i].visible, expected[i].visible);
    EXPECT_EQ(seen[i].rect.left, expected[i].rect.left);
    EXPECT_EQ(seen[i].rect.top, expected[i].rect.top);
    EXPECT_EQ(seen[i].rect.right, expected[i].rect.right);
    EXPECT_EQ(seen[i].rect.bottom, expected[i].rect.bottom);
  }
}

// Idle, the dialog is cut at the separator: what only a run shows is
// disabled, the rest and Close are not; the animation is open, stopped.
TEST_F(BrindoDlgTest, IdleDialogIsContractedWithItsAnimationStopped) {
  struct Case {
    UINT id;
    bool enabled;
  };
  const Case cases[] = {{kIdcClose, true},      {kIdcAdvanced, true},  {1117, true},
                        {1044, true},           {1038, false},         {1029, false},
                        {kIdcAnimation, false}, {kIdcSeparator, false}};
  const std::vector<Step> steps = {{kProbe + 1, 0, 0}};
  Run(steps, [&](size_t, CBrindoDlg& dlg) {
    EXPECT_FALSE(dlg.expanded());
    for (const Case& c : cases) {
      SCOPED_TRACE(c.id);
      EXPECT_EQ(IsWindowEnabled(dlg.GetDlgItem(c.id)) != 0, c.enabled);
    }
    const lumora::AnimationState a = lumora::GetAnimationState(dlg.GetDlgItem(kIdcAnimation));
    EXPECT_EQ(a.file.substr(a.file.rfind('/') + 1), "brindo.avi");
    EXPECT_FALSE(a.playing);
    EXPECT_EQ(dlg.GetDlgItemText(kIdcAnimation), "brindo.avi (stopped)");
  });
}

TEST_F(BrindoDlgTest, CompletionSoundIsTheIndexFinishedEventsFile) {
  EXPECT_EQ(CBrindoDlg::IndexFinishedSound(), kBadSoundName);
  lumora::testing::SetRegText(HKEY_CURRENT_USER, kIndexFinishedSoundKey, "",
                              "/usr/share/sounds/done.wav");
  EXPECT_EQ(CBrindoDlg::IndexFinishedSound(), "/usr/share/sounds/done.wav");
}

// A new index folder from the schedule page: the statistics of the old
// index go, and the dialog shows what it knows of the new one, its size.
TEST_F(BrindoDlgTest, ANewIndexFolderEmptiesTheDatesAndShowsItsIndexSize) {
  const std::string folder = lumora::testing::TestRoot() + "/other-index";
  uint32_t size = 0;
  {
    IdxHandle h = nullptr;
    ASSERT_EQ(IdxOpen(kIdxOpenCreate, folder.c_str(), &h), IDX_OK);
    const std::string name = "/docs/one.txt";
    std::vector<uint8_t> handle(4 + name.size() + 1, 0);
    handle[0] = static_cast<uint8_t>(name.size() + 1);
    std::copy(name.begin(), name.end(), handle.begin() + 4);
    ASSERT_EQ(IdxAddDoc(h, 1, handle.data(), static_cast<uint32_t>(handle.size()), 100), IDX_OK);
    uint32_t n = 0;
    for (int i = 0; i < 400; ++i) {
      const std::string word = "word" + std::to_string(i);
      ASSERT_EQ(IdxAddWord(h, word.c_str(), static_cast<uint32_t>(word.size()), &n), IDX_OK);
    }
    ASSERT_EQ(IdxAddDocEnd(h, &n), IDX_OK);
    ASSERT_EQ(IdxCommit(h), IDX_OK);
    ASSERT_EQ(IdxClose(h, nullptr), IDX_OK);
    ASSERT_EQ(IdxGetIndexSize(folder.c_str(), &size), 1);
  }
  indexer::IndexStatistics old;
  old.valid = true;
  old.created = old.last_finish = indexer::OleDate::Now();
  old.index_size = 40960;
  old.documents = 3;
  old.Save();
  indexer::IndexStatistics fresh;
  fresh.index_size = size;
  ASSERT_NE(fresh.SizeText(), "40");

  // The sheet holds the schedule page, and opens on it.
  SetRegValue((std::string(kProductRoot) + "\\Property Pages\\Misc").c_str(), "TabOrder",
              CString("APropIdx1"));
  indexer::APropSheet::LastActivePage() = 0;
  std::vector<std::vector<std::string>> shown;
  CBrindoDlg dlg(QuietOptions());
  auto look = [&] {
    std::vector<std::string> texts;
    for (UINT id : {1117u, 1031u, 1012u, 1011u}) texts.push_back(dlg.GetDlgItemText(id));
    shown.push_back(texts);
  };
  dlg.OnMessage(kProbe, [&](WPARAM, LPARAM) -> LRESULT {
    look();
    PostMessage(dlg.hwnd(), kBrindoQuit, kQuitCheck, kQuitCheck);
    return 0;
  });
  lumora::ScopedModalDriver driver([&](lumora::DialogModel& d) {
    if (&d == &dlg) {
      look();
      PostMessage(d.hwnd(), kBrindoShowOptions, 0, 0);
      PostMessage(d.hwnd(), kProbe, 0, 0);
      return;
    }
    if (auto* sheet = dynamic_cast<indexer::APropSheet*>(&d)) {
      sheet->schedule_page()->SetDlgItemText(indexer::kIdcIndexFolder, folder);
      EXPECT_TRUE(sheet->PressOK());
    }
  });
  dlg.DoModal();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_NE(shown[0][0], "");
  EXPECT_EQ(shown[0][2], "40");
  EXPECT_EQ(shown[1], (std::vector<std::string>{"", "", fresh.SizeText(), ""}));
  EXPECT_EQ(indexer::GetIndexDirectory(), folder);
}

using indexer::testing::NoClose;
using indexer::testing::NoNext;
using indexer::testing::StopSeen;

std::atomic<bool> g_in_agent{false};
std::atomic<bool> g_agent_returned{false};

// An agent call that lasts until the runs are asked to stop and a little
// longer, so that a quit's bound of 0 passes while a run is inside it.
int32_t SlowFindFirst(const char*, HANDLE*, OBJECT_HANDLE*, uint32_t*) {
  g_in_agent = true;
  lumora::testing::Eventually([] { return StopSeen::StopRequested(); });
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  g_agent_returned = true;
  return ERROR_NO_MORE_FILES;
}

// A run still busy when the quit's bound passes is not left behind: the
// dialog ends only after it has, so that nothing it uses goes first.
TEST_F(BrindoDlgTest, RunsOutlivingTheQuitsBoundEndBeforeTheDialog) {
  indexer::testing::FakeAgents agents;
  AGENT_VECTORS vectors{};
  vectors.findFirstObjectHandle = SlowFindFirst;
  vectors.findNextObjectHandle = NoNext;
  vectors.closeFindObjectHandle = NoClose;
  agents.Add(7, &vectors);
  CIndex::SetAgentTable(&agents);
  struct TableGuard {
    ~TableGuard() { CIndex::SetAgentTable(nullptr); }
  } guard;
  g_in_agent = false;
  g_agent_returned = false;
  {
    BrindoOptions options = QuietOptions();
    options.quit_wait_ms = 0;
    CBrindoDlg dlg(std::move(options));
    dlg.OnMessage(kProbe, [&](WPARAM, LPARAM) -> LRESULT {
      EXPECT_TRUE(lumora::testing::Eventually([] { return g_in_agent.load(); }));
      PostMessage(dlg.hwnd(), kBrindoQuit, kQuitCheck, kQuitCheck);
      return 0;
    });
    lumora::ScopedModalDriver driver([&](lumora::DialogModel& d) {
      if (&d != &dlg) return;
      PostMessage(d.hwnd(), kBrindoPassiveIndex, 1, 0);  // a full crawl
      PostMessage(d.hwnd(), kProbe, 0, 0);
    });
    dlg.DoModal();
    EXPECT_TRUE(dlg.quit_done());
  }
  EXPECT_TRUE(g_agent_returned);
  EXPECT_EQ(CIndex::RunningThreads(), 0u);
}

// A quit waiting as the dialog's loop begins is handled before the search
// server's thread has begun to listen, so the first stop finds nothing to
// stop; the dialog still ends, with its server. Each round is one chance
// for that order.
TEST_F(BrindoDlgTest, QuitAtTheStartEndsTheSearchServerToo) {
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE(round);
    auto ended = std::make_shared<std::atomic<bool>>(false);
    std::thread dialog([ended] {
      BrindoOptions options = QuietOptions();
      options.start_search_server = true;
      options.on_window = [](HWND window) {
        PostMessage(window, kBrindoQuit, kQuitCheck, kQuitCheck);
      };
      CBrindoDlg dlg(std::move(options));
      dlg.DoModal();
      *ended = true;
    });
    if (!lumora::testing::Eventually([&] { return ended->load(); })) {
      // It waits for a server that serves on: nothing can end it.
      dialog.detach();
      FAIL() << "the dialog did not end";
    }
    dialog.join();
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
