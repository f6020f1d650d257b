// Tests of the bar's language menu, which follows the services' languages and the current one.

#include "hub/bar/CLangInfo.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

namespace {

using L = ASrchSrvLanguage;

// code|display|selected|flags: entries as number:code:text
std::string Describe(const LanguageMenu& m) {
  std::string out = m.code.str() + "|" + m.display.str() + "|" + std::to_string(m.selected) + "|";
  if (m.unavailable) out += "unavailable";
  if (m.default_grayed) out += "default grayed";
  out += ":";
  for (const CLangInfo& e : m.entries) {
    out +=
        " " + std::to_string(e.m_nLanguage) + ":" + e.m_strCode.str() + ":" + e.m_strDisplay.str();
  }
  return out;
}

TEST(CLangInfoTest, TheMenuFollowsTheServicesLanguagesAndCurrentLanguage) {
  L::DefaultLanguage(L::English);
  const struct {
    const char* what;
    std::initializer_list<L::LANGUAGES> offered;
    L::LANGUAGES current;
    const char* expected;
  } kCases[] = {
      {"default offered",
       {L::All, L::English, L::French},
       L::Default,
       "ZZ|English*|0|: 0:ZZ:Default ( English ) 1:XX:All 6:en:English 9:fr:French"},
      {"default not offered",
       {L::French},
       L::Default,
       "ZZ|Default|0|default grayed: 0:ZZ:Default ( English ) 9:fr:French"},
      {"a current language offered",
       {L::All, L::English, L::French},
       L::French,
       "fr|French|3|: 0:ZZ:Default ( English ) 1:XX:All 6:en:English 9:fr:French"},
      {"a current language not offered", {L::French}, L::German, "||-1|unavailable:"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    ASearchService service("Service", 1005);
    for (L::LANGUAGES lang : c.offered) service.Languages().Set(lang);
    service.Languages().SetCurrentRaw(c.current);
    EXPECT_EQ(c.expected, Describe(BuildLanguageMenu(service)));
  }
}

}  // namespace
