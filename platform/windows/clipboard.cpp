#include "platform/windows/clipboard.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <mutex>
#include <sstream>

#include "platform/files/paths.h"
#include "platform/windows/message.h"
#include "platform/windows/window.h"

namespace {

std::mutex g_mu;
int g_lock_fd = -1;  // guarded by g_mu; held while this process owns it
HWND g_owner = 0;    // guarded by g_mu

std::string TextPath() { return lumora::RuntimeDir() + "/clipboard.txt"; }

}  // namespace

BOOL OpenClipboard(HWND owner) {
  std::lock_guard<std::mutex> lock(g_mu);
  if (g_lock_fd >= 0) return owner == g_owner ? TRUE : FALSE;
  const std::string path = lumora::RuntimeDir() + "/clipboard.lock";
  const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return FALSE;
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    close(fd);
    return FALSE;
  }
  g_lock_fd = fd;
  g_owner = owner;
  return TRUE;
}

BOOL CloseClipboard() {
  std::lock_guard<std::mutex> lock(g_mu);
  if (g_lock_fd < 0) return FALSE;
  flock(g_lock_fd, LOCK_UN);
  close(g_lock_fd);
  g_lock_fd = -1;
  g_owner = 0;
  return TRUE;
}

BOOL EmptyClipboard() {
  std::lock_guard<std::mutex> lock(g_mu);
  if (g_lock_fd < 0) return FALSE;
  std::remove(TextPath().c_str());
  return TRUE;
}

namespace lumora {

BOOL SetClipboardText(const std::string& utf8) {
  std::lock_guard<std::mutex> lock(g_mu);
  if (g_lock_fd < 0) return FALSE;
  // Written aside and renamed, so a reader never sees half a text.
  const std::string path = TextPath();
  const std::string temp = path + "." + std::to_string(getpid());
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out << utf8;
    if (!out.flush()) return FALSE;
  }
  return std::rename(temp.c_str(), path.c_str()) == 0 ? TRUE : FALSE;
}

std::optional<std::string> GetClipboardText() {
  std::ifstream in(TextPath(), std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

HWND CreateRichEdit(HWND parent, UINT id) {
  return CreateWindowWithHandler("RichEdit20A", "", WS_CHILD, parent, id,
                                 [](HWND hwnd, UINT message, WPARAM w, LPARAM l) {
                                   if (message == kEmCanPaste)
                                     return static_cast<LRESULT>(GetClipboardText() ? 1 : 0);
                                   if (message == kWmPaste) {
                                     if (auto text = GetClipboardText())
                                       SetWindowText(hwnd, text->c_str());
                                     return static_cast<LRESULT>(0);
                                   }
                                   return DefWindowProc(hwnd, message, w, l);
                                 });
}

}  // namespace lumora
