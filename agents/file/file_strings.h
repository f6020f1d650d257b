// The file agent's string table: its display name and the texts of its
// settings page and File Types dialog, by their string numbers. initAgent
// attaches the language library "TIV_FILE<code>.so" (language_library.h)
// and the last terminateAgent frees it.
#pragma once

#include "platform/controls/string_table.h"

namespace file_agent {

inline constexpr unsigned kStrNothingSelected = 3;
inline constexpr unsigned kStrRemoveQuestion = 15;
inline constexpr unsigned kStrExtensionLabel = 16;
inline constexpr unsigned kStrAlreadySpecified = 17;
inline constexpr unsigned kStrNoExtension = 18;
inline constexpr unsigned kStrWildcards = 19;
inline constexpr unsigned kStrChangesNotSaved = 28;
inline constexpr unsigned kStrNotStarted = 29;
inline constexpr unsigned kStrTreeIncorrect = 30;
inline constexpr unsigned kStrNotSupported = 33;
inline constexpr unsigned kStrRootInaccessible = 24;  // %1 the root's folder
inline constexpr unsigned kStrNote = 39;
inline constexpr unsigned kStrRemoveCaption = 40;
inline constexpr unsigned kStrDisplayName = 50;
// The settings page's texts the numbered strings leave out.
inline constexpr unsigned kStrPageIntro = 100;
inline constexpr unsigned kStrFileTypesButton = 101;
inline constexpr unsigned kStrFileTypesHint = 102;
// The File Types dialog's labels and its New Type dialog's, in the order
// they are made.
inline constexpr unsigned kStrFileTypes = 110;
// The two dialogs' titles and the File Types list's instruction.
inline constexpr unsigned kStrFileTypesTitle = 121;
inline constexpr unsigned kStrFileTypesInstruction = 122;
inline constexpr unsigned kStrNewTypeTitle = 123;

lumora::StringTable& Strings();
// Text `id`: the language library's when it has one, else the built-in one.
inline const char* FileString(unsigned id) { return Strings().Text(id); }

}  // namespace file_agent
