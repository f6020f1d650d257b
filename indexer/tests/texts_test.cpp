// Every text a module shows comes from its string table: with the language
// "MK" and the tests' library that marks every string id ("«id»") in the
// install folder under each module's name, each window a module makes, and
// each message box it shows, holds no words but marked ones. The sweep goes
// over every window and control, leaving out only what holds data by kind:
// edit fields (a user's values), tree and list views (folders, files).
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "common/CAgent.h"
#include "common/agent_contract.h"
#include "common/common_library.h"
#include "common/reg_helpers.h"
#include "common/tests/language_fixture.h"
#include "platform/dialog.h"
#include "platform/message_box.h"
#include "platform/testing/test_root.h"
#include "platform/window.h"

namespace {

namespace fs = std::filesystem;
using tiv_cmn::testing::HasUnmarkedWords;

// Window kinds whose texts are data, not the module's words.
bool HoldsData(const std::string& class_name) {
  return class_name == "Edit" || class_name == "SysTreeView32" || class_name == "SysListView32";
}

// Every text of `window` and its descendants, shown or kept hidden for
// later, with words of no string table, each as "class id: text".
void Sweep(HWND window, std::vector<std::string>* unmarked) {
  const std::optional<lumora::WindowInfo> info = lumora::DescribeWindow(window);
  if (!info) return;
  if (!HoldsData(info->class_name)) {
    std::vector<std::string> texts = info->items;
    texts.push_back(info->text);
    for (const std::string& text : texts) {
      if (HasUnmarkedWords(text)) {
        unmarked->push_back(info->class_name + " " + std::to_string(info->id) + ": " + text);
      }
    }
  }
  for (HWND child : lumora::ListWindows(window)) Sweep(child, unmarked);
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
    for (const char* module : {"TIV_CMN", "TIV_FILE", "TIV_MHMAIL", "TIV_MAPI"}) {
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

  // Opens the settings page of each loaded agent of `agents` in a frame and
  // sweeps it.
  void SweepAgentPages(CAgent& agents) {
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
      Sweep(page, &unmarked_);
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
       [](TextsTest&) {
         Register("Missing", "TIV_NOSUCHAGENT.so", 90);
         CAgent agents;
         agents.Load(nullptr, TIVClientDefault);
         SetRegValue((std::string(kAgentsKey) + "\\Missing").c_str(), "Enable", 0u);
       }},
      {"TIV_FILE",
       [](TextsTest& t) {
         Register("File", "TIV_FILE.so", 1);
         CAgent agents;
         agents.Load(1, nullptr, TIVClientDefault);
         t.SweepAgentPages(agents);
       }},
      {"TIV_MHMAIL",
       [](TextsTest& t) {
         Register("MHEudora", "TIV_MHMAIL.so", 3);
         CAgent agents;
         agents.Load(3, nullptr, TIVClientDefault);
         t.SweepAgentPages(agents);
       }},
      {"TIV_MAPI",
       [](TextsTest& t) {
         Register("MAPI", "TIV_MAPI.so", 2);
         CAgent agents;
         agents.Load(2, nullptr, TIVClientDefault);
         t.SweepAgentPages(agents);
       }},
  };
  for (const Module& m : kModules) {
    SCOPED_TRACE(m.name);
    unmarked_.clear();
    m.show(*this);
    EXPECT_EQ(unmarked_, std::vector<std::string>());
  }
}

}  // namespace
