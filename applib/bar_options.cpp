#include "applib/bar_options.h"

#include "applib/ARegEdit.h"
#include "common/reg_helpers.h"

namespace {

uint32_t Get(const char* name) {
  ARegEdit key(CString(kProductRoot) + "\\Zentabar", HKEY_LOCAL_MACHINE, 1);
  key[name](0u);
  return key[name];
}

uint32_t Set(const char* name, uint32_t value) {
  ARegEdit key(CString(kProductRoot) + "\\Zentabar", HKEY_LOCAL_MACHINE, 1);
  key[name] = value;
  return key[name];
}

}  // namespace

const char* const DateSpec::strDateSpec[kCount] = {"Any time",
                                                   "Since yesterday",
                                                   "In the last 3 days",
                                                   "In the last week",
                                                   "In the last 2 weeks",
                                                   "In the last month",
                                                   "In the last 3 months",
                                                   "In the last 6 months",
                                                   "In the last year",
                                                   "Specify..."};

DateSpec::DATESPECS DateSpec::GetDate() { return static_cast<DATESPECS>(Get(strRegDateSpec)); }

DateSpec::DATESPECS DateSpec::SetDate(DATESPECS choice) {
  return static_cast<DATESPECS>(Set(strRegDateSpec, choice));
}

SearchType::SEARCH SearchType::GetSearchType() {
  return static_cast<SEARCH>(Get(strRegSearchType));
}

SearchType::SEARCH SearchType::SetSearchType(SEARCH type) {
  return static_cast<SEARCH>(Set(strRegSearchType, type));
}
