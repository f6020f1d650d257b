// The settings pages (see CPropPage.h).
#include "agents/mailfile/CPropPage.h"

#include "platform/controls/folder_picker.h"
#include "platform/controls/message_box.h"
#include "platform/files/fs.h"
#include "platform/windows/window.h"

namespace mailfile {

CPropPage::CPropPage(const MailSettings& settings, UINT dialog)
    : CContextHelpDialog(dialog), settings_(settings) {
  AddControl(IDOK, "Button", MailString(kOkString));
  AddControl(IDCANCEL, "Button", MailString(kCancelString));
}

int CPropPage::validate(int) { return 1; }

CMailPropPage::CMailPropPage(MailProgram program, const MailSettings& settings)
    : CPropPage(settings, static_cast<UINT>(ProgramTexts(program).page_dialog)), program_(program) {
  AddControl(kMailLabel, "Static", MailString(kMailFolderLabelString));
  AddControl(kMailDirectory, "Edit");
  AddControl(kBrowseMail, "Button", MailString(kBrowseString));
  AddControl(kProgramLabel, "Static", MailString(kProgramFolderLabelString));
  AddControl(kProgramFolder, "Edit");
  AddControl(kBrowseProgram, "Button", MailString(kBrowseString));
  if (program_ == MailProgram::kEudora) {
    AddControl(kAttachments, "Button", MailString(kAttachmentsString));
  }
  const MailProgramTexts& texts = ProgramTexts(program_);
  size_t at = 0;
  for (const auto& [control, help] : {std::pair<UINT, int>{kProgramFolder, texts.help_program},
                                      {kMailDirectory, texts.help_mail},
                                      {kAttachments, texts.help_attach}}) {
    if (help == 0) continue;
    help_ids_[at++] = control;
    help_ids_[at++] = static_cast<DWORD>(help);
  }
}

BOOL CMailPropPage::OnInitDialog() {
  ShowControl(IDOK, false);
  ShowControl(IDCANCEL, false);
  SetDlgItemText(kMailDirectory, settings_.mail_path);
  SetDlgItemText(kProgramFolder, settings_.exe_path);
  if (program_ == MailProgram::kEudora) CheckDlgButton(kAttachments, settings_.attach);
  return TRUE;
}

BOOL CMailPropPage::OnCommand(WPARAM wparam, LPARAM lparam) {
  const UINT id = LOWORD(wparam);
  if (id != kBrowseMail && id != kBrowseProgram) return CPropPage::OnCommand(wparam, lparam);
  const MailProgramTexts& texts = ProgramTexts(program_);
  const int title = id == kBrowseMail ? texts.picker_mail : texts.picker_program;
  if (std::optional<std::string> folder = lumora::BrowseForFolder(hwnd(), MailString(title))) {
    SetDlgItemText(id == kBrowseMail ? kMailDirectory : kProgramFolder, *folder);
  }
  return TRUE;
}

void CMailPropPage::ReadFields() {
  settings_.mail_path = GetDlgItemText(kMailDirectory);
  settings_.exe_path = GetDlgItemText(kProgramFolder);
  if (program_ == MailProgram::kEudora) settings_.attach = IsDlgButtonChecked(kAttachments);
}

int CMailPropPage::State() const {
  const MailProgramTexts& texts = ProgramTexts(program_);
  int state = 0;
  if (settings_.exe_path.empty()) {
    // No program folder given: the mail is read without the program.
  } else if (lumora::StatPath(settings_.exe_path) != lumora::PathKind::kDirectory) {
    state = 1;
  } else {
    bool found = false;
    for (const char* file : texts.program_files) {
      if (file != nullptr &&
          lumora::StatPath(settings_.exe_path + "/" + file) == lumora::PathKind::kFile) {
        found = true;
      }
    }
    if (!found) state = 2;
  }
  if (lumora::StatPath(settings_.mail_path) != lumora::PathKind::kDirectory) state += 4;
  return state;
}

int CMailPropPage::validate(int save) {
  ReadFields();
  if (save != 0) return 1;
  const int state = State();
  if (state == 0) return 1;
  const MailProgramTexts& texts = ProgramTexts(program_);
  int message = 0;
  switch (state) {
    case 1:
      message = texts.missing_program_folder;
      break;
    case 2:
      message = texts.missing_program_file;
      break;
    case 4:
      message = texts.missing_mail_folder;
      break;
    case 5:
      message = texts.missing_both;
      break;
    default:
      message = texts.missing_mail_and_file;
      break;
  }
  const INT answer = MessageBox(hwnd(), MailString(message), MailString(texts.caption),
                                MB_RETRYCANCEL | MB_ICONQUESTION);
  return answer == IDRETRY ? 0 : 1;
}

void CMailPropPage::activate() { SetFocus(GetDlgItem(kMailDirectory)); }

}  // namespace mailfile
