// The launcher's dialog; see CRunDlg.h.
#include "startup/run/CRunDlg.h"

#include <cstdlib>
#include <memory>
#include <utility>

#include "applib/ATempFileNamer.h"
#include "applib/request_file_codec.h"
#include "common/CAgent.h"
#include "common/TIVLog.h"
#include "common/common_library.h"
#include "common/object_string.h"
#include "common/reg_helpers.h"
#include "platform/controls/message_box.h"
#include "platform/controls/string_ids.h"
#include "platform/kernel/process.h"
#include "platform/kernel/sync.h"
#include "platform/kernel/unique_handle.h"
#include "platform/windows/message.h"
#include "platform/windows/window.h"

namespace {

constexpr DWORD kMutexWaitMs = 2000;

bool AfterPort(const std::string& s, size_t pos) {
  size_t digits = 0;
  while (pos + digits < s.size() && s[pos + digits] >= '0' && s[pos + digits] <= '9') ++digits;
  return digits >= 1 && digits <= 5 && s.compare(pos + digits, 2, "/?") == 0;
}

}  // namespace

namespace {

constexpr lumora::StringResource kStrings[] = {
    {2, "Lumora Trovix - Run"},
    {3,
     "This application cannot be started by you.  It can only be started by other parts of "
     "this product."},
    {4, "The agent type was invalid.\n  Re-index and  restart the GUI."},
    {5,
     "Lumora Trovix is creating the requested HTML page.\n\nIt will be displayed in your "
     "browser when completed."},
    {6, "Lumora Trovix is in the process of displaying the selected result.\n\nPlease wait..."},
};
static_assert(lumora::RepeatedId(kStrings) == lumora::kNoRepeatedId, "two texts share an id");

}  // namespace

lumora::StringTable& RunStrings() {
  static lumora::StringTable table(kStrings);
  return table;
}

CString RunString(unsigned id) { return CString(RunStrings().Text(id)); }

bool LinksToLocalServer(const CString& text) {
  const std::string& s = text.str();
  for (const char* host : {"http://127.0.0.1:", "http://localhost:"}) {
    std::string prefix = host;
    if (s.compare(0, prefix.size(), prefix) == 0 && AfterPort(s, prefix.size())) return true;
  }
  return false;
}

CRunDlg::CRunDlg(std::string argument)
    : lumora::DialogModel(102, RunString(2).str()), argument_(std::move(argument)) {
  AddControl(kRunStatusControl, "Static", "");
  SetDefaultAnswer(std::nullopt);
}

BOOL CRunDlg::OnInitDialog() {
  PostMessage(hwnd(), kRunWork, kRunWorkParam, kRunWorkParam);
  return TRUE;
}

LRESULT CRunDlg::WindowProc(UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == kRunWork) {
    if (wparam != kRunWorkParam || static_cast<WPARAM>(lparam) != kRunWorkParam) return 0;
    Work();
    EndDialog(IDOK);
    return 0;
  }
  if (message == kRunStop) {
    if (wparam != kRunStopParam || static_cast<WPARAM>(lparam) != kRunStopParam) return 0;
    std::_Exit(0);
  }
  return lumora::DialogModel::WindowProc(message, wparam, lparam);
}

void CRunDlg::Work() {
  if (argument_.find('.') == std::string::npos) {
    OpenObject(CString(argument_));
    return;
  }
  DoRequestFile();
}

void CRunDlg::DoRequestFile() {
  // Only the product's own request files, which the dispatcher writes in
  // its "other" folder, are carried out: a file from a mail or a download
  // that the desktop hands us must not open documents or pages.
  RequestFile request;
  if (!ReadRequestFile(argument_, ATempFileNamer::DefaultFolder().str(), &request)) {
    TIVLog(0, __FILE__, __LINE__, "Request file not read or not the product's own: %s",
           argument_.c_str());
    return;
  }
  if (request.type == 2) {
    OpenObject(request.text);
    return;
  }
  if (request.type != 0 && request.type != 1) return;
  if (!LinksToLocalServer(request.text)) {
    TIVLog(0, __FILE__, __LINE__, "Request dropped: not a link to the local server");
    return;
  }
  HWND bar = FindWindow(nullptr, kBarWindowTitle);
  if (bar) {
    SendToBar(bar, request.type, request.text);
    return;
  }
  std::string error;
  if (!lumora::Process::Start({"xdg-open", request.text.str()}, "", &error))
    TIVLog(0, __FILE__, __LINE__, "xdg-open not started: %s", error.c_str());
}

void CRunDlg::SendToBar(HWND bar, uint32_t type, const CString& text) {
  // Opened by name for each request and closed after it: the name is looked
  // up in the per-user runtime folder as it is now, and no handle outlives
  // the request it serves.
  lumora::UniqueHandle mutex(CreateMutex(nullptr, FALSE, kRunMutexName));
  if (!mutex) mutex.reset(OpenMutex(MUTEX_ALL_ACCESS, FALSE, kRunMutexName));
  const DWORD wait = mutex ? WaitForSingleObject(mutex.get(), kMutexWaitMs) : WAIT_FAILED;
  if (wait != WAIT_OBJECT_0 && wait != WAIT_ABANDONED) {
    TIVLog(0, __FILE__, __LINE__, "Run mutex not taken: request dropped");
    return;
  }
  SetRegValue(kZentabarKey, "TIVRunRequest", text);
  if (type == 1)
    ShowWindow(hwnd(), SW_HIDE);
  else
    SetDlgItemText(kRunStatusControl, RunString(5).str());
  SendMessage(bar, kBarRunRequest, type, 0);
  ReleaseMutex(mutex.get());
}

void CRunDlg::OpenObject(const CString& object_string) {
  uint32_t type = 0;
  OBJECT_HANDLE* handle = nullptr;
  std::unique_ptr<OBJECT_HANDLE, void (*)(OBJECT_HANDLE*)> owner(nullptr, FreeObjectHandle);
  int loaded = 0;
  if (ObjectStringToObject(object_string, &type, &handle)) {
    owner.reset(handle);
    try {
      loaded = agents_.Load(type, nullptr, TIVClientDefault);
    } catch (const std::exception& e) {
      TIVLog(0, __FILE__, __LINE__, "Agents not read: %s", e.what());
    }
  }
  uint32_t index = 0;
  if (!loaded || !agents_.GetIndexEnabled(type, &index) || !agents_[index].vectors ||
      !agents_[index].vectors->RunObject) {
    MessageBox(hwnd(), RunString(4), RunString(2), MB_OK);
    return;
  }
  SetDlgItemText(kRunStatusControl, RunString(6).str());
  int32_t rc = agents_[index].vectors->RunObject(handle);
  if (rc == 0) return;
  CString text;
  GetSystemErrorString(rc, &text);
  MessageBox(hwnd(), text, RunString(2), MB_OK);
}
