// Every module's texts through its language library: with "Language" set
// to "DE" and the tests' DE library in the install folder under each
// module's name, a text of the file, mail-file, MAPI and bar agents, the
// indexer and a dispatcher page is the translated one; with "EN", or with a
// file there that is no library, each module shows its built-in text.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "common/agent_contract.h"
#include "common/common_library.h"
#include "common/reg_helpers.h"
#include "common/tests/language_fixture.h"
#include "dispatcher/AProxyPropertyPage.h"
#include "dispatcher/CDispatcherApp.h"
#include "indexer/brindo_app.h"
#include "indexer/brindo_strings.h"
#include "platform/controls/dialog.h"
#include "platform/controls/property_sheet.h"
#include "platform/kernel/shared_library.h"
#include "platform/testing/test_root.h"

namespace {

using InitAgentProc = int32_t (*)(AGENT_INIT_IN*, AGENT_INIT_OUT*);

// The display name that an agent plug-in hands out when it is initialised
// for the common library's language, as the agent loader does.
std::string AgentDisplayName(const char* plugin, const std::string& key) {
  std::optional<lumora::SharedLibrary> library =
      lumora::SharedLibrary::Open(lumora::testing::BinDir() + "/" + plugin);
  if (!library) return "(no plug-in)";
  auto init = library->Function<InitAgentProc>("initAgent");
  if (init == nullptr) return "(no initAgent)";
  AGENT_INIT_IN in{key.c_str(), nullptr, GetLanguage(),   kAgentInterfaceVersion,
                   1,           nullptr, TIVClientDefault};
  AGENT_INIT_OUT out{};
  if (init(&in, &out) != 0) return "(initAgent failed)";
  const std::string name = out.displayName;
  out.vectors->terminateAgent();
  return name;
}

// What the dispatcher's proxy page shows of the browser's proxy (none set).
std::string ProxyPageState() {
  AProxyPropertyPage page(DispatcherApp().Server().Config());
  std::string text;
  lumora::PropertySheetModel sheet("Options");
  sheet.AddPage(&page);
  lumora::ScopedModalDriver driver([&](lumora::DialogModel& d) {
    text = page.GetDlgItemText(proxy_page::kBrowserState);
    static_cast<lumora::PropertySheetModel&>(d).PressCancel();
  });
  sheet.DoModal();
  return text;
}

struct Module {
  const char* name;  // the language library's base name
  std::function<std::string()> text;
  const char* built_in;
  const char* translated;
};

const Module kModules[] = {
    {"TIV_FILE", [] { return AgentDisplayName("TIV_FILE.so", std::string(kAgentsKey) + "\\File"); },
     "Documents", "Dokumente"},
    {"TIV_MHMAIL",
     [] { return AgentDisplayName("TIV_MHMAIL.so", std::string(kAgentsKey) + "\\MHEudora"); },
     "Eudora Mail", "Eudora-Post"},
    {"TIV_MAPI", [] { return AgentDisplayName("TIV_MAPI.so", std::string(kAgentsKey) + "\\MAPI"); },
     "Outlook 98 Mail/Exchange", "Outlook 98 Post/Exchange"},
    {"TIV_ZBA", [] { return AgentDisplayName("TIV_ZBA.so", std::string(kAgentsKey) + "\\ZB"); },
     "Zenta Bar", "Zenta-Leiste"},
    {"TIV_BRINDO",
     [] {
       brindo::LoadIndexerLanguage();
       const std::string text = brindo::CBrindoApp::FatalText("", true);
       brindo::FreeIndexerLanguage();
       return text;
     },
     "Lumora Trovix Indexer has run out of memory. Close other programs and start it again.",
     "Dem Lumora Trovix Indexer fehlt Speicher."},
    {"Dispatcher", ProxyPageState, "Web browser is currently NOT using a proxy for internet access",
     "Der Webbrowser verwendet derzeit keinen Proxy"},
};

struct Setting {
  const char* name;
  const char* language;
  bool broken;      // the install folder holds files that are no libraries
  bool translated;  // what every module then shows
};

class LanguagesTest : public ::testing::TestWithParam<Setting> {};

TEST_P(LanguagesTest, EachModuleTakesItsTextsFromItsLanguageLibrary) {
  const Setting& s = GetParam();
  SetRegValue(kProductRoot, "BasePath", CString(lumora::testing::TestRoot().c_str()));
  SetRegValue(kProductRoot, "Language", CString(s.language));
  for (const Module& m : kModules) {
    if (s.broken) {
      tiv_cmn::testing::InstallBrokenLanguage(m.name);
    } else {
      tiv_cmn::testing::InstallTestLanguage(m.name);
    }
  }
  ASSERT_STREQ(GetLanguage(), s.language);
  for (const Module& m : kModules) {
    SCOPED_TRACE(m.name);
    EXPECT_EQ(m.text(), s.translated ? m.translated : m.built_in);
  }
}

INSTANTIATE_TEST_SUITE_P(Settings, LanguagesTest,
                         ::testing::Values(Setting{"German", "DE", false, true},
                                           Setting{"English", "EN", false, false},
                                           Setting{"BrokenLibrary", "DE", true, false}),
                         [](const ::testing::TestParamInfo<Setting>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
