// The MAPI agent's string table, for the agent and for the message form of
// the layer below it (its window, status and error texts), which is part
// of the agent's library. initAgent attaches the language library
// "TIV_MAPI<code>.so" (language_library.h) and the last terminateAgent
// frees it.
#pragma once

#include "platform/controls/string_table.h"

namespace mapi {

inline constexpr unsigned kStrFormFailed = 1030;
inline constexpr unsigned kStrCreateFailed = 1031;  // %s the file
inline constexpr unsigned kStrRunCaption = 1032;
inline constexpr unsigned kStrDisplayCaption = 1033;
inline constexpr unsigned kStrNoMapi = 1034;
inline constexpr unsigned kStrDisplayObjectCaption = 1035;
inline constexpr unsigned kStrConfigureCaption = 1036;
inline constexpr unsigned kStrDisplayName = 1039;
inline constexpr unsigned kStrCannotActivate = 1040;
inline constexpr unsigned kStrCheckObject = 1041;
// Texts of dialogs and boxes the numbered strings leave out.
inline constexpr unsigned kStrOpenFailed = 1100;
inline constexpr unsigned kStrOpenCaption = 1101;
inline constexpr unsigned kStrProgressTitle = 1102;
inline constexpr unsigned kStrProgressText = 1103;
inline constexpr unsigned kStrCancel = 1104;
inline constexpr unsigned kStrOk = 1105;
inline constexpr unsigned kStrPasswordStores = 1106;
inline constexpr unsigned kStrPublicFolders = 1107;
inline constexpr unsigned kStrProfilesLabel = 1108;
inline constexpr unsigned kStrRunnableSaved = 1109;  // %s the file it was saved as
// The message form: its window's labels and buttons, its title when the
// message has no subject, its status and error texts, and the texts of the
// site that hosts it.
inline constexpr unsigned kStrFormFrom = 1110;
inline constexpr unsigned kStrFormTo = 1111;
inline constexpr unsigned kStrFormCc = 1112;
inline constexpr unsigned kStrFormDate = 1113;
inline constexpr unsigned kStrFormSubject = 1114;
inline constexpr unsigned kStrFormAttachments = 1115;
inline constexpr unsigned kStrFormReply = 1116;
inline constexpr unsigned kStrFormForward = 1117;
inline constexpr unsigned kStrFormOpenInMail = 1118;
inline constexpr unsigned kStrFormSend = 1119;
inline constexpr unsigned kStrFormClose = 1120;
inline constexpr unsigned kStrFormNoSubject = 1121;
inline constexpr unsigned kStrFormUnnamedAttachment = 1122;
inline constexpr unsigned kStrFormComponent = 1123;
inline constexpr unsigned kStrFormNotHandedOver = 1124;
inline constexpr unsigned kStrFormNoWindow = 1125;
inline constexpr unsigned kStrFormNoNewMessage = 1126;
inline constexpr unsigned kStrFormNewNotOpened = 1127;
inline constexpr unsigned kStrFormNotSent = 1128;
inline constexpr unsigned kStrSiteCannotSend = 1129;  // %x the error code
inline constexpr unsigned kStrSiteCannotReply = 1130;
inline constexpr unsigned kStrSiteOtherError = 1131;  // %x the error code
inline constexpr unsigned kStrSiteNoRecipient = 1132;

lumora::StringTable& MapiStrings();
// Text `id`: the language library's when it has one, else the built-in one.
inline const char* MapiString(unsigned id) { return MapiStrings().Text(id); }

// A string of the table where a text is passed: it reads as the string in
// force when it is used (as a printf format, StringTable::Format).
struct MapiText {
  unsigned id;
  operator const char*() const { return MapiStrings().Format(id); }  // NOLINT: a text
};

}  // namespace mapi
