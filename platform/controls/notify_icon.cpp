// The notification area's records.
#include "platform/controls/notify_icon.h"

#include <cstring>
#include <mutex>

namespace lumora {
namespace {

std::mutex g_mu;
std::vector<NotifyIcon>* g_icons = new std::vector<NotifyIcon>;  // guarded by g_mu

}  // namespace

std::vector<NotifyIcon> NotifyIcons() {
  std::lock_guard<std::mutex> l(g_mu);
  return *g_icons;
}

}  // namespace lumora

BOOL Shell_NotifyIcon(DWORD message, const NOTIFYICONDATA* data) {
  if (data == nullptr) return FALSE;
  std::lock_guard<std::mutex> l(lumora::g_mu);
  auto& icons = *lumora::g_icons;
  auto it = icons.begin();
  while (it != icons.end() && !(it->owner == data->hWnd && it->id == data->uID)) ++it;
  if (message == NIM_DELETE) {
    if (it == icons.end()) return FALSE;
    icons.erase(it);
    return TRUE;
  }
  if ((message == NIM_ADD) != (it == icons.end())) return FALSE;
  if (message != NIM_ADD && message != NIM_MODIFY) return FALSE;
  if (it == icons.end()) {
    icons.push_back(lumora::NotifyIcon{data->hWnd, data->uID, 0, 0, {}});
    it = icons.end() - 1;
  }
  if (data->uFlags & NIF_MESSAGE) it->callback_message = data->uCallbackMessage;
  if (data->uFlags & NIF_ICON) it->icon = data->hIcon;
  if (data->uFlags & NIF_TIP) it->tip.assign(data->szTip, strnlen(data->szTip, sizeof data->szTip));
  return TRUE;
}
