// Context help: a page answers F1 and a right click from its own table and
// the common library's help file; a sheet passes both to its active page.
// The agent probe loads from the install folder only and writes nothing.
#include "common/context_help.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/CAgent.h"
#include "common/agent_probe.h"
#include "common/common_library.h"
#include "common/tests/test_agent_registry.h"
#include "platform/controls/dialog.h"
#include "platform/controls/help.h"
#include "platform/windows/message.h"
#include "platform/windows/message_param.h"
#include "platform/windows/window.h"

namespace {

class HelpPage : public CCSPropertyPage {
 public:
  HelpPage() : CCSPropertyPage(168, "Schedule") {
    AddControl(1067, "Button");
    AddControl(1068, "Button");
  }

 protected:
  const DWORD* GetHelpIDs() override {
    static const DWORD kIds[] = {1067, 2002, 0, 0};
    return kIds;
  }
};

TEST(ContextHelpTest, SheetPassesHelpToItsActivePageWhichAnswersFromItsTable) {
  std::vector<lumora::HelpRequest> seen;
  lumora::SetHelpRecorder([&](const lumora::HelpRequest& r) { seen.push_back(r); });
  HelpPage page;
  CContextHelpPropertySheet sheet("Options");
  sheet.AddPage(&page);
  HWND sheet_window = 0;
  lumora::ScopedModalDriver driver([&](lumora::DialogModel& d) {
    if (&d != &sheet) return;
    // F1 over 1067 as the sheet receives it.
    HELPINFO info{sizeof(HELPINFO), HELPINFO_WINDOW, 1067, page.GetDlgItem(1067), 0, {0, 0}};
    lumora::ScopedParam p(&info);
    SendMessage(sheet.hwnd(), WM_HELP, 0, p.param());
    SendMessage(sheet.hwnd(), WM_CONTEXTMENU, page.GetDlgItem(1068), 0);
    page.PressF1(1067);
    sheet_window = sheet.hwnd();
    sheet.Click(IDHELP);
  });
  sheet.DoModal();
  lumora::SetHelpRecorder(nullptr);
  ASSERT_EQ(seen.size(), 4u);
  for (const auto& r : seen) EXPECT_EQ(r.file, GetHelpFilePath());
  EXPECT_EQ(seen[0].command, HELP_WM_HELP);
  EXPECT_EQ(seen[0].topic, 2002u);
  EXPECT_EQ(seen[1].command, HELP_CONTEXTMENU);
  EXPECT_EQ(seen[1].topic, 0u);
  EXPECT_EQ(seen[2].topic, 2002u);
  // The sheet's Help button: the help file's contents.
  EXPECT_EQ(seen[3].command, HELP_FINDER);
  EXPECT_EQ(seen[3].window, sheet_window);
}

class HelpDialog : public CContextHelpDialog {
 public:
  using CContextHelpDialog::CContextHelpDialog;
  BOOL init_result = FALSE;

 protected:
  BOOL OnInitDialog() override {
    AddControl(1001, "Edit");
    AddControl(1002, "Button");
    init_result = CContextHelpDialog::OnInitDialog();
    return init_result;
  }
  const DWORD* GetHelpIDs() override {
    static const DWORD kIds[] = {1001, 1522, 1002, 1523, 0, 0};
    return kIds;
  }
};

// The dialog runs over the parent its constructor was given, answers F1 and
// a right click from its table, and passes other messages to the dialog.
TEST(ContextHelpTest, DialogRunsOverItsParentAndAnswersHelpThroughItsWindowProc) {
  std::vector<lumora::HelpRequest> seen;
  lumora::SetHelpRecorder([&](const lumora::HelpRequest& r) { seen.push_back(r); });
  lumora::DialogModel owner(1);
  ASSERT_TRUE(owner.Create(0, false));
  HelpDialog dlg(150, owner.hwnd());
  bool owner_enabled_while_open = true;
  lumora::ScopedModalDriver driver([&](lumora::DialogModel& d) {
    owner_enabled_while_open = IsWindowEnabled(owner.hwnd()) != 0;
    const struct {
      UINT message;
      UINT control;
      UINT command;
      DWORD topic;
    } cases[] = {{WM_HELP, 1001, HELP_WM_HELP, 1522},
                 {WM_HELP, 1002, HELP_WM_HELP, 1523},
                 {WM_CONTEXTMENU, 1002, HELP_CONTEXTMENU, 1523},
                 {WM_CONTEXTMENU, 0, HELP_CONTEXTMENU, 0}};
    for (const auto& c : cases) {
      SCOPED_TRACE(c.control);
      seen.clear();
      const HWND item = c.control == 0 ? d.hwnd() : d.GetDlgItem(c.control);
      HELPINFO info{
          sizeof(HELPINFO), HELPINFO_WINDOW, static_cast<INT>(c.control), item, 0, {0, 0}};
      lumora::ScopedParam p(&info);
      const LPARAM l = c.message == WM_HELP ? p.param() : 0;
      const WPARAM w = c.message == WM_HELP ? 0 : item;
      EXPECT_EQ(SendMessage(d.hwnd(), c.message, w, l), 0);
      ASSERT_EQ(seen.size(), 1u);
      EXPECT_EQ(seen[0].file, GetHelpFilePath());
      EXPECT_EQ(seen[0].command, c.command);
      EXPECT_EQ(seen[0].topic, c.topic);
      EXPECT_EQ(seen[0].window, item);
    }
    d.Click(IDOK);  // not help: the dialog's own handling
  });
  EXPECT_EQ(dlg.DoModal(), IDOK);
  lumora::SetHelpRecorder(nullptr);
  EXPECT_EQ(dlg.init_result, TRUE);
  EXPECT_FALSE(owner_enabled_while_open);
  EXPECT_TRUE(IsWindowEnabled(owner.hwnd()));
  EXPECT_EQ(dlg.default_parent(), owner.hwnd());

  HelpDialog named("IDD_HELP", owner.hwnd());
  EXPECT_EQ(named.template_name(), "IDD_HELP");
  EXPECT_EQ(named.default_parent(), owner.hwnd());
  CContextHelpPropertySheet sheet("Options", owner.hwnd(), 0);
  EXPECT_EQ(sheet.default_parent(), owner.hwnd());
}

// A disabled agent registered with a path: the probe takes the library's
// name in the install folder, passes no callbacks and leaves "Enable".
TEST(AgentProbeTest, LoadsFromTheInstallFolderOnlyAndWritesNothing) {
  namespace fs = std::filesystem;
  using tiv_cmn::testing::kTestAgentDll;
  const std::string elsewhere = lumora::testing::TestRoot() + "/elsewhere";
  fs::create_directories(elsewhere);
  fs::copy_file(lumora::testing::BinDir() + "/" + kTestAgentDll, elsewhere + "/" + kTestAgentDll);
  const CString key =
      tiv_cmn::testing::RegisterAgent("Probe", (elsewhere + "/" + kTestAgentDll).c_str(), 0);
  CAgent agents;
  agents.Load(nullptr, TIVClientIndexer);
  ASSERT_EQ(agents.GetCountTotal(), 1u);

  bool looked = false;
  EXPECT_TRUE(ProbeAgent(agents[0], [&](AGENT_VECTORS* v) { looked = v != nullptr; }));
  EXPECT_TRUE(looked);
  uint32_t enable = 9;
  ASSERT_TRUE(GetRegValue(key, "Enable", &enable));
  EXPECT_EQ(enable, 0u);

  // The same path with an install folder that lacks the library: refused,
  // though the file exists where the store points.
  const std::string empty_app = lumora::testing::TestRoot() + "/app";
  fs::create_directories(empty_app);
  SetRegValue(kProductRoot, "AppPath", CString(empty_app));
  looked = false;
  EXPECT_FALSE(ProbeAgent(agents[0], [&](AGENT_VECTORS*) { looked = true; }));
  EXPECT_FALSE(looked);
}

}  // namespace
