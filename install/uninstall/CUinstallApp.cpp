// The uninstaller; see CUinstallApp.h.
#include "install/uninstall/CUinstallApp.h"

#include <optional>

#include "install/uninstall/manual_removal.h"
#include "install/uninstall/uninstall_texts.h"
#include "platform/clock.h"
#include "platform/fs.h"
#include "platform/message.h"
#include "platform/message_box.h"
#include "platform/process.h"
#include "platform/shared_library.h"
#include "platform/window.h"

namespace {

constexpr WPARAM kEnterKey = 13;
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
  const INT answer =
      MessageBox(0, UninstallString(kIdsConfirmText), UninstallString(kIdsConfirmCaption),
                 MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON1);
  if (answer != IDYES) return;
  if (command_.empty()) {
    MessageBox(0, UninstallString(kIdsUseAddRemove), UninstallString(kIdsRemoveCaption),
               MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  CallUnsetlib();
  if (!StartSetup()) RemoveProductManually();
}
