// The options sheet: plug-in pages and "TabOrder", the schedule page's
// checks and what its OK stores, the documents page with agents that have a
// settings page and one that has none, context help, and the main dialog
// opening the sheet. The same agents' debug flags in the log switches.
#include "indexer/APropSheet.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "common/CAgent.h"
#include "common/common_library.h"
#include "common/reg_helpers.h"
#include "indexer/APropIdx1.h"
#include "indexer/APropIdx2.h"
#include "indexer/brindo_dialogs.h"
#include "indexer/brindo_dlg.h"
#include "indexer/indexer_settings.h"
#include "indexer/tests/quiet_options.h"
#include "platform/controls/help.h"
#include "platform/controls/message_box.h"
#include "platform/testing/test_root.h"
#include "platform/windows/message.h"
#include "platform/windows/message_param.h"
#include "toolbar/settings/tests/reload_peer.h"

namespace indexer {
namespace {

namespace fs = std::filesystem;

const CString kPagesKey = CString(kProductRoot) + "\\Property Pages";
const CString kMiscKey = kPagesKey + "\\Misc";

uint32_t g_index_requests = 0;
uint32_t CountRequest(uint32_t, OBJECT_HANDLE*) { return ++g_index_requests, 0u; }

// A host that applies through the settings store, as the main dialog does.
class TestHost : public OptionsHost {
 public:
  HWND OptionsParent() const override { return 0; }
  std::string IndexFolder() const override { return folder; }
  ScheduleRecord CurrentSchedule() const override { return schedule; }
  Notification CurrentNotification() const override { return notification; }
  bool RunsExist() const override { return runs; }
  CAgent* AgentTable() override { return agents; }
  BrindoIFVectors* AgentCallbacks() override { return &callbacks; }
  void ApplySchedule(const ScheduleRecord& r) override {
    schedule = r;
    indexer::ApplySchedule(r, OleDate::Now(), OleDate(), OleDate(), false);
  }
  void ApplyNotification(const Notification& n) override { SaveNotification(n); }
  void ApplyIndexFolder(const std::string& dir) override { SetIndexDirectoryValue(dir); }
  void UpdateLoadedAgents() override { ++updates; }

  std::string folder;
  ScheduleRecord schedule = ScheduleRecord::Default();
  Notification notification;
  bool runs = false;
  CAgent* agents = nullptr;
  BrindoIFVectors callbacks{CountRequest};
  int updates = 0;
};

class OptionsSheetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("LC_ALL", "C", 1);
    root_ = lumora::testing::TestRoot();
    SetRegValue(kProductRoot, "AppPath", CString(lumora::testing::BinDir()));
    SetRegValue(kProductRoot, "BasePath", CString(root_ + "/data"));
    SetRegValue(IndexerKey().c_str(), "ExcludeDirs", CString("logs;lmbin\nother/"));
    host_.folder = root_ + "/index";
    APropSheet::LastActivePage() = 0;
    lumora::SetMessageBoxSink(
        [this](const lumora::MessageBoxRecord& r) { boxes_.push_back(r.text); });
  }
  void TearDown() override { lumora::SetMessageBoxSink(nullptr); }

  void SetTabOrder(const char* order) { SetRegValue(kMiscKey, "TabOrder", CString(order)); }

  // Runs the sheet; `act` drives it, then the sheet's default answer ends it.
  void RunSheet(const std::function<void(APropSheet&)>& act) {
    APropSheet sheet(host_);
    lumora::ScopedModalDriver driver([&](lumora::DialogModel& d) {
      if (&d == &sheet) act(sheet);
    });
    sheet.DoModal();
  }

  std::vector<std::string> ShownClasses(const APropSheet& sheet) {
    std::vector<std::string> names;
    for (size_t i = 0; i < sheet.page_count(); ++i) names.push_back(sheet.page(i)->ClassName());
    return names;
  }

  std::string root_;
  TestHost host_;
  std::vector<std::string> boxes_;
};

TEST_F(OptionsSheetTest, PluginPagesShowInTabOrderAndGoBeforeTheirLibraries) {
  SetRegValue(kPagesKey, "two", CString("TIV_OPTPAGES2.so"));
  SetRegValue(kPagesKey, "zero", CString("TIV_OPTPAGES0.so"));
  SetRegValue(kPagesKey, "missing", CString("TIV_NOSUCHPAGES.so"));
  const std::string path = lumora::testing::BinDir() + "/TIV_OPTPAGES2.so";
  SetRegValue(kPagesKey, "path", CString(path));
  SetTabOrder("APluginPageB;APropIdx1\nAPluginPageA;APropIdx2;AZeroPage;APropIdx1");
  RunSheet([&](APropSheet& sheet) {
    EXPECT_EQ(ShownClasses(sheet),
              (std::vector<std::string>{"APluginPageB", "APropIdx1", "APluginPageA", "APropIdx2"}));
    EXPECT_EQ(sheet.active_index(), 0);
  });
  // The zero plug-in's page and both handed-over pages, deleted by their
  // own code: their libraries were still loaded.
  uint32_t deleted = 0;
  GetRegValue(kMiscKey, "PagesDeleted", &deleted);
  EXPECT_EQ(deleted, 3u);
  // A path is refused as a library that does not load, though it exists.
  EXPECT_EQ(boxes_, (std::vector<std::string>{
                        "The TIV_NOSUCHPAGES.so file used by TIV to generate property pages "
                        "could not be found/loaded.",
                        "The " + path +
                            " file used by TIV to generate property pages could not be "
                            "found/loaded."}));

  SetTabOrder("APropIdx1");
  RunSheet([&](APropSheet& sheet) {
    EXPECT_EQ(ShownClasses(sheet), std::vector<std::string>{"APropIdx1"});
  });
}

// The bar's settings library as the plug-in it is installed as: its page
// shows as "Trovix", and its OK writes the settings and tells the running
// bar, a process of its own, to reload them.
TEST_F(OptionsSheetTest, BarSettingsPageShowsAsTrovixAndItsOkReachesTheRunningBar) {
  SetRegValue(kPagesKey, "TIV_ZB", CString("libTIV_ZB.so"));
  SetTabOrder("APropIdx1;AZBPropertyPage");
  tiv_zb::testing::ReloadPeer bar;
  RunSheet([&](APropSheet& sheet) {
    ASSERT_EQ(ShownClasses(sheet), (std::vector<std::string>{"APropIdx1", "AZBPropertyPage"}));
    lumora::PropertyPageModel* page = sheet.page(1);
    EXPECT_EQ(page->title(), "Trovix");
    EXPECT_TRUE(sheet.PressTab(1));
    page->CheckDlgButton(1006, 1);  // auto-hide
    sheet.PressOK();
  });
  uint32_t auto_hide = 0;
  EXPECT_TRUE(GetRegValue(kZentabarKey, "cAutoHide", &auto_hide));
  EXPECT_EQ(auto_hide, 1u);
  EXPECT_TRUE(lumora::testing::Eventually([&] { return bar.Notices() == 1; }));
}

TEST_F(OptionsSheetTest, DuringACrawlTheSheetStartsOnAPluginPageAndRefusesTheIndexerPages) {
  SetRegValue(kPagesKey, "two", CString("TIV_OPTPAGES2.so"));
  SetTabOrder("APropIdx1;APropIdx2;APluginPageA;APluginPageB");
  host_.runs = true;
  RunSheet([&](APropSheet& sheet) {
    EXPECT_EQ(sheet.active_index(), 2);
    EXPECT_FALSE(sheet.PressTab(0));
    EXPECT_FALSE(sheet.PressTab(1));
    EXPECT_TRUE(sheet.PressTab(3));
    EXPECT_EQ(sheet.active_index(), 3);
  });
  EXPECT_EQ(boxes_, std::vector<std::string>(2, brindo::IndexerString(kStrIndexerPagesBusy)));
  EXPECT_EQ(APropSheet::LastActivePage(), 3);

  // Idle, the remembered page is where the next sheet starts.
  host_.runs = false;
  RunSheet([&](APropSheet& sheet) {
    EXPECT_EQ(sheet.active_index(), 3);
    EXPECT_TRUE(sheet.PressTab(0));
  });
}

// --- Schedule page ------------------------------------------------------------

struct Field {
  UINT id;
  const char* text;
};

TEST_F(OptionsSheetTest, ScheduleChecksEveryFieldOfTheShownKind) {
  SetTabOrder("APropIdx1");
  fs::create_directories(root_ + "/data");
  std::ofstream(root_ + "/afile") << "x";
  const std::string excluded_msg =
      "The specified directory name is used exclusively by Lumora Trovix\nand should NOT be used "
      "to hold the Index. Please select again.  ";
  struct Case {
    const char* name;
    UINT kind;
    std::vector<Field> fields;
    std::string folder;   // relative to the root; "" keeps the default
    std::string message;  // "" accepted
  };
  const std::vector<Case> cases = {
      {"every 0 h 10 min",
       1069,
       {{1078, "0"}, {1113, "10"}},
       "",
       InsertArgs(brindo::IndexerString(kStrShortestInterval), {"15"})},
      {"every 0 h 15 min", 1069, {{1078, "0"}, {1113, "15"}}, "", ""},
      {"every 1 h 0 min", 1069, {{1078, "1"}, {1113, "0"}}, "", ""},
      {"every 0 h 14 min",
       1069,
       {{1078, "00"}, {1113, "14"}},
       "",
       InsertArgs(brindo::IndexerString(kStrShortestInterval), {"15"})},
      {"hours 24", 1069, {{1078, "24"}, {1113, "30"}}, "", brindo::IndexerString(kStrEveryHours)},
      {"hours 3 digits",
       1069,
       {{1078, "001"}, {1113, "30"}},
       "",
       brindo::IndexerString(kStrEveryHours)},
      {"minutes 60",
       1069,
       {{1078, "1"}, {1113, "60"}},
       "",
       InsertArgs(brindo::IndexerString(kStrEveryMinutes), {"0", "59"})},
      {"minutes empty",
       1069,
       {{1078, "1"}, {1113, ""}},
       "",
       InsertArgs(brindo::IndexerString(kStrEveryMinutes), {"0", "59"})},
      {"minutes sign",
       1069,
       {{1078, "1"}, {1113, "-5"}},
       "",
       InsertArgs(brindo::IndexerString(kStrEveryMinutes), {"0", "59"})},
      {"at start 60", 1068, {{1074, "60"}}, "", brindo::IndexerString(kStrStartMinutes)},
      {"at start 7", 1068, {{1074, "7"}}, "", ""},
      {"daily bad time", 1070, {{1082, "25:00"}}, "", brindo::IndexerString(kStrBadTime)},
      {"weekly bad time", 1071, {{1092, "soon"}}, "", brindo::IndexerString(kStrBadTime)},
      {"monthly day 32",
       1072,
       {{1096, "08:00"}, {1098, "32"}},
       "",
       brindo::IndexerString(kStrMonthDay)},
      {"monthly day 0",
       1072,
       {{1096, "08:00"}, {1098, "0"}},
       "",
       brindo::IndexerString(kStrMonthDay)},
      {"monthly day 31", 1072, {{1096, "08:00"}, {1098, "31"}}, "", ""},
      {"never ignores other kinds", 1067, {{1074, "99"}}, "", ""},
      {"folder in an excluded entry", 1067, {}, "/data/lmbin/idx", excluded_msg},
      {"folder is an excluded entry", 1067, {}, "/data/other", excluded_msg},
      {"folder beside an excluded entry", 1067, {}, "/data/lmbinary", ""},
      {"folder under a file", 1067, {}, "/afile/idx", brindo::IndexerString(kStrFolderNotMade)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    boxes_.clear();
    bool accepted = false;
    RunSheet([&](APropSheet& sheet) {
      APropIdx1* page = sheet.schedule_page();
      ASSERT_TRUE(page->Click(c.kind));
      for (const Field& f : c.fields) page->SetDlgItemText(f.id, f.text);
      if (!c.folder.empty()) page->SetDlgItemText(kIdcIndexFolder, root_ + c.folder);
      accepted = sheet.PressOK();
      if (!accepted) sheet.PressCancel();
    });
    EXPECT_EQ(accepted, c.message.empty());
    EXPECT_EQ(boxes_,
              c.message.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.message});
  }
  // A refused folder was not made.
  EXPECT_FALSE(fs::exists(root_ + "/data/lmbin/idx"));
}

TEST_F(OptionsSheetTest, LeavingTheHoursAtZeroRaisesTheMinutesToFifteen) {
  SetTabOrder("APropIdx1");
  RunSheet([&](APropSheet& sheet) {
    APropIdx1* page = sheet.schedule_page();
    page->Click(1069);
    page->SetDlgItemText(kIdcEveryMinutes, "5");
    page->TypeAndLeave(kIdcEveryHours, "0");
    EXPECT_EQ(page->GetDlgItemText(kIdcEveryMinutes), "15");
    EXPECT_EQ(page->Range(kIdcEveryMinutesSpin).min, 15);
    page->SetDlgItemText(kIdcEveryMinutes, "40");
    page->TypeAndLeave(kIdcEveryHours, "0");
    EXPECT_EQ(page->GetDlgItemText(kIdcEveryMinutes), "40");
    page->TypeAndLeave(kIdcEveryHours, "2");
    EXPECT_EQ(page->Range(kIdcEveryMinutesSpin).min, 0);
  });
}

TEST_F(OptionsSheetTest, EveryStaticOfTheScheduleReadsAsALabel) {
  SetTabOrder("APropIdx1");
  RunSheet([&](APropSheet& sheet) {
    APropIdx1* page = sheet.schedule_page();
    int statics = 0;
    for (HWND child : lumora::ListWindows(page->hwnd())) {
      auto info = lumora::DescribeWindow(child);
      ASSERT_TRUE(info);
      // Group boxes are the captions of the page's parts.
      const bool group = info->class_name == "Button" && (info->style & BS_TYPEMASK) == BS_GROUPBOX;
      if (info->class_name != "Static" && !group) continue;
      ++statics;
      EXPECT_FALSE(info->text.empty()) << "static " << info->id;
    }
    EXPECT_EQ(statics, 16);
    EXPECT_EQ(page->GetDlgItemText(1114), "hours and");
  });
}

// In the page's order each group box comes before the controls it holds,
// as a page without a layout shows them.
TEST_F(OptionsSheetTest, ScheduleGroupBoxesComeBeforeTheControlsTheyHold) {
  SetTabOrder("APropIdx1");
  RunSheet([&](APropSheet& sheet) {
    APropIdx1* page = sheet.schedule_page();
    std::map<UINT, UINT> group_of;
    UINT group = 0;
    for (HWND child : lumora::ListWindows(page->hwnd())) {
      auto info = lumora::DescribeWindow(child);
      ASSERT_TRUE(info);
      if (info->class_name == "Button" && (info->style & BS_TYPEMASK) == BS_GROUPBOX) {
        group = info->id;
      } else {
        group_of[info->id] = group;
      }
    }
    const std::pair<UINT, UINT> held[] = {
        {kIdcKindNever, 1101},    {kIdcKindMonthly, 1101}, {kIdcDailyTime, 1101},
        {kIdcMonthDaySpin, 1101}, {kIdcNotifyShow, 1102},  {kIdcNotifySound, 1102},
        {kIdcIndexFolder, 1105},  {kIdcBrowse, 1105},      {kIdcSpeed, 1121}};
    for (const auto& [control, expected] : held) {
      SCOPED_TRACE(control);
      EXPECT_EQ(group_of[control], expected);
    }
  });
}

std::vector<uint8_t> StoredSchedule() {
  std::vector<uint8_t> bytes(64);
  uint32_t size = 0;
  if (!GetRegValue(IndexerKey().c_str(), "Schedule", bytes.data(), bytes.size(), &size)) return {};
  bytes.resize(size);
  return bytes;
}

std::vector<uint8_t> Encoded(const ScheduleRecord& r) {
  std::vector<uint8_t> bytes(ScheduleRecord::kStoredSize);
  r.Encode(bytes.data());
  return bytes;
}

TEST_F(OptionsSheetTest, OkStoresTheScheduleRecordSpeedAndNotification) {
  SetTabOrder("APropIdx1");
  // Open then OK leaves a stored record as it was, whatever its kind.
  ScheduleRecord daily;
  daily.words = {kScheduleDaily, 0, 1, 0, 1, 0, 0, 1, 7, 30};
  ScheduleRecord monthly;
  monthly.words = {kScheduleMonthly, 5, 23, 31, 0, 0, 0, 0, 0, 0};
  ScheduleRecord every;
  every.words = {kScheduleInterval, 135, 0, 0, 0, 0, 0, 0, 0, 0};
  for (const ScheduleRecord& r : {daily, monthly, every, ScheduleRecord()}) {
    SCOPED_TRACE(r.kind());
    host_.schedule = r;
    RunSheet([](APropSheet& sheet) { EXPECT_TRUE(sheet.PressOK()); });
    EXPECT_EQ(StoredSchedule(), Encoded(r));
  }

  // A weekly schedule made on the page: Wednesday 18:45, with the speed and
  // both notification checks.
  RunSheet([&](APropSheet& sheet) {
    APropIdx1* page = sheet.schedule_page();
    page->Click(1071);
    page->SetSelection(kIdcWeekday, 3);
    page->SetDlgItemText(kIdcWeeklyTime, "18:45");
    lumora::RangeState speed = page->Range(kIdcSpeed);
    speed.pos = 70;
    page->SetRange(kIdcSpeed, speed);
    page->CheckDlgButton(kIdcNotifyShow, 1);
    page->CheckDlgButton(kIdcNotifySound, 0);
    EXPECT_TRUE(sheet.PressOK());
  });
  const std::vector<uint8_t> weekly = {4, 0, 0, 0, 4, 0, 0, 0, 18, 0, 0, 0, 45, 0,
                                       0, 0, 0, 0, 0, 0, 0, 0, 0,  0, 0, 0, 0,  0,
                                       0, 0, 0, 0, 0, 0, 0, 0, 0,  0, 0, 0};
  EXPECT_EQ(StoredSchedule(), weekly);
  EXPECT_EQ(GetUpdateSpeed(), 70u);
  EXPECT_EQ(LoadNotification().show, 1u);
  EXPECT_EQ(LoadNotification().sound, 0u);
  EXPECT_EQ(GetIndexDirectory(), host_.folder);
  EXPECT_TRUE(fs::is_directory(host_.folder));

  // The sheet has no Apply: Cancel stores nothing.
  RunSheet([&](APropSheet& sheet) {
    sheet.schedule_page()->Click(1067);
    EXPECT_FALSE(sheet.IsControlVisible(lumora::kSheetApply));
    EXPECT_FALSE(sheet.Click(lumora::kSheetApply));
    EXPECT_FALSE(sheet.PressApply());
    sheet.PressCancel();
  });
  EXPECT_EQ(StoredSchedule(), weekly);
}

TEST_F(OptionsSheetTest, HelpAnswersFromThePagesTableAndTheSheetPassesItOn) {
  SetTabOrder("APropIdx1;APropIdx2");
  std::vector<lumora::HelpRequest> seen;
  lumora::SetHelpRecorder([&](const lumora::HelpRequest& r) { seen.push_back(r); });
  RunSheet([&](APropSheet& sheet) {
    APropIdx1* page = sheet.schedule_page();
    page->PressF1(1067);
    HELPINFO info{sizeof(HELPINFO), HELPINFO_WINDOW, 1122, page->GetDlgItem(1122), 0, {0, 0}};
    lumora::ScopedParam p(&info);
    SendMessage(sheet.hwnd(), WM_HELP, 0, p.param());
    sheet.PressTab(1);
    sheet.documents_page()->RightClick(kIdcAgentList);
    sheet.Click(IDHELP);
  });
  lumora::SetHelpRecorder(nullptr);
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(seen[0].file, GetHelpFilePath());
  EXPECT_EQ(seen[0].command, HELP_WM_HELP);
  EXPECT_EQ(seen[0].topic, 2002u);
  EXPECT_EQ(seen[1].topic, 2021u);
  EXPECT_EQ(seen[2].command, HELP_CONTEXTMENU);
  EXPECT_EQ(seen[2].topic, 2102u);
  EXPECT_EQ(seen[3].file, GetHelpFilePath());
  EXPECT_EQ(seen[3].command, HELP_FINDER);
}

// --- Documents and mail -------------------------------------------------------

class DocumentsPageTest : public OptionsSheetTest {
 protected:
  void SetUp() override {
    OptionsSheetTest::SetUp();
    SetRegValue(kAgentsKey, "NextType", 20u);
    a_ = Register("A-Pages", "TIV_OPTAGENTA.so", 1, 20);
    b_ = Register("B-Pages", "TIV_OPTAGENTB.so", 0, 21);
    n_ = Register("C-NoPage", "TIV_OPTAGENTN.so", 0, 22);
    agents_.Load(&host_.callbacks, TIVClientIndexer);
    host_.agents = &agents_;
    SetTabOrder("APropIdx2");
  }

  CString Register(const char* name, const char* dll, uint32_t enable, uint32_t type) {
    const CString key = CString(kAgentsKey) + "\\" + name;
    SetRegValue(key, "DLL", CString(dll));
    SetRegValue(key, "Enable", enable);
    SetRegValue(key, "Type", type);
    SetRegValue(key, "Name", CString(name));
    SetRegValue(key + "\\Roots\\r1", "Path", CString("/somewhere"));
    return key;
  }

  static uint32_t Value(const CString& key, const char* name) {
    uint32_t v = 0;
    GetRegValue(key, name, &v);
    return v;
  }

  std::vector<std::string> TabNames(APropIdx2* page) { return page->Items(kIdcAgentTabs); }

  CAgent agents_;
  CString a_, b_, n_;
};

TEST_F(DocumentsPageTest, OnlyAgentsWithAPageAreListedAndOpeningWritesNothing) {
  const uint32_t inits_b = Value(b_, "InitsWithoutCallback");
  RunSheet([&](APropSheet& sheet) {
    APropIdx2* page = sheet.documents_page();
    EXPECT_EQ(page->Items(kIdcAgentList), (std::vector<std::string>{"A-Pages", "B-Pages"}));
    EXPECT_EQ(page->ItemCheck(kIdcAgentList, 0), 1);
    EXPECT_EQ(page->ItemCheck(kIdcAgentList, 1), 0);
    EXPECT_EQ(page->ItemData(kIdcAgentList, 1), 21);
    EXPECT_EQ(TabNames(page), std::vector<std::string>{"A-Pages"});
    ASSERT_EQ(page->TabPages().size(), 1u);
    EXPECT_TRUE(IsWindowVisible(page->TabPages()[0]));
    EXPECT_EQ(GetParent(page->TabPages()[0]), page->hwnd());
  });
  // The disabled agents were probed without the indexer's callback and
  // stayed disabled; the loaded one was not loaded again.
  EXPECT_EQ(Value(b_, "InitsWithoutCallback"), inits_b + 1);
  EXPECT_EQ(Value(n_, "InitsWithoutCallback"), 1u);
  EXPECT_EQ(Value(a_, "InitsWithoutCallback"), 0u);
  EXPECT_EQ(Value(b_, "Enable"), 0u);
  EXPECT_EQ(Value(n_, "Enable"), 0u);
  EXPECT_EQ(Value(a_, "Enable"), 1u);
  EXPECT_EQ(Value(a_, "Destroyed"), 1u);  // the unanswered sheet took its page down
  EXPECT_EQ(agents_[1].enabled, 0);
}

// The log switches' check list: a line per enabled agent, checked as its
// flag reads; a tick, Select All and Clear All change the line, and OK
// hands each line's check to its agent, while Cancel hands on nothing.
TEST_F(DocumentsPageTest, DebugDialogHandsEachAgentLinesCheckToItsFlagOnOk) {
  using brindo::kIdcDebugAgents;
  const brindo::LogSwitches logs = brindo::Logs();
  const struct Case {
    const char* name;
    uint32_t before;
    std::vector<UINT> clicks;  // 0: a tick on the agent's line
    uint32_t after;
  } cases[] = {
      {"a tick turns it on", 0, {0, IDOK}, 1},
      {"a tick turns it off", 1, {0, IDOK}, 0},
      {"clear all", 1, {brindo::kIdcClearAll, IDOK}, 0},
      {"select all", 0, {brindo::kIdcSelectAll, IDOK}, 1},
      {"cancel", 0, {0, IDCANCEL}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetRegValue(a_, "Debug", c.before);
    lumora::ScopedModalDriver driver([&](lumora::DialogModel& d) {
      EXPECT_EQ(d.Items(kIdcDebugAgents), std::vector<std::string>{"A-Pages"});
      EXPECT_EQ(d.ItemCheck(kIdcDebugAgents, 0), static_cast<INT>(c.before));
      for (UINT id : c.clicks) {
        EXPECT_TRUE(id == 0 ? d.ToggleLineCheck(kIdcDebugAgents, 0) : d.Click(id));
      }
    });
    brindo::CDebugDlg dlg(&agents_);
    EXPECT_EQ(dlg.DoModal(), static_cast<INT>(c.clicks.back()));
    EXPECT_EQ(Value(a_, "Debug"), c.after);
  }
  brindo::Logs() = logs;
}

TEST_F(DocumentsPageTest, AnAgentWhosePageRefusesStaysCheckedAndTabsAskBeforeChanging) {
  RunSheet([&](APropSheet& sheet) {
    APropIdx2* page = sheet.documents_page();
    SetRegValue(a_, "Refuse", 1u);
    EXPECT_TRUE(page->ToggleLineCheck(kIdcAgentList, 0));
    EXPECT_EQ(page->ItemCheck(kIdcAgentList, 0), 1);
    EXPECT_EQ(agents_[0].enabled, 1);
    // Enabling B must first leave A's page, which refuses: B stays off.
    EXPECT_TRUE(page->ToggleLineCheck(kIdcAgentList, 1));
    EXPECT_EQ(page->ItemCheck(kIdcAgentList, 1), 0);
    EXPECT_EQ(page->Selection(kIdcAgentList), 0);
    EXPECT_EQ(Value(b_, "Enable"), 0u);
    // Nor may the sheet leave the page.
    EXPECT_FALSE(sheet.PressOK());

    SetRegValue(a_, "Refuse", 0u);
    EXPECT_TRUE(page->ToggleLineCheck(kIdcAgentList, 1));
    EXPECT_EQ(Value(b_, "Enable"), 1u);
    EXPECT_EQ(TabNames(page), (std::vector<std::string>{"A-Pages", "B-Pages"}));
    EXPECT_EQ(page->Selection(kIdcAgentTabs), 1);  // B's tab is shown
    SetRegValue(b_, "Refuse", 1u);
    EXPECT_FALSE(page->PickTab(kIdcAgentTabs, 0));
    SetRegValue(b_, "Refuse", 0u);
    EXPECT_TRUE(page->PickTab(kIdcAgentTabs, 0));
    EXPECT_FALSE(IsWindowVisible(page->TabPages()[1]));
    EXPECT_TRUE(IsWindowVisible(page->TabPages()[0]));
    EXPECT_EQ(page->Selection(kIdcAgentList), 0);

    // Unchecking A takes its tab away.
    EXPECT_TRUE(page->ToggleLineCheck(kIdcAgentList, 0));
    EXPECT_EQ(Value(a_, "Enable"), 0u);
    EXPECT_EQ(TabNames(page), std::vector<std::string>{"B-Pages"});
    sheet.PressCancel();
  });
  // Cancel put both back.
  EXPECT_EQ(Value(a_, "Enable"), 1u);
  EXPECT_EQ(Value(b_, "Enable"), 0u);
  EXPECT_EQ(agents_[0].enabled, 1);
  EXPECT_EQ(agents_[1].enabled, 0);
  EXPECT_EQ(host_.updates, 0);
}

TEST_F(DocumentsPageTest, OkStoresEveryAgentPageAndTellsTheDispatcher) {
  RunSheet([&](APropSheet& sheet) {
    APropIdx2* page = sheet.documents_page();
    EXPECT_TRUE(page->ToggleLineCheck(kIdcAgentList, 1));
    EXPECT_TRUE(sheet.PressOK());
  });
  EXPECT_EQ(Value(a_, "Validated1"), 1u);
  EXPECT_EQ(Value(b_, "Validated1"), 1u);
  EXPECT_EQ(host_.updates, 1);
  EXPECT_EQ(Value(b_, "Enable"), 1u);
  EXPECT_EQ(agents_[1].enabled, 1);
  // Enabled from the sheet, B took the indexer's callback.
  EXPECT_EQ(Value(b_, "InitsWithoutCallback"), 1u);  // the opening probe only
}

// --- The main dialog ----------------------------------------------------------

TEST_F(OptionsSheetTest, MainDialogOpensTheSheetOnceAtATimeWithTheAgentTableLocked) {
  SetRegValue(IndexerKey().c_str(), "EndOtherPrograms", 0u);
  SetShowIndexSpeedDialog(false);
  brindo::BrindoOptions o = brindo::testing::QuietOptions();
  int told = 0;
  o.on_options = [&] { ++told; };
  brindo::CBrindoDlg dlg(o);
  // The sheet's modal loop runs the thread's queue, so each way in is
  // posted from another thread once the sheet before has closed.
  std::atomic<int> sheets{0};
  std::atomic<HWND> sheet_window{0};
  bool lock_taken = false;
  std::thread opener;
  lumora::ScopedModalDriver driver([&](lumora::DialogModel& d) {
    if (&d == &dlg) {
      const HWND main = d.hwnd();
      opener = std::thread([&, main] {
        auto closed_after = [&](int n) {
          return lumora::testing::Eventually(
              [&] { return sheets.load() == n && !IsWindow(sheet_window.load()); });
        };
        PostMessage(main, WM_COMMAND, MAKEWPARAM(brindo::kCmdOptions, 0), 0);
        EXPECT_TRUE(closed_after(1));
        PostMessage(main, brindo::kBrindoShowOptions, 0, 0);
        EXPECT_TRUE(closed_after(2));
        PostMessage(main, brindo::kBrindoQuit, brindo::kQuitCheck, brindo::kQuitCheck);
      });
      return;
    }
    if (d.title() != brindo::IndexerString(kOptionsCaption)) return;
    sheet_window = d.hwnd();
    // Both ways in, while the sheet is open, do nothing.
    PostMessage(dlg.hwnd(), WM_COMMAND, MAKEWPARAM(brindo::kCmdOptions, 0), 0);
    PostMessage(dlg.hwnd(), brindo::kBrindoShowOptions, 0, 0);
    std::thread([&] {
      std::unique_lock<std::mutex> l(CIndex::AgentsLock(), std::try_to_lock);
      lock_taken = lock_taken || l.owns_lock();
    }).join();
    ++sheets;
  });
  dlg.DoModal();
  opener.join();
  EXPECT_EQ(sheets.load(), 2);
  EXPECT_EQ(dlg.options_opened(), 2);
  EXPECT_EQ(told, 2);
  EXPECT_FALSE(lock_taken);
  std::unique_lock<std::mutex> l(CIndex::AgentsLock(), std::try_to_lock);
  EXPECT_TRUE(l.owns_lock());
}

}  // namespace
}  // namespace indexer
