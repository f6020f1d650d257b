// The dispatcher's string table: the texts of its pages and messages by
// their resource number. Texts may hold HTML markup; they are Windows-1252.
#pragma once

#include "platform/controls/string_table.h"
#include "platform/mfc/CString.h"

// The string table. The library has no start of its own: the first look-up
// after a change of the common library's language (GetLanguage) attaches
// that language's library "Dispatcher<code>.so" (language_library.h).
lumora::StringTable& DispatcherStrings();
// The text of string `id` (the language library's first); empty for an
// unknown id.
CString LoadDispatcherString(unsigned id);

inline constexpr unsigned kStrNoTitle = 212;
inline constexpr unsigned kStrProcessingError = 300;
inline constexpr unsigned kStrPreferencesError = 301;
inline constexpr unsigned kStrStatusCode = 302;
inline constexpr unsigned kStrUnknownError = 310;
inline constexpr unsigned kStrBadRequest = 314;
inline constexpr unsigned kStrBadService = 315;
inline constexpr unsigned kStrBadPageType = 317;
inline constexpr unsigned kStrAgentDisabled = 318;
inline constexpr unsigned kStrCannotLaunch = 319;
inline constexpr unsigned kStrObjectNotFound = 320;
inline constexpr unsigned kStrNoTempCopy = 321;
inline constexpr unsigned kStrRunnableSaved = 322;  // %1 the copy's path
inline constexpr unsigned kStrWordCount = 410;
inline constexpr unsigned kStrIgnored = 411;
inline constexpr unsigned kStrConnected = 452;
inline constexpr unsigned kStrNotConnected = 453;
inline constexpr unsigned kStrFirstTip = 500;
inline constexpr unsigned kTipCount = 18;
// The preference pages: the caption of their boxes; each page's title, then
// its labels, the first ones in the order the page once made them and the
// rest after them (the Connection page's at kStrProxyLabels).
inline constexpr unsigned kStrPagesCaption = 600;
inline constexpr unsigned kStrProxyPage = 610;
inline constexpr unsigned kStrSearchPage = 620;
// A web space without an engine: the page's message, then its link to the
// same search on this computer (%1 the link's address).
inline constexpr unsigned kStrNoEngine = 640;
inline constexpr unsigned kStrProxyLabels = 650;
