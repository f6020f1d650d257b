// Every text a module shows comes from its string table: with the language
// "MK" and the tests' library that marks every string id ("«id»") in the
// install folder under each module's name, each window a module makes, and
// each message box it shows, holds no words but marked ones. The sweep goes
// over every window and control, leaving out only what holds data by kind:
// edit fields (a user's values), tree and list views (folders, files).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "agents/file/COptionsDlg.h"
#include "agents/file/CPropPage.h"
#include "applib/ASrchSrvLanguage.h"
#include "applib/bar_options.h"
#include "common/CAgent.h"
#include "common/CCustomExtDlg.h"
#include "common/agent_contract.h"
#include "common/common_library.h"
#include "common/messages.h"
#include "common/reg_helpers.h"
#include "common/tests/language_fixture.h"
#include "dispatcher/AProxyPropertyPage.h"
#include "dispatcher/ASearchPropertyPage.h"
#include "dispatcher/CDispatcherApp.h"
#include "indexer/brindo_dialogs.h"
#include "indexer/brindo_dlg.h"
#include "indexer/brindo_strings.h"
#include "indexer/indexer_settings.h"
#include "indexer/tests/quiet_options.h"
#include "platform/controls/controls.h"
#include "platform/controls/dialog.h"
#include "platform/controls/menu.h"
#include "platform/controls/message_box.h"
#include "platform/controls/property_sheet.h"
#include "platform/testing/test_root.h"
#include "platform/windows/message.h"
#include "platform/windows/person.h"
#include "platform/windows/window.h"

namespace {

namespace fs = std::filesystem;
using tiv_cmn::testing::HasUnmarkedWords;
using tiv_cmn::testing::SweepUnmarked;

// A sheet's pages, each made by picking its tab, and their titles on the
// tabs.
void SweepPages(lumora::PropertySheetModel& sheet, std::vector<std::string>* unmarked) {
  for (size_t i = 0; i < sheet.page_count(); ++i) {
    sheet.PressTab(static_cast<int>(i));
    SweepUnmarked(sheet.page(i)->hwnd(), unmarked);
  }
  SweepUnmarked(GetDlgItem(sheet.hwnd(), lumora::kSheetTabControl), unmarked);
}

// A dialog as it is shown: a property sheet page by page (its title and
// tabs, then each page made by picking its tab), else the whole window.
void SweepDialog(lumora::DialogModel& dialog, std::vector<std::string>* unmarked) {
  auto* sheet = dynamic_cast<lumora::PropertySheetModel*>(&dialog);
  if (sheet == nullptr) {
    SweepUnmarked(dialog.hwnd(), unmarked);
    return;
  }
  if (HasUnmarkedWords(sheet->title())) unmarked->push_back("sheet: " + sheet->title());
  SweepPages(*sheet, unmarked);
}

// Every item of `menu` and its sub-menus.
void SweepMenu(const lumora::Menu& menu, std::vector<std::string>* unmarked) {
  for (int i = 0; i < menu.GetMenuItemCount(); ++i) {
    const std::string text = menu.GetMenuString(static_cast<UINT>(i), MF_BYPOSITION);
    if (HasUnmarkedWords(text)) unmarked->push_back("menu: " + text);
    if (const lumora::Menu* sub = menu.GetSubMenu(i)) SweepMenu(*sub, unmarked);
  }
}

using brindo::testing::QuietOptions;

constexpr UINT kProbe = WM_APP + 900;

// "View Email" as the mail agent shows a found message (of a Netscape
// mailbox).
void ShowMailMessage(std::vector<std::string>* unmarked) {
  const std::string dir = lumora::testing::TestRoot() + "/mail";
  fs::create_directories(dir);
  std::ofstream(dir + "/Inbox") << "From - Mon Jul 13 10:20:30 1998\nFrom: Ann <ann@example.org>\n"
                                   "To: bob@example.org\nSubject: Hello\n\nHello, Bob.\n";
  std::ofstream(dir + "/Inbox.snm") << "control";
  const std::string key = std::string(kAgentsKey) + "\\MHNetscape";
  SetRegValue(key.c_str(), "DLL", CString("TIV_MHMAIL.so"));
  SetRegValue(key.c_str(), "Type", 4u);
  SetRegValue(key.c_str(), "Enable", 1u);
  SetRegValue(key.c_str(), "MailPath", CString(dir));
  SetRegValue((key + "\\Roots\\0").c_str(), "Path", CString(""));
  CAgent agents;
  ASSERT_EQ(agents.Load(4, nullptr, TIVClientDefault), 1);
  const AGENT_VECTORS* v = agents[0].vectors;
  ASSERT_NE(v, nullptr);
  std::vector<unsigned char> buffer(4 + 1024);
  auto* handle = reinterpret_cast<OBJECT_HANDLE*>(buffer.data());
  handle->size = 1024;
  HANDLE find = nullptr;
  uint32_t doc_time = 0;
  ASSERT_EQ(v->findFirstObjectHandle(agents[0].rootKey, &find, handle, &doc_time), 0);
  v->closeFindObjectHandle(find);
  bool shown = false;
  lumora::ScopedModalDriver sweeper([&](lumora::DialogModel& d) {
    shown = true;
    SweepUnmarked(d.hwnd(), unmarked);
    d.EndDialog(IDCANCEL);
  });
  // The dialog shows only to a person; with none the mail program gets it.
  lumora::SetPersonWatching(true);
  EXPECT_EQ(v->RunObject(handle), 0);
  lumora::SetPersonWatching(false);
  EXPECT_TRUE(shown);
}

// The dispatcher's preference pages in a sheet. Its date ranges and
// language names are the application library's texts, which has no
// language library; they are left out by where they come from.
void ShowDispatcherPages(std::vector<std::string>* unmarked) {
  std::vector<std::string> found;
  {
    AProxyPropertyPage proxy(DispatcherApp().Server().Config());
    ASearchPropertyPage search(DispatcherApp().Server());
    // The sheet stands for the indexer's, whose title is the indexer's.
    lumora::PropertySheetModel sheet("Options");
    sheet.AddPage(&proxy);
    sheet.AddPage(&search);
    lumora::ScopedModalDriver sweeper([&](lumora::DialogModel&) {
      SweepPages(sheet, &found);
      sheet.PressCancel();
    });
    sheet.DoModal();
  }
  std::vector<std::string> library_texts;
  for (int i = 0; i < DateSpec::kCount; ++i) library_texts.push_back(DateSpec::strDateSpec[i]);
  for (int l = 1; l < ASrchSrvLanguage::kCount; ++l) {
    library_texts.push_back(ASrchSrvLanguage::LANGUAGE_CODES[l].EnglishName.str());
  }
  for (const std::string& text : found) {
    bool library = false;
    for (const std::string& t : library_texts) {
      const std::string tail = ": " + t;
      library = library || (text.size() >= tail.size() &&
                            text.compare(text.size() - tail.size(), tail.size(), tail) == 0);
    }
    if (!library) unmarked->push_back(text);
  }
}

// The indexer: its main window, the dialogs its tray menu opens (the menu
// too), and its other dialogs, each opened as the program opens it.
void ShowIndexer(std::vector<std::string>* unmarked) {
  SetRegValue(indexer::IndexerKey().c_str(), "EndOtherPrograms", 0u);
  SetRegValue((std::string(kProductRoot) + "\\Property Pages\\Misc").c_str(), "TabOrder",
              CString("APropIdx1;APropIdx2"));
  brindo::LoadIndexerLanguage();
  lumora::ScopedModalDriver sweeper([&](lumora::DialogModel& d) {
    SweepDialog(d, unmarked);
    // A countdown's texts come with its first tick.
    SendMessage(d.hwnd(), WM_TIMER, brindo::kCountdownTimer, 0);
    SweepUnmarked(d.hwnd(), unmarked);
    d.EndDialog(IDCANCEL);
  });
  {
    brindo::CBrindoDlg main(QuietOptions());
    const UINT kMenuChoices[] = {brindo::kCmdAbout, brindo::kCmdOptions, brindo::kCmdUpdate};
    size_t chosen = 0;
    lumora::SetMenuDriver([&](const lumora::Menu& menu) -> UINT {
      SweepMenu(menu, unmarked);
      return chosen < std::size(kMenuChoices) ? kMenuChoices[chosen++] : 0;
    });
    main.OnMessage(kProbe, [&](WPARAM, LPARAM) -> LRESULT {
      // Its title is its name to the other programs, which find it by it.
      for (HWND control : lumora::ListWindows(main.hwnd())) SweepUnmarked(control, unmarked);
      PostMessage(main.hwnd(), brindo::kBrindoQuit, brindo::kQuitCheck, brindo::kQuitCheck);
      return 0;
    });
    lumora::ScopedModalDriver driver([&](lumora::DialogModel& d) {
      if (&d != &main) {
        SweepDialog(d, unmarked);
        d.EndDialog(IDCANCEL);
        return;
      }
      for (size_t i = 0; i < std::size(kMenuChoices); ++i) {
        PostMessage(d.hwnd(), brindo::kBrindoTrayNotify, 0, 517);  // right button up
      }
      PostMessage(d.hwnd(), kProbe, 0, 0);
    });
    main.DoModal();
    lumora::SetMenuDriver(nullptr);
    EXPECT_EQ(chosen, std::size(kMenuChoices));
  }
  brindo::AFirstIndexDlg().DoModal();
  brindo::AIndexTimeDlg().DoModal();
  brindo::CStopDlg().DoModal();
  brindo::CNewIndexDlg().DoModal();
  brindo::CRebuildDlg().DoModal();
  brindo::ALowDiskSpaceDlg("/index", 1u << 20, 5u << 20).DoModal();
  {
    // Modeless, and gone once closed.
    auto* notify = new brindo::CNotifyDlg({}, [] {});
    EXPECT_TRUE(notify->Show(0));
    const HWND shown = notify->hwnd();
    SweepUnmarked(shown, unmarked);
    SendMessage(shown, WM_CLOSE, 0, 0);
  }
  brindo::CDebugDlg(nullptr).DoModal();
  brindo::FreeIndexerLanguage();
}

// The agents of the product, registered as setup does, loaded from an
// install folder that holds the built plug-ins and every module's "MK"
// library.
class TextsTest : public ::testing::Test {
 public:
  void SetUp() override {
    const std::string app = lumora::testing::TestRoot() + "/app";
    fs::create_directories(app);
    for (const char* plugin : {"TIV_FILE.so", "TIV_MHMAIL.so", "TIV_MAPI.so"}) {
      fs::create_symlink(lumora::testing::BinDir() + "/" + plugin, app + "/" + plugin);
    }
    SetRegValue(kProductRoot, "AppPath", CString(app));
    SetRegValue(kProductRoot, "BasePath", CString(lumora::testing::TestRoot()));
    SetRegValue(kProductRoot, "Language", CString(tiv_cmn::testing::kMarkedLanguage));
    for (const char* module :
         {"TIV_CMN", "TIV_FILE", "TIV_MHMAIL", "TIV_MAPI", "TIV_BRINDO", "Dispatcher"}) {
      tiv_cmn::testing::InstallMarkedLanguage(module);
    }
    lumora::SetMessageBoxSink([this](const lumora::MessageBoxRecord& r) {
      for (const std::string& text : {r.caption, r.text}) {
        if (HasUnmarkedWords(text)) unmarked_.push_back("message box: " + text);
      }
    });
  }
  void TearDown() override { lumora::SetMessageBoxSink(nullptr); }

  static void Register(const char* subkey, const char* dll, uint32_t type) {
    const std::string key = std::string(kAgentsKey) + "\\" + subkey;
    SetRegValue(key.c_str(), "DLL", CString(dll));
    SetRegValue(key.c_str(), "Type", type);
    SetRegValue(key.c_str(), "Enable", 1u);
    SetRegValue((key + "\\Roots\\0").c_str(), "Path", CString(lumora::testing::TestRoot()));
  }

  // Opens the settings page of each loaded agent of `agents` in a frame,
  // sweeps it, then presses its buttons `opening` (each opens a dialog).
  void SweepAgentPages(CAgent& agents, std::initializer_list<UINT> opening = {}) {
    lumora::DialogModel frame(0, "frame");
    ASSERT_TRUE(frame.Create());
    for (uint32_t i = 0; i < agents.GetCountTotal(); ++i) {
      const CAgentRecord& record = agents[i];
      SCOPED_TRACE(record.keyPath.str());
      ASSERT_NE(record.vectors, nullptr);
      ASSERT_NE(record.vectors->propPageInit, nullptr);
      HWND page = 0;
      record.vectors->propPageInit(frame.hwnd(), record.rootKey, &page);
      ASSERT_NE(page, 0u);
      ShowWindow(page, SW_SHOW);
      if (record.vectors->propPageActivate != nullptr) record.vectors->propPageActivate();
      SweepUnmarked(page, &unmarked_);
      for (UINT id : opening) {
        SendMessage(page, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                    static_cast<LPARAM>(GetDlgItem(page, static_cast<INT>(id))));
      }
      record.vectors->propPageDestroy();
    }
  }

  std::vector<std::string> unmarked_;
};

TEST_F(TextsTest, EveryModuleShowsOnlyTextsOfItsStringTable) {
  ASSERT_STREQ(GetLanguage(), tiv_cmn::testing::kMarkedLanguage);
  struct Module {
    const char* name;
    std::function<void(TextsTest&)> show;
  };
  const Module kModules[] = {
      // The common library's boxes: an agent whose library is missing.
      {"TIV_CMN",
       [](TextsTest& t) {
         Register("Missing", "TIV_NOSUCHAGENT.so", 90);
         CAgent agents;
         agents.Load(nullptr, TIVClientDefault);
         SetRegValue((std::string(kAgentsKey) + "\\Missing").c_str(), "Enable", 0u);
         // The converter question, as the file agent asks it.
         lumora::ScopedModalDriver sweeper([&t](lumora::DialogModel& d) {
           SweepUnmarked(d.hwnd(), &t.unmarked_);
           d.EndDialog(IDOK);
         });
         CCustomExtDlg(tiv_cmn::CommonString(tiv_cmn::kMsgNewLibrary), {"TIV_PDF.so"}).DoModal();
       }},
      {"TIV_FILE",
       [](TextsTest& t) {
         Register("File", "TIV_FILE.so", 1);
         CAgent agents;
         agents.Load(1, nullptr, TIVClientDefault);
         // File Types, and from it New Type.
         lumora::ScopedModalDriver driver([&t](lumora::DialogModel& d) {
           SweepUnmarked(d.hwnd(), &t.unmarked_);
           if (d.template_id() == file_agent::COptionsDlg::kDialog) {
             EXPECT_TRUE(d.Click(file_agent::COptionsDlg::kNewType));
           }
           d.EndDialog(IDCANCEL);
         });
         t.SweepAgentPages(agents, {file_agent::CPropPage::kFileTypes});
       }},
      {"TIV_MHMAIL",
       [](TextsTest& t) {
         Register("MHEudora", "TIV_MHMAIL.so", 3);
         {
           CAgent agents;
           agents.Load(3, nullptr, TIVClientDefault);
           t.SweepAgentPages(agents);
         }
         ShowMailMessage(&t.unmarked_);
       }},
      {"TIV_MAPI",
       [](TextsTest& t) {
         Register("MAPI", "TIV_MAPI.so", 2);
         CAgent agents;
         agents.Load(2, nullptr, TIVClientDefault);
         t.SweepAgentPages(agents);
         // Showing a found message without an Exchange service: its box.
         std::vector<unsigned char> none(8, 0);
         agents[0].vectors->RunObject(reinterpret_cast<OBJECT_HANDLE*>(none.data()));
       }},
      {"TIV_BRINDO", [](TextsTest& t) { ShowIndexer(&t.unmarked_); }},
      {"Dispatcher", [](TextsTest& t) { ShowDispatcherPages(&t.unmarked_); }},
  };
  for (const Module& m : kModules) {
    SCOPED_TRACE(m.name);
    unmarked_.clear();
    m.show(*this);
    for (const std::string& text : unmarked_) ADD_FAILURE() << "not from a string table: " << text;
  }
}

}  // namespace
