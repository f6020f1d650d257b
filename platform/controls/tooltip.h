// ToolTip: the tooltip control as a model. Nothing is shown: the model
// keeps the tools, follows the mouse messages relayed to it, and gives the
// text it would show for a tool.
//
// A tool is a window (TTF_IDISHWND) or an id on the owner window. A tool
// registered with LPSTR_TEXTCALLBACK has no text of its own: each time its
// text is wanted the owner is sent WM_NOTIFY with TTN_NEEDTEXT and a
// TOOLTIPTEXT record (hdr.idFrom: the tool's id, or its window with
// TTF_IDISHWND in uFlags). The owner answers in szText (at most 79
// characters and a NUL) or points lpszText at a text of its own.
// REQUIRES: used on the owner window's thread.
#pragma once

#include <map>
#include <string>

#include "platform/controls/controls.h"
#include "platform/export.h"
#include "platform/win_types.h"
#include "platform/windows/window_messages.h"

constexpr UINT TTN_NEEDTEXT = static_cast<UINT>(-520);
constexpr UINT TTF_IDISHWND = 0x0001;
inline const char* const LPSTR_TEXTCALLBACK = reinterpret_cast<const char*>(-1);

struct TOOLTIPTEXT {
  NMHDR hdr;
  const char* lpszText;
  char szText[80];
  UINT uFlags;
};

constexpr UINT WM_MOUSEMOVE = 0x0200;
constexpr UINT WM_MOUSEFIRST = 0x0200;
constexpr UINT WM_MOUSELAST = 0x020D;

namespace lumora {

class PLATFORM_EXPORT ToolTip {
 public:
  explicit ToolTip(HWND owner) : owner_(owner) {}
  ToolTip(const ToolTip&) = delete;
  ToolTip& operator=(const ToolTip&) = delete;

  HWND owner() const { return owner_; }
  // A tool by window; false for no window. LPSTR_TEXTCALLBACK asks the owner.
  bool AddTool(HWND tool, const char* text);
  // A tool by id on the owner.
  bool AddToolId(UINT id, const char* text);
  // A new text for a tool by window; false when there is no such tool.
  bool UpdateTipText(HWND tool, const char* text);

  // The text shown for a tool; empty when it is no tool or has no text.
  std::string GetText(HWND tool) const;
  std::string GetTextById(UINT id) const;

  // Every message of the owner's thread passes here first: a mouse message
  // over a tool window makes that tool the current one; any other mouse
  // message ends it.
  void RelayEvent(const MSG& msg);
  HWND current_tool() const { return current_; }

 private:
  struct Tool {
    bool callback = false;
    std::string text;
  };
  std::string Text(const Tool& tool, UINT id, UINT flags) const;

  HWND owner_;
  std::map<HWND, Tool> windows_;
  std::map<UINT, Tool> ids_;
  HWND current_ = 0;
};

}  // namespace lumora
