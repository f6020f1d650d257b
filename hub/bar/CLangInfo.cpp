// The entries of the bar's language menu; see CLangInfo.h.
#include "hub/bar/CLangInfo.h"

LanguageMenu BuildLanguageMenu(const ASearchService& service) {
  using L = ASrchSrvLanguage;
  LanguageMenu menu;
  const ASrchSrvLanguage& set = service.Languages();
  const L::LANGUAGES current = set.CurrentLanguage();
  if (current != L::Default && !set(current)) {
    menu.unavailable = true;
    return menu;
  }
  const CString default_name = L::Map(L::DefaultLanguage(false)).EnglishName;
  const bool has_default = set(L::Default);
  menu.code = L::Map(current).Code;
  if (current != L::Default) {
    menu.display = L::Map(current).EnglishName;
  } else {
    menu.display = has_default ? default_name + "*" : CString("Default");
  }
  for (int n = 0; n < L::kCount; ++n) {
    const auto language = static_cast<L::LANGUAGES>(n);
    if (n != L::Default && !set(language)) continue;
    const CString display =
        n == L::Default ? "Default ( " + default_name + " )" : L::Map(language).EnglishName;
    menu.entries.emplace_back(L::Map(language).Code, display, n);
    if (menu.selected < 0 && menu.entries.back().m_strCode == menu.code) {
      menu.selected = static_cast<int>(menu.entries.size()) - 1;
    }
  }
  menu.default_grayed = !has_default;
  return menu;
}
