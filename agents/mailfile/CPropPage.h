// The mail agents' settings pages, modeless child dialogs that the options
// sheet places in its agents tab. The plain page (dialog 129) is always
// valid; each mail program's page (CMailPropPage) asks for the mail
// directory (1000) and the program's folder (1003), Eudora's also whether
// attachments are indexed (1007), and checks them.
//
// Browse (1001, 1004) has no folder picker on this platform yet: the two
// fields are typed in.
#pragma once

#include <string>

#include "agents/mailfile/mail_program.h"
#include "agents/mailfile/mail_settings.h"
#include "agents/mailfile/mail_texts.h"
#include "common/context_help.h"

namespace mailfile {

// F1 or a right click over a field shows the pop-up help of the common
// library's help file for it, from the program's help ids.
class CPropPage : public CContextHelpDialog {
 public:
  static constexpr UINT kPlainDialog = 129;

  explicit CPropPage(const MailSettings& settings, UINT dialog = kPlainDialog);

  // 1 when the values are to be taken, 0 when the page stays (invalid).
  virtual int validate(int save);
  virtual void activate() {}

  const MailSettings& settings() const { return settings_; }

 protected:
  // Enter and Escape inside the embedded page close nothing.
  void OnOK() override {}
  void OnCancel() override {}
  // The plain page has no field with help.
  const DWORD* GetHelpIDs() override { return kNoHelp; }

  MailSettings settings_;

 private:
  static constexpr DWORD kNoHelp[] = {0, 0};
};

class CMailPropPage : public CPropPage {
 public:
  static constexpr UINT kMailDirectory = 1000;
  static constexpr UINT kBrowseMail = 1001;
  static constexpr UINT kMailLabel = 1002;
  static constexpr UINT kProgramFolder = 1003;
  static constexpr UINT kBrowseProgram = 1004;
  static constexpr UINT kProgramLabel = 1005;
  static constexpr UINT kAttachments = 1007;

  CMailPropPage(MailProgram program, const MailSettings& settings);

  // Reads the fields (and Eudora's box) into settings(); with save, 1.
  // Otherwise checks the folders; a problem is told in a box with Retry
  // (0) and Cancel (1, the values are taken as they are).
  int validate(int save) override;
  // The mail directory field takes the keyboard focus.
  void activate() override;
  // Which problem the folders have: 0 none; 1 program folder missing, or
  // 2 no program file in it; plus 4 when the mail directory is missing.
  // An empty program folder is none: setup finds the mail store, not the
  // program, and the mail is read without it.
  int State() const;

 protected:
  BOOL OnInitDialog() override;
  // Browse (1001, 1004): the folder picker with the program's title; a
  // chosen folder replaces the field beside the button.
  BOOL OnCommand(WPARAM wparam, LPARAM lparam) override;
  // Program folder, mail directory and (Eudora) attachment box.
  const DWORD* GetHelpIDs() override { return help_ids_; }

 private:
  void ReadFields();

  const MailProgram program_;
  DWORD help_ids_[8] = {};  // pairs, ended by a pair of zeros
};

}  // namespace mailfile
