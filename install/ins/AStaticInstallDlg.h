// AStaticInstallDlg (dialog 132, "Confirm Installation", made hidden): the
// update installer's one pass. It reads the install environment, takes the
// installed and the kit's versions from the push engine, and either
// installs at once (WM_APP+13) or shows the question (WM_APP+12).
//
// Install mode ("-install") never asks and never offers the notes. Normal
// mode asks only when the install-method flag is set and the engine does
// not allow the kit without asking; a kit whose version equals the stored
// AvailableVersion, both without their last part, was declined before and
// ends with 0 unasked. Nothing is drawn: a question that nobody answers
// counts as "Don't Install Now" (Cancel would stop the start-up).
#pragma once

#include <functional>
#include <string>

#include "install/ins/ins_texts.h"
#include "platform/controls/dialog.h"
#include "platform/controls/menu.h"
#include "startup/startup/install_env.h"

inline constexpr UINT kIdcInstalledVersion = 1001;
inline constexpr UINT kIdcNewVersion = 1002;
inline constexpr UINT kIdcDontInstall = 1000;
inline constexpr UINT kIdcUpdateNotes = 1003;
inline constexpr UINT kWmShowQuestion = WM_APP + 12;
inline constexpr UINT kWmInstallNow = WM_APP + 13;
inline constexpr WPARAM kShowQuestionCheck = 0xC000C;
inline constexpr WPARAM kInstallNowCheck = 0xC000D;
inline constexpr size_t kAvailableVersionMax = 50;

class AStaticInstallDlg : public lumora::DialogModel {
 public:
  explicit AStaticInstallDlg(bool install_mode);

  // Runs the dialog modally; the program's exit code.
  INT Run();

  // Opens a file in its application; false when that cannot start.
  std::function<bool(const std::string& path)> open_file;

  const std::string& kit_version() const { return kit_; }
  lumora::Menu& system_menu() { return system_menu_; }

 protected:
  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wparam, LPARAM lparam) override;
  void OnCancel() override { EndDialog(kInsFailed); }
  LRESULT WindowProc(UINT message, WPARAM wparam, LPARAM lparam) override;

 private:
  void Install(bool from_message);
  void OpenNotes();
  void StoreAvailableVersion();
  std::string NotesPath() const;

  bool install_mode_;
  INSTALL_ENV env_;
  std::string installed_, kit_;
  lumora::Menu system_menu_;
};
