// The tooltip model's texts and current tool, and accelerator tables.
#include "platform/controls/tooltip.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/windows/accelerator.h"
#include "platform/windows/message.h"
#include "platform/windows/message_param.h"
#include "platform/windows/window.h"

namespace {

// An owner that answers text requests: id 7 in szText, a window tool
// through lpszText; it records what it was asked.
struct Owner {
  Owner() {
    hwnd = lumora::CreateWindowWithHandler(
        "Owner", "owner", 0, 0, 0, [this](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
          if (m == WM_NOTIFY) {
            auto* t = static_cast<TOOLTIPTEXT*>(lumora::ParamToPointer(lp));
            if (t != nullptr && t->hdr.code == TTN_NEEDTEXT) {
              asked.push_back(t->hdr.idFrom);
              flags.push_back(t->uFlags);
              if (t->uFlags & TTF_IDISHWND) {
                t->lpszText = "by window";
              } else if (t->hdr.idFrom == 7) {
                strcpy(t->szText, "seven");
              }
            }
            return 0;
          }
          return DefWindowProc(w, m, wp, lp);
        });
  }
  ~Owner() { DestroyWindow(hwnd); }
  HWND hwnd = 0;
  std::vector<UINT> asked;
  std::vector<UINT> flags;
};

TEST(ToolTipTest, ToolsGiveTheirTextOrAskTheOwner) {
  Owner owner;
  HWND fixed = CreateWindowEx(0, "Button", "", WS_CHILD, 0, 0, 5, 5, owner.hwnd, 1);
  HWND asking = CreateWindowEx(0, "Button", "", WS_CHILD, 0, 0, 5, 5, owner.hwnd, 2);
  lumora::ToolTip tip(owner.hwnd);
  EXPECT_TRUE(tip.AddTool(fixed, "Fixed"));
  EXPECT_TRUE(tip.AddTool(asking, LPSTR_TEXTCALLBACK));
  EXPECT_FALSE(tip.AddTool(0, "none"));
  tip.AddToolId(7, LPSTR_TEXTCALLBACK);
  tip.AddToolId(8, LPSTR_TEXTCALLBACK);  // the owner leaves it unanswered
  EXPECT_EQ("Fixed", tip.GetText(fixed));
  EXPECT_EQ("by window", tip.GetText(asking));
  EXPECT_EQ("seven", tip.GetTextById(7));
  EXPECT_EQ("", tip.GetTextById(8));
  EXPECT_EQ("", tip.GetTextById(9));  // no such tool: the owner is not asked
  EXPECT_EQ((std::vector<UINT>{asking, 7, 8}), owner.asked);
  EXPECT_EQ((std::vector<UINT>{TTF_IDISHWND, 0, 0}), owner.flags);

  EXPECT_TRUE(tip.UpdateTipText(fixed, "Changed"));
  EXPECT_EQ("Changed", tip.GetText(fixed));
  EXPECT_FALSE(tip.UpdateTipText(owner.hwnd, "not a tool"));

  // The mouse over a tool makes it current; over anything else, none.
  tip.RelayEvent(MSG{fixed, WM_MOUSEMOVE, 0, 0, 0, {}});
  EXPECT_EQ(fixed, tip.current_tool());
  tip.RelayEvent(MSG{owner.hwnd, WM_KEYDOWN, 0x41, 0, 0, {}});  // not a mouse message
  EXPECT_EQ(fixed, tip.current_tool());
  tip.RelayEvent(MSG{owner.hwnd, WM_MOUSEMOVE, 0, 0, 0, {}});
  EXPECT_EQ(0u, tip.current_tool());
}

TEST(AcceleratorTest, MatchingKeysBecomeCommandsFromAnAccelerator) {
  std::vector<WPARAM> commands;
  HWND target = lumora::CreateWindowWithHandler(
      "Target", "target", 0, 0, 0, [&](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
        if (m == WM_COMMAND) commands.push_back(wp);
        return DefWindowProc(w, m, wp, lp);
      });
  const lumora::AcceleratorTable table({{FVIRTKEY, 0x79, 32812},
                                        {FVIRTKEY | FALT, 'X', 100},
                                        {FVIRTKEY | FCONTROL, 'C', 101},
                                        {0, 'q', 102}});
  const struct {
    const char* what;
    UINT message;
    WPARAM key;
    WORD command;
  } kCases[] = {
      {"F10", WM_KEYDOWN, 0x79, 32812},
      {"F10 with Alt", WM_SYSKEYDOWN, 0x79, 0},
      {"Alt+X", WM_SYSKEYDOWN, 'X', 100},
      {"X alone", WM_KEYDOWN, 'X', 0},
      {"Ctrl+C: no Ctrl is held", WM_KEYDOWN, 'C', 0},
      {"the character q", WM_CHAR, 'q', 102},
      {"q as a key", WM_KEYDOWN, 'q', 0},
      {"F10 as a character", WM_CHAR, 0x79, 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    commands.clear();
    const MSG msg{target, c.message, c.key, 0, 0, {}};
    EXPECT_EQ(c.command != 0 ? 1 : 0, TranslateAccelerator(target, table, &msg));
    if (c.command != 0) {
      EXPECT_EQ(std::vector<WPARAM>{MAKEWPARAM(c.command, 1)}, commands);
    } else {
      EXPECT_TRUE(commands.empty());
    }
  }
  DestroyWindow(target);
}

}  // namespace
