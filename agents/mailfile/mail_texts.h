// The mail-file agent's string table: the texts it shows (display names,
// page messages and captions, folder picker titles, the note on a message
// that is gone) by their string numbers, and what differs between the four
// mail programs beside the mailbox layer (mail_programs.h): program files,
// page dialog, messages and help ids.
#pragma once

#include "agents/mailfile/mail_program.h"
#include "platform/controls/string_table.h"

namespace mailfile {

// The string table. The first initAgent attaches the language library
// "TIV_MHMAIL<code>.so" (language_library.h); the last terminateAgent frees
// it.
lumora::StringTable& MailStrings();
// The text of string `id` (the language library's first); "" for a number
// the table does not hold.
const char* MailString(int id);

// "The mail message could not be found. ..."
inline constexpr int kMessageGoneString = 62;
// The header keys "\nSubject:", "\nDate:", "\nTo:", "\nFrom:", "\nCc:",
// in that order from this number.
inline constexpr int kSubjectKeyString = 1;
// The settings pages' texts.
inline constexpr int kOkString = 300;
inline constexpr int kCancelString = 301;
inline constexpr int kMailFolderLabelString = 302;
inline constexpr int kBrowseString = 303;
inline constexpr int kProgramFolderLabelString = 304;
inline constexpr int kAttachmentsString = 305;
// "View Email", then its labels: To, From, CC, Date, Subject, Location and
// its Done button, in that order.
inline constexpr int kViewEmailString = 306;

struct MailProgramTexts {
  int display_name;              // string
  const char* program_files[2];  // the accepted program files; null: none
  int page_dialog;
  // Page messages by state: program folder missing (1), program file
  // missing (2), mail folder missing (4), both folders missing (5), mail
  // folder and program file missing (6).
  int missing_program_folder, missing_program_file, missing_mail_folder, missing_both,
      missing_mail_and_file;
  int caption;
  int picker_mail, picker_program;
  // Help ids of the program folder field, the mail folder field and the
  // attachment box (0: none).
  int help_program, help_mail, help_attach;
};

const MailProgramTexts& ProgramTexts(MailProgram program);

}  // namespace mailfile
