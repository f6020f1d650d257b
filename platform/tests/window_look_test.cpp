// What windows keep for their look (icons, font, button image, drop-down
// width), pending paints, context-help mode, the cursor and keyword help.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/controls/controls.h"
#include "platform/controls/help.h"
#include "platform/windows/context_help.h"
#include "platform/windows/cursor.h"
#include "platform/windows/gdi.h"
#include "platform/windows/message.h"
#include "platform/windows/message_param.h"
#include "platform/windows/paint.h"
#include "platform/windows/window.h"
#include "platform/windows/window_look.h"

namespace {

void Pump() {
  MSG msg;
  while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
}

TEST(WindowLookTest, DefWindowProcKeepsIconsFontImageAndDropDownWidth) {
  const HWND w = CreateWindowEx(0, "ComboBox", "", 0, 0, 0, 120, 20, 0, 0);
  ASSERT_NE(0u, w);
  struct Case {
    UINT set, get;
    WPARAM which;
    LPARAM value;
    LRESULT previous, read;
  };
  const Case cases[] = {
      {WM_SETICON, WM_GETICON, ICON_BIG, 127, 0, 127},
      {WM_SETICON, WM_GETICON, ICON_BIG, 128, 127, 128},
      {WM_SETICON, WM_GETICON, ICON_SMALL, 5, 0, 5},
      {BM_SETIMAGE, BM_GETIMAGE, IMAGE_ICON, 195, 0, 195},
      {BM_SETIMAGE, BM_GETIMAGE, IMAGE_BITMAP, 9, 0, 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(c.previous, SendMessage(w, c.set, c.which, c.value));
    EXPECT_EQ(c.read, SendMessage(w, c.get, c.which, 0));
  }
  // The other slot of each pair is untouched.
  EXPECT_EQ(5, SendMessage(w, WM_GETICON, ICON_SMALL, 0));

  EXPECT_EQ(0, SendMessage(w, WM_GETFONT, 0, 0));
  lumora::LOGFONT description;
  description.lfHeight = 14;
  description.lfItalic = 1;
  {
    lumora::Font font;
    ASSERT_TRUE(font.Create(description));
    SendMessage(w, WM_SETFONT, font.handle(), 1);
    lumora::LOGFONT got;
    ASSERT_TRUE(lumora::GetFontDescription(
        static_cast<lumora::HFONT>(SendMessage(w, WM_GETFONT, 0, 0)), &got));
    EXPECT_EQ(14, got.lfHeight);
    EXPECT_EQ(1, got.lfItalic);
    EXPECT_EQ(lumora::FW_NORMAL, got.lfWeight);
  }
  // The owner deleted it: the handle names nothing any more.
  EXPECT_FALSE(lumora::GetFontDescription(
      static_cast<lumora::HFONT>(SendMessage(w, WM_GETFONT, 0, 0)), nullptr));

  // The drop-down is the combo's width until set; negative widths are 0.
  EXPECT_EQ(120, SendMessage(w, CB_GETDROPPEDWIDTH, 0, 0));
  EXPECT_EQ(300, SendMessage(w, CB_SETDROPPEDWIDTH, 300, 0));
  EXPECT_EQ(300, SendMessage(w, CB_GETDROPPEDWIDTH, 0, 0));
  DestroyWindow(w);
}

TEST(WindowLookTest, InvalidatedWindowGetsOnePaintAndKeepsItsRecords) {
  int paints = 0;
  const HWND w = lumora::CreateWindowWithHandler(
      "Painter", "", 0, 0, 0, [&](HWND hwnd, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
        if (m != WM_PAINT) return DefWindowProc(hwnd, m, wp, lp);
        ++paints;
        PAINTSTRUCT ps{};
        lumora::DeviceContext* dc = BeginPaint(hwnd, &ps);
        dc->PatBlt(0, 0, 4, 4, WHITENESS);
        EndPaint(hwnd, &ps);
        return 0;
      });
  EXPECT_TRUE(lumora::LastPaint(w).empty());
  EXPECT_TRUE(InvalidateRect(w, nullptr, TRUE));
  EXPECT_TRUE(InvalidateRect(w, nullptr, TRUE));
  EXPECT_TRUE(lumora::PaintPending(w));
  Pump();
  EXPECT_EQ(1, paints);
  EXPECT_FALSE(lumora::PaintPending(w));
  ASSERT_EQ(1u, lumora::LastPaint(w).size());
  EXPECT_EQ("PatBlt", lumora::LastPaint(w)[0].op);
  // UpdateWindow paints at once, and only what waits.
  InvalidateRect(w, nullptr, FALSE);
  EXPECT_TRUE(UpdateWindow(w));
  EXPECT_EQ(2, paints);
  EXPECT_TRUE(UpdateWindow(w));
  Pump();
  EXPECT_EQ(2, paints);
  // A window that does not paint is validated all the same.
  const HWND plain = CreateWindowEx(0, "Plain", "", 0, 0, 0, 5, 5, 0, 0);
  InvalidateRect(plain, nullptr, FALSE);
  Pump();
  EXPECT_FALSE(lumora::PaintPending(plain));
  EXPECT_FALSE(InvalidateRect(0, nullptr, FALSE));
  DestroyWindow(plain);
  DestroyWindow(w);
}

TEST(WindowLookTest, ContextHelpModeTurnsTheNextClickIntoHelpForTheControl) {
  std::vector<INT> asked;
  const HWND dialog = lumora::CreateWindowWithHandler(
      "Dialog", "", 0, 0, 0, [&](HWND hwnd, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
        if (m == WM_HELP) {
          asked.push_back(static_cast<HELPINFO*>(lumora::ParamToPointer(lp))->iCtrlId);
          return TRUE;
        }
        return DefWindowProc(hwnd, m, wp, lp);
      });
  const HWND control = CreateWindowEx(0, "Button", "", WS_CHILD, 0, 0, 5, 5, dialog, 1012);
  const HWND stranger = CreateWindowEx(0, "Button", "", 0, 0, 0, 5, 5, 0, 7);
  EXPECT_FALSE(lumora::ClickForHelp(control));
  SendMessage(dialog, WM_SYSCOMMAND, SC_CONTEXTHELP, 0);
  EXPECT_EQ(dialog, lumora::ContextHelpWindow());
  EXPECT_FALSE(lumora::ClickForHelp(stranger));
  EXPECT_TRUE(lumora::ClickForHelp(control));
  EXPECT_EQ(std::vector<INT>{1012}, asked);
  // One click only.
  EXPECT_EQ(0u, lumora::ContextHelpWindow());
  EXPECT_FALSE(lumora::ClickForHelp(control));
  // The mode ends with its window.
  SendMessage(dialog, WM_SYSCOMMAND, SC_CONTEXTHELP, 0);
  DestroyWindow(stranger);
  DestroyWindow(dialog);
  EXPECT_EQ(0u, lumora::ContextHelpWindow());
  lumora::EndContextHelp();
}

TEST(WindowLookTest, WaitCursorsNestAndPutBackTheCursorTheyFound) {
  ASSERT_EQ(IDC_ARROW, GetCursor());
  {
    lumora::WaitCursor outer;
    EXPECT_EQ(IDC_WAIT, GetCursor());
    {
      lumora::WaitCursor inner;
      EXPECT_EQ(IDC_WAIT, GetCursor());
    }
    EXPECT_EQ(IDC_WAIT, GetCursor());
  }
  EXPECT_EQ(IDC_ARROW, GetCursor());
}

TEST(WindowLookTest, KeywordHelpCarriesTheKeyword) {
  std::vector<lumora::HelpRequest> got;
  lumora::SetHelpRecorder([&](const lumora::HelpRequest& r) { got.push_back(r); });
  EXPECT_TRUE(WinHelp(0, "/x/help.hlp", HELP_KEY, std::string("Offline")));
  EXPECT_FALSE(WinHelp(0, "", HELP_KEY, std::string("Offline")));
  lumora::SetHelpRecorder(nullptr);
  ASSERT_EQ(1u, got.size());
  EXPECT_EQ(HELP_KEY, got[0].command);
  EXPECT_EQ("Offline", got[0].keyword);
}

}  // namespace
