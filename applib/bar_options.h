// Two options of the bar kept as DWORD values under the product root's
// Zentabar key (made when missing): DateSpec, the date restriction chosen
// ("cbDateSpec"), and SearchType, simple or advanced search ("rSearchType").
// A value of another type reads as 0; a missing one is created as 0.
#pragma once

#include "applib/export.h"

class TIVLIB_EXPORT DateSpec {
 public:
  enum DATESPECS {
    AnyTime = 0,
    SinceYesterday,
    Last3Days,
    LastWeek,
    Last2Weeks,
    LastMonth,
    Last3Months,
    Last6Months,
    LastYear,
    Specify,
    kCount
  };
  static const char* const strDateSpec[kCount];
  static constexpr char strRegDateSpec[] = "cbDateSpec";

  // REQUIRES: choice < kCount (not checked, as callers pass the bar's own).
  static const char* GetDateStr(DATESPECS choice) { return strDateSpec[choice]; }
  static DATESPECS GetDate();
  // Writes the choice and returns the value read back.
  static DATESPECS SetDate(DATESPECS choice);
};

class TIVLIB_EXPORT SearchType {
 public:
  enum SEARCH { Simple = 0, Advanced = 1 };
  static constexpr char strRegSearchType[] = "rSearchType";

  static SEARCH GetSearchType();
  static SEARCH SetSearchType(SEARCH type);
};
