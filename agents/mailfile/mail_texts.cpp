// The mail-file agent's string table and per-program texts.
#include "agents/mailfile/mail_texts.h"

#include "platform/controls/string_ids.h"

namespace mailfile {

namespace {

constexpr lumora::StringResource kStrings[] = {
    {kSubjectKeyString, "\nSubject:"},
    {kSubjectKeyString + 1, "\nDate:"},
    {kSubjectKeyString + 2, "\nTo:"},
    {kSubjectKeyString + 3, "\nFrom:"},
    {kSubjectKeyString + 4, "\nCc:"},
    {25, "Eudora Mail"},
    {26, "/Attach"},
    {27, "/eudora.ini"},
    {28, "Settings"},
    {29, "AutoReceiveAttachmentsDirectory"},
    {30, "The Eudora mail directory specified does not exist."},
    {31, "The Eudora executable directory specified does not exist."},
    {32, "Select the directory location for the Eudora mailboxes."},
    {33, "Select the directory location for the Eudora program (.exe) file."},
    {34, "The Eudora executable (eudora.exe) is not present in that directory."},
    {35, "Note on Eudora mail."},
    {36, "eudora.exe"},
    {37, "Weudora.exe"},
    {38, "Netscape Mail"},
    {39, "netscape.exe"},
    {40, "explorer.exe"},
    {41, "Outlook Express/Internet Mail"},
    {42, "winpm-32.exe"},
    {43, "Pegasus Mail"},
    {44, "The Internet Mail mail directory specified does not exist."},
    {45, "The Internet Mail executable directory specified does not exist."},
    {46, "Select the directory location for the Internet Mail mailboxes."},
    {47, "Select the directory location for the Internet Mail program file (explorer.exe)."},
    {48, "The Internet Mail executable (explorer.exe) is not present in that directory."},
    {49, "Note on Internet Mail."},
    {50, "The Netscape mail directory specified does not exist."},
    {51, "The Netscape executable directory specified does not exist."},
    {52, "Select the directory location for the Netscape mailboxes."},
    {53, "Select the directory location for the Netscape program file (netscape.exe)."},
    {54, "The Netscape executable (netscape.exe) is not present in that directory."},
    {55, "Note on Netscape Mail."},
    {56, "The Pegasus mail directory specified does not exist."},
    {57, "The Pegasus executable directory specified does not exist."},
    {58, "Select the directory location for the Pegasus mailboxes."},
    {59, "Select the directory location for the Pegasus program file (winpm-32.exe)."},
    {60, "The Pegasus executable (winpm-32.exe) is not present in that directory."},
    {61, "Note on Pegasus Mail."},
    {62,
     "The mail message could not be found.\nEither the message has been deleted or the mailbox "
     "has been compacted.\nPlease reindex your mail and issue the search request again."},
    {63, "Both the Netscape mail and executable directories specified do not exist."},
    {64,
     "The Netscape mail directory specified does not exist.\nAdditionally, the Netscape "
     "executable (netscape.exe)\nis not present in the Netscape executable directory."},
    {65, "Both the Pegasus mail and executable directories specified do not exist."},
    {66,
     "The Pegasus mail directory specified does not exist.\nAdditionally, the Pegasus "
     "executable (winpm-32.exe)\nis not present in the Pegasus executable directory."},
    {67, "Both the Internet mail and executable directories specified do not exist."},
    {68,
     "The Internet mail directory specified does not exist.\nAdditionally, the Internet Mail "
     "executable (explorer.exe)\nis not present in the Internet Mail executable directory."},
    {69, "Both the Eudora mail and executable directories specified do not exist."},
    {70,
     "The Eudora mail directory specified does not exist.\nAdditionally, the Eudora Mail "
     "executable (eudora.exe)\nis not present in the Eudora Mail executable directory."},
    {kOkString, "OK"},
    {kCancelString, "Cancel"},
    {kMailFolderLabelString, "&Mail Directory"},
    {kBrowseString, "Browse..."},
    {kProgramFolderLabelString, "&Application Directory"},
    {kAttachmentsString, "Index Attachments"},
    {kViewEmailString, "View Email"},
    {kViewEmailString + 1, "&To"},
    {kViewEmailString + 2, "&From"},
    {kViewEmailString + 3, "&CC"},
    {kViewEmailString + 4, "D&ate"},
    {kViewEmailString + 5, "&Subject"},
    {kViewEmailString + 6, "&Location"},
    {kViewEmailString + 7, "&Done"},
};
static_assert(lumora::RepeatedId(kStrings) == lumora::kNoRepeatedId, "two texts share an id");

// In MailProgram order. The Netscape kind also serves today's successor of
// its mail program, whose program file is "thunderbird".
const MailProgramTexts kTexts[] = {
    {25, {"eudora.exe", "Weudora.exe"}, 130, 31, 34, 30, 69, 70, 35, 32, 33, 1528, 1529, 1530},
    {41, {"explorer.exe", nullptr}, 134, 45, 48, 44, 67, 68, 49, 46, 47, 203, 204, 0},
    {38, {"netscape.exe", "thunderbird"}, 131, 51, 54, 50, 63, 64, 55, 52, 53, 205, 206, 0},
    {43, {"winpm-32.exe", nullptr}, 135, 57, 60, 56, 65, 66, 61, 58, 59, 207, 208, 0},
};

}  // namespace

lumora::StringTable& MailStrings() {
  static lumora::StringTable table(kStrings);
  return table;
}

const char* MailString(int id) {
  return id < 0 ? "" : MailStrings().Text(static_cast<unsigned>(id));
}

const MailProgramTexts& ProgramTexts(MailProgram program) {
  return kTexts[static_cast<int>(program)];
}

}  // namespace mailfile
