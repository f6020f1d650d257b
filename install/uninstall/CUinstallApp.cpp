// The uninstaller; see CUinstallApp.h.
#include "install/uninstall/CUinstallApp.h"

#include <algorithm>
#include <optional>

#include "install/uninstall/manual_removal.h"
#include "install/uninstall/uninstall_texts.h"
#include "platform/controls/message_box.h"
#include "platform/files/fs.h"
#include "platform/kernel/clock.h"
#include "platform/kernel/process.h"
#include "platform/kernel/shared_library.h"
#include "platform/kit/made_folders.h"
#include "platform/windows/message.h"
#include "platform/windows/window.h"
#include "startup/startup/install_env.h"

namespace {

constexpr WPARAM kEnterKey = 13;
constexpr size_t kLanguageMax = 64;
using AttachProc = int (*)(void* table, const char* module, const char* language);
constexpr LPARAM kEnterKeyData = 0x081C0001;

// The top-level window titled `title` that process `pid` made, or 0.
HWND WindowOfProcess(const char* title, DWORD pid) {
  for (HWND w = FindWindowEx(0, 0, nullptr, title); w != 0;
       w = FindWindowEx(0, w, nullptr, title)) {
    DWORD owner = 0;
    GetWindowThreadProcessId(w, &owner);
    if (owner == pid) return w;
  }
  return 0;
}

// The folders the product made that are left after its clean-up (they
// hold the person's files): those noted as made and its data folder
// `base`, each without those inside another, in order.
std::vector<std::string> KeptFolders(const std::string& base) {
  std::vector<std::string> kept;
  std::vector<std::string> made = lumora::MadeFolders();
  if (!base.empty()) made.push_back(base);
  for (const std::string& folder : made) {
    if (lumora::StatPath(folder) == lumora::PathKind::kDirectory) kept.push_back(folder);
  }
  std::sort(kept.begin(), kept.end());
  std::vector<std::string> outermost;
  for (const std::string& folder : kept) {
    if (outermost.empty() ||
        folder.compare(0, outermost.back().size() + 1, outermost.back() + "/") != 0) {
      outermost.push_back(folder);
    }
  }
  return outermost;
}

std::string RemovalReport(bool by_setup, const std::vector<std::string>& kept) {
  std::string line = by_setup
                         ? "Lumora Trovix removed its index and data files; its setup "
                           "program removes the rest"
                         : "Lumora Trovix removed its programs, settings, index and data files";
  if (kept.empty()) return line + ".";
  line += "; kept what holds your files:";
  for (size_t i = 0; i < kept.size(); ++i) line += (i == 0 ? " " : ", ") + kept[i];
  return line + ".";
}

}  // namespace

void CUinstallApp::CallUnsetlib() const {
  std::string path = unsetlib_path;
  if (path.empty()) path = lumora::FolderOf(lumora::ModuleFileName(nullptr)) + "/libUnsetlib.so";
  std::optional<lumora::SharedLibrary> library = lumora::SharedLibrary::Open(path);
  if (!library) return;
  if (auto function = library->Function<void (*)()>("DoManualUninstall")) function();
}

bool CUinstallApp::StartSetup() const {
  const std::string& program = command_[0];
  if (program.empty() || program[0] != '/' ||
      lumora::StatPath(program) != lumora::PathKind::kFile) {
    return false;
  }
  std::optional<lumora::Process> setup = lumora::Process::Start(command_);
  if (!setup) return false;
  const char* title = UninstallString(kIdsConfirmCaption);
  for (int look = 0; look < looks; ++look) {
    lumora::GetClock()->SleepMs(look_ms);
    if (HWND box = WindowOfProcess(title, static_cast<DWORD>(setup->pid()))) {
      PostMessage(box, WM_KEYDOWN, kEnterKey, kEnterKeyData);
      break;
    }
  }
  return true;  // the setup goes on by itself
}

void CUinstallApp::InitInstance() {
  // The language: ROOT "Language", "EN" when it cannot be read.
  std::string language;
  if (!ReadMachineString(kProductRootKey, "Language", kLanguageMax, &language)) language = "EN";
  std::optional<lumora::SharedLibrary> common;
  if (language != "EN") {
    std::string path = common_path;
    if (path.empty()) path = lumora::FolderOf(lumora::ModuleFileName(nullptr)) + "/libTIV_CMN.so";
    common = lumora::SharedLibrary::Open(path);
    auto attach = common ? common->Function<AttachProc>("AttachLanguageLibrary") : nullptr;
    if (attach != nullptr) attach(UninstallStrings().handle(), "TIV_UINSTALL", language.c_str());
  }
  ShowAndRemove();
  UninstallStrings().Detach();
}

void CUinstallApp::ShowAndRemove() {
  const INT answer =
      MessageBox(0, UninstallString(kIdsConfirmText), UninstallString(kIdsConfirmCaption),
                 MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON1);
  if (answer != IDYES) return;
  if (command_.empty()) {
    MessageBox(0, UninstallString(kIdsUseAddRemove), UninstallString(kIdsRemoveCaption),
               MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  // Read before the clean-up takes the settings and the manual removal the
  // record of made folders.
  std::string base;
  if (!ReadMachineString(kProductRootKey, "BasePath", kInstallPathMax, &base)) base.clear();
  CallUnsetlib();
  const std::vector<std::string> kept = KeptFolders(base);
  const bool by_setup = StartSetup();
  if (!by_setup) RemoveProductManually();
  report_ = RemovalReport(by_setup, kept);
}
