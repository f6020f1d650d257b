// The indexer program's string table: every text its windows, menus and
// message boxes show. The program attaches its language library
// "TIV_BRINDO<code>.so" (language_library.h) as it starts and frees it as
// it ends.
#pragma once

#include <string>

#include "platform/controls/string_table.h"

namespace brindo {

inline constexpr unsigned kStrAboutItem = 101;  // "&About %s", the program's name
inline constexpr unsigned kStrBlank = 103;
inline constexpr unsigned kStrSearching = 119;
inline constexpr unsigned kStrAdvanced = 122;
inline constexpr unsigned kStrStopIndexing = 123;
inline constexpr unsigned kStrLastIndex = 134;
inline constexpr unsigned kStrOutOfMemory = 140;
inline constexpr unsigned kStrAbout = 148;             // %s the product's name
inline constexpr unsigned kStrBuild = 149;             // %d the build
inline constexpr unsigned kStrVersion = 153;           // %1!s! the version
inline constexpr unsigned kStrDispatcherFailed = 169;  // followed by the error code
inline constexpr unsigned kStrExitQuestion = 59149;
inline constexpr unsigned kStrPurging = 59154;       // the progress title while purging
inline constexpr unsigned kStrCompacting = 59155;    // the progress title while compacting
inline constexpr unsigned kStrLowDisk = 59157;       // printf: free MB, tenths, drive, program, ...
inline constexpr unsigned kStrLowDiskTitle = 59159;  // %1!s! the product's name
inline constexpr unsigned kStrIndexing = 59160;
inline constexpr unsigned kStrFeedback = 59164;
inline constexpr unsigned kStrFatalFormat = 59165;  // %1!s! the fault, %2!s! the program
// Texts of windows and menus, each group numbered from its first.
inline constexpr unsigned kStrAppName = 2000;
inline constexpr unsigned kStrProductName = 2001;
inline constexpr unsigned kStrTipPrefix = 2002;
inline constexpr unsigned kStrOk = 2003;
inline constexpr unsigned kStrCancel = 2004;
inline constexpr unsigned kStrClose = 2005;
inline constexpr unsigned kStrBrowse = 2006;
inline constexpr unsigned kStrOptions = 2007;
inline constexpr unsigned kStrDocuments = 2008;
inline constexpr unsigned kStrSchedule = 2009;
inline constexpr unsigned kStrTrayMenu = 2010;          // its title, then its 8 items
inline constexpr unsigned kStrSlowest = 2020;           // "Slowest", "Fastest"
inline constexpr unsigned kStrFirstIndex = 2030;        // title, text, 2 buttons, countdown
inline constexpr unsigned kStrIndexTime = 2040;         // title, text, 3 buttons, 2 countdowns
inline constexpr unsigned kStrStopNote = 2050;          // title, 2 texts, 2 buttons
inline constexpr unsigned kStrNewIndex = 2060;          // title, text, 2 buttons
inline constexpr unsigned kStrRebuildNote = 2070;       // title, text
inline constexpr unsigned kStrCompleted = 2080;         // title
inline constexpr unsigned kStrDebug = 2090;             // title, 3 switches, 2 buttons
inline constexpr unsigned kStrScheduleLabels = 2100;    // 14 labels
inline constexpr unsigned kStrKinds = 2120;             // 6 kinds, Never to Monthly
inline constexpr unsigned kStrDays = 2130;              // Sun to Sat
inline constexpr unsigned kStrNotifyShow = 2140;        // show a note, play a sound
inline constexpr unsigned kStrManagementLabels = 2150;  // Index Management: 12 labels
// The tray's update offer.
inline constexpr unsigned kStrUpdateNone = 2170;
inline constexpr unsigned kStrUpdateWaiting = 2171;     // %1!s! its version, %2!s! the kit folder
inline constexpr unsigned kStrUpdateDamaged = 2172;     // %1!s! the kit folder
inline constexpr unsigned kStrUpdateNotStarted = 2173;  // %1!s! the error, naming the program

lumora::StringTable& IndexerStrings();
// Text `id`: the language library's when it has one, else the built-in one.
inline const char* IndexerString(unsigned id) { return IndexerStrings().Text(id); }

// A string of the table where a text is passed: it reads as the string in
// force when it is used (as a printf format, StringTable::Format).
struct IndexerText {
  unsigned id;
  operator const char*() const { return IndexerStrings().Format(id); }  // NOLINT: a text
};

// Attaches the library of the common library's language (GetLanguage);
// FreeIndexerLanguage frees it.
void LoadIndexerLanguage();
void FreeIndexerLanguage();

}  // namespace brindo
