// The update installer's dialog; see AStaticInstallDlg.h.
#include "install/ins/AStaticInstallDlg.h"

#include <cstring>
#include <fstream>
#include <iterator>

#include "install/ins/AUpgradeCompleteDlg.h"
#include "install/ins/CAboutDlg.h"
#include "platform/coding.h"
#include "platform/controls/message_box.h"
#include "platform/files/fs.h"
#include "platform/kit/kit.h"
#include "platform/kit/kit_install.h"
#include "platform/kit/push_engine.h"
#include "platform/settings/registry.h"
#include "platform/shell/shell_open.h"
#include "platform/windows/message.h"

namespace {

constexpr char kUnknown[] = "unknown";
constexpr UINT kIdDontInstallUnanswered = 0x7FFF;  // the question's default

// The version text of the engine's block for a notes file, "unknown" when
// there is none.
std::string VersionOf(const std::string& notes) {
  const unsigned char* block = pushGetIPVN(notes.c_str());
  if (block == nullptr) return kUnknown;
  uint32_t size = 0;
  lumora::Decoder head(reinterpret_cast<const char*>(block),
                       reinterpret_cast<const char*>(block) + 4);
  if (!head.GetFixed32(&size) || size <= 6) return kUnknown;
  const char* text = reinterpret_cast<const char*>(block) + 6;
  return std::string(text, strnlen(text, size - 6));
}

// The most of the notes shown in a message box; the rest is cut.
constexpr size_t kMaxNotesShown = 32 * 1024;

// The text of the notes file, at most kMaxNotesShown bytes; false when it
// cannot be read.
bool ReadNotes(const std::string& path, std::string* text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  text->assign(kMaxNotesShown, '\0');
  in.read(text->data(), static_cast<std::streamsize>(text->size()));
  if (in.bad()) return false;
  text->resize(static_cast<size_t>(in.gcount()));
  return true;
}

std::string PushKey() { return std::string(kProductRootKey) + "\\Push"; }

}  // namespace

AStaticInstallDlg::AStaticInstallDlg(bool install_mode)
    : lumora::DialogModel(132, "Confirm Installation"),
      open_file(lumora::ShellOpen),
      install_mode_(install_mode) {
  AddControl(kIdcInstalledVersion, "Static");
  AddControl(kIdcNewVersion, "Static");
  AddControl(0xFFFF, "Static",
             "A new major version of Trovix is available.  Do you want to install it now?");
  AddControl(IDOK, "Button", "Install Now");
  AddControl(kIdcDontInstall, "Button", "Don't Install Now");
  AddControl(kIdcUpdateNotes, "Button", "Update Notes");
  AddControl(IDCANCEL, "Button", "Cancel");
  SetDefaultAnswer(kIdDontInstallUnanswered);
}

INT AStaticInstallDlg::Run() {
  INT result = DoModal();
  if (result == static_cast<INT>(kIdDontInstallUnanswered)) {
    StoreAvailableVersion();
    result = kInsNothingInstalled;
  }
  return result;
}

std::string AStaticInstallDlg::NotesPath() const {
  return std::string(env_.program) + "/" + lumora::kKitManifestName;
}

void AStaticInstallDlg::StoreAvailableVersion() {
  HKEY key = nullptr;
  if (RegCreateKey(HKEY_LOCAL_MACHINE, PushKey().c_str(), &key) != ERROR_SUCCESS) return;
  RegSetValueEx(key, "AvailableVersion", 0, REG_SZ, reinterpret_cast<const BYTE*>(kit_.c_str()),
                static_cast<DWORD>(kit_.size() + 1));
  RegCloseKey(key);
}

BOOL AStaticInstallDlg::OnInitDialog() {
  ShowWindow(hwnd(), SW_HIDE);
  ShowControl(IDCANCEL, false);
  system_menu_.AppendMenu(MF_SEPARATOR, 0, nullptr);
  system_menu_.AppendMenu(MF_STRING, kIdmAboutBox, InsString(1));

  const int code = ReadInstallEnv(&env_);
  if (code != kInstallEnvOk) {
    MessageBox(hwnd(), InsFormat(InsString(4), std::to_string(code)).c_str(), InsString(3),
               MB_OK | MB_ICONSTOP | MB_TOPMOST | MB_TASKMODAL);
    EndDialog(kInsNoEnvironment);
    return TRUE;
  }
  const std::string kit_notes = std::string(env_.kit) + "/" + lumora::kKitManifestName;
  installed_ = VersionOf(NotesPath());
  kit_ = VersionOf(kit_notes);

  const bool ask = !install_mode_ && (env_.flags & kFlagInstallMethod) != 0 &&
                   pushApiCheckIPVN(NotesPath().c_str(), kit_notes.c_str(), env_.flags) != 1;
  if (!ask) {
    PostMessage(hwnd(), kWmInstallNow, kInstallNowCheck, kInstallNowCheck);
    return TRUE;
  }
  std::string offered;
  if (ReadMachineString(PushKey().c_str(), "AvailableVersion", kAvailableVersionMax, &offered) &&
      lumora::VersionWithoutLastPart(offered) == lumora::VersionWithoutLastPart(kit_)) {
    EndDialog(kInsNothingInstalled);  // declined before
    return TRUE;
  }
  SetDlgItemText(kIdcInstalledVersion, InsFormat(InsString(7), installed_));
  SetDlgItemText(kIdcNewVersion, InsFormat(InsString(6), kit_));
  PostMessage(hwnd(), kWmShowQuestion, kShowQuestionCheck, kShowQuestionCheck);
  return TRUE;
}

LRESULT AStaticInstallDlg::WindowProc(UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == kWmShowQuestion && wparam == kShowQuestionCheck &&
      static_cast<WPARAM>(lparam) == kShowQuestionCheck) {
    ShowWindow(hwnd(), SW_SHOW);
    return 0;
  }
  if (message == kWmInstallNow && wparam == kInstallNowCheck &&
      static_cast<WPARAM>(lparam) == kInstallNowCheck) {
    ShowWindow(hwnd(), SW_HIDE);
    Install(true);
    return 0;
  }
  if (message == WM_SYSCOMMAND && (wparam & 0xFFF0) >= kIdmAboutBox && (wparam & 0xFFF0) <= 31) {
    CAboutDlg().DoModal(hwnd());
    return 0;
  }
  return lumora::DialogModel::WindowProc(message, wparam, lparam);
}

BOOL AStaticInstallDlg::OnCommand(WPARAM wparam, LPARAM lparam) {
  switch (LOWORD(wparam)) {
    case IDOK:
      EnableControl(IDOK, false);
      EnableControl(IDCANCEL, false);
      EnableControl(kIdcUpdateNotes, false);
      StoreAvailableVersion();
      Install(false);
      return TRUE;
    case kIdcDontInstall:
      StoreAvailableVersion();
      EndDialog(kInsNothingInstalled);
      return TRUE;
    case kIdcUpdateNotes:
      OpenNotes();
      return TRUE;
  }
  return lumora::DialogModel::OnCommand(wparam, lparam);
}

void AStaticInstallDlg::OpenNotes() {
  const std::string path = NotesPath();
  if (open_file(path)) return;
  // No program here can show a text file; the notes are shown as they are.
  std::string notes;
  if (ReadNotes(path, &notes)) {
    MessageBox(hwnd(), notes.c_str(), "Update Notes", MB_OK | MB_ICONINFORMATION);
    return;
  }
  MessageBox(hwnd(), InsFormat(InsString(2), path).c_str(), InsString(3),
             MB_OK | MB_ICONEXCLAMATION);
}

void AStaticInstallDlg::Install(bool from_message) {
  const int code = pushApiStaticInstall();
  if (code != 0) {
    const std::string text = InsFormat(InsString(9), pushGetLastFile());
    MessageBox(hwnd(), text.c_str(), InsString(3), MB_OK | MB_ICONSTOP | MB_TOPMOST | MB_TASKMODAL);
    pushTrace(&env_, (text + installed_).c_str(), code);
    EndDialog(kInsFailed);
    return;
  }
  const bool offer =
      from_message && !install_mode_ && lumora::StatPath(NotesPath()) == lumora::PathKind::kFile;
  AUpgradeCompleteDlg done(InsFormat(InsString(5), kit_), offer);
  done.DoModal(hwnd());
  if (done.notes_wanted()) OpenNotes();
  EndDialog(kInsInstalled);
}
