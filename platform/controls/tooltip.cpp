#include "platform/controls/tooltip.h"

#include <cstring>

#include "platform/windows/message.h"
#include "platform/windows/message_param.h"
#include "platform/windows/window.h"

namespace lumora {

namespace {

bool IsCallback(const char* text) { return text == LPSTR_TEXTCALLBACK; }

}  // namespace

bool ToolTip::AddTool(HWND tool, const char* text) {
  if (tool == 0 || !IsWindow(tool)) return false;
  windows_[tool] = Tool{IsCallback(text), IsCallback(text) || text == nullptr ? "" : text};
  return true;
}

bool ToolTip::AddToolId(UINT id, const char* text) {
  ids_[id] = Tool{IsCallback(text), IsCallback(text) || text == nullptr ? "" : text};
  return true;
}

bool ToolTip::UpdateTipText(HWND tool, const char* text) {
  auto it = windows_.find(tool);
  if (it == windows_.end()) return false;
  it->second = Tool{IsCallback(text), IsCallback(text) || text == nullptr ? "" : text};
  return true;
}

std::string ToolTip::Text(const Tool& tool, UINT id, UINT flags) const {
  if (!tool.callback) return tool.text;
  TOOLTIPTEXT request{};
  request.hdr = NMHDR{0, id, TTN_NEEDTEXT};
  request.uFlags = flags;
  ScopedParam token(&request);
  SendMessage(owner_, WM_NOTIFY, id, token.param());
  if (request.lpszText != nullptr && !IsCallback(request.lpszText)) return request.lpszText;
  return std::string(request.szText, strnlen(request.szText, sizeof request.szText));
}

std::string ToolTip::GetText(HWND tool) const {
  auto it = windows_.find(tool);
  return it == windows_.end() ? std::string() : Text(it->second, tool, TTF_IDISHWND);
}

std::string ToolTip::GetTextById(UINT id) const {
  auto it = ids_.find(id);
  return it == ids_.end() ? std::string() : Text(it->second, id, 0);
}

void ToolTip::RelayEvent(const MSG& msg) {
  if (msg.message < WM_MOUSEFIRST || msg.message > WM_MOUSELAST) return;
  current_ = windows_.count(msg.hwnd) != 0 ? msg.hwnd : 0;
}

}  // namespace lumora
