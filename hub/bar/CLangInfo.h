// CLangInfo: one entry of the bar's language menu: the language code sent
// with a search, the text the menu shows, and the language's number in the
// language table (ASrchSrvLanguage::LANGUAGES).
//
// CLangInfo::BuildMenu works out the whole menu of a search service: the
// entries (number 0, the default, always first; then every language the
// service offers), the code and display text of its current language and
// the entry that carries the radio mark. The bar puts the entries into its
// menu as items 2024 + position.
#pragma once

#include <vector>

#include "applib/ASearchService.h"
#include "platform/mfc/CObject.h"
#include "platform/mfc/CString.h"

class CLangInfo : public CObject {
 public:
  CLangInfo() = default;
  CLangInfo(const CString& code, const CString& display, int language)
      : m_strCode(code), m_strDisplay(display), m_nLanguage(language) {}
  CLangInfo(const CLangInfo&) = default;
  CLangInfo& operator=(const CLangInfo&) = default;

  CString m_strCode;
  CString m_strDisplay;
  int m_nLanguage = 0;
};

struct LanguageMenu {
  // The service lacks its current (non-default) language: the bar shows
  // the plain grayed "&Languages" item, no entries, no code, no text.
  bool unavailable = false;
  std::vector<CLangInfo> entries;
  int selected = -1;  // the entry whose code is `code`
  CString code;       // sent with a search; empty: none
  CString display;    // the language display beside the query
  // The entry of number 0 is grayed when the service lacks the default
  // language.
  bool default_grayed = false;
};

// The command ids of the entries and the grayed item's.
inline constexpr UINT kFirstLanguageCommand = 2024;
inline constexpr UINT kLastLanguageCommand = 3023;

LanguageMenu BuildLanguageMenu(const ASearchService& service);
