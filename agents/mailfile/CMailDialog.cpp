// "View Email" (see CMailDialog.h).
#include "agents/mailfile/CMailDialog.h"

#include <algorithm>

#include "agents/mailfile/mail_texts.h"
#include "platform/windows/message.h"
#include "platform/windows/window.h"

namespace mailfile {

namespace {

// The template's layout in pixels: the window, then each control.
constexpr LONG kWidth = 520;
constexpr LONG kHeight = 420;
// Where a centred window goes: the screen of this headless platform.
constexpr LONG kScreenWidth = 1024;
constexpr LONG kScreenHeight = 768;

struct Layout {
  UINT id;
  const char* class_name;
  int text;  // string number; 0: none
  RECT rect;
};

constexpr Layout kLayout[] = {
    {0, "Static", kViewEmailString + 1, {10, 12, 70, 32}},
    {CMailDialog::kTo, "Edit", 0, {80, 10, 500, 32}},
    {0, "Static", kViewEmailString + 2, {10, 42, 70, 62}},
    {CMailDialog::kFrom, "Edit", 0, {80, 40, 500, 62}},
    {0, "Static", kViewEmailString + 3, {10, 72, 70, 92}},
    {CMailDialog::kCc, "Edit", 0, {80, 70, 500, 92}},
    {0, "Static", kViewEmailString + 4, {10, 102, 70, 122}},
    {CMailDialog::kDate, "Edit", 0, {80, 100, 500, 122}},
    {0, "Static", kViewEmailString + 5, {10, 132, 70, 152}},
    {CMailDialog::kSubject, "Edit", 0, {80, 130, 500, 152}},
    {0, "Static", kViewEmailString + 6, {10, 162, 70, 182}},
    {CMailDialog::kLocation, "Edit", 0, {80, 160, 500, 182}},
    {CMailDialog::kBody, "Edit", 0, {10, 192, 500, 370}},
    {CMailDialog::kDone, "Button", kViewEmailString + 7, {420, 380, 500, 405}},
};

constexpr DWORD kReadOnly = 0x0800;   // ES_READONLY
constexpr DWORD kMultiLine = 0x0004;  // ES_MULTILINE
constexpr DWORD kVScroll = 0x200000;  // WS_VSCROLL
constexpr WPARAM kSizeMinimized = 1;  // SIZE_MINIMIZED

}  // namespace

CMailDialog::CMailDialog(Texts texts, std::function<bool()> hand_over)
    : DialogModel(kDialog, MailString(kViewEmailString)),
      texts_(std::move(texts)),
      hand_over_(std::move(hand_over)) {
  // Labels get ids of their own (-1 in the template) so they can be placed.
  UINT label = 2000;
  for (const Layout& l : kLayout) {
    DWORD style = 0;
    if (l.id == kBody)
      style = kReadOnly | kMultiLine | kVScroll;
    else if (l.id != kDone && l.id != 0)
      style = kReadOnly;
    AddControl(l.id != 0 ? l.id : label++, l.class_name, l.text != 0 ? MailString(l.text) : "",
               style);
  }
}

BOOL CMailDialog::OnInitDialog() {
  MoveWindow(hwnd(), (kScreenWidth - kWidth) / 2, (kScreenHeight - kHeight) / 2, kWidth, kHeight,
             TRUE);
  UINT label = 2000;
  for (const Layout& l : kLayout) {
    const UINT id = l.id != 0 ? l.id : label++;
    MoveWindow(GetDlgItem(id), l.rect.left, l.rect.top, l.rect.right - l.rect.left,
               l.rect.bottom - l.rect.top, TRUE);
  }
  last_ = SIZE{kWidth, kHeight};
  min_track_ = last_;
  sized_ = true;
  SetDlgItemText(kTo, texts_.to);
  SetDlgItemText(kFrom, texts_.from);
  SetDlgItemText(kSubject, texts_.subject);
  SetDlgItemText(kCc, texts_.cc);
  SetDlgItemText(kLocation, texts_.location);
  SetDlgItemText(kDate, texts_.date);
  SetDlgItemText(kBody, texts_.body);
  if (hand_over_) PostMessage(hwnd(), kShowToPerson, 0, 0);
  return FALSE;
}

LRESULT CMailDialog::WindowProc(UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == kShowToPerson) {
    if (!ended()) {
      reached_ = lumora::view::ShowOnPageOrHandOver(
          hwnd(),
          [this] {
            ShowWindow(hwnd(), SW_HIDE);
            EndDialog(IDCANCEL);
          },
          hand_over_);
    }
    return 0;
  }
  if (message == WM_SIZE) {
    const LRESULT result = DialogModel::WindowProc(message, wparam, lparam);
    if (wparam != kSizeMinimized) Resized();
    return result;
  }
  if (message == WM_COMMAND && LOWORD(wparam) == kDone) {
    OnCancel();
    return 0;
  }
  return DialogModel::WindowProc(message, wparam, lparam);
}

void CMailDialog::Resized() {
  RECT r;
  if (!GetWindowRect(hwnd(), &r)) return;
  LONG width = r.right - r.left;
  LONG height = r.bottom - r.top;
  if (sized_ && (width < min_track_.cx || height < min_track_.cy)) {
    width = std::max(width, min_track_.cx);
    height = std::max(height, min_track_.cy);
    MoveWindow(hwnd(), r.left, r.top, width, height, TRUE);
  }
  if (sized_) {
    const LONG dx = width - last_.cx;
    const LONG dy = height - last_.cy;
    for (UINT id : {kTo, kFrom, kCc, kDate, kLocation, kSubject}) Move(id, dx, 0, false);
    Move(kBody, dx, dy, false);
    Move(kDone, dx, 0, true);
  }
  last_ = SIZE{width, height};
}

void CMailDialog::Move(UINT id, LONG dx, LONG dy, bool move_right) {
  const HWND control = GetDlgItem(id);
  RECT r;
  if (!GetWindowRect(control, &r)) return;
  if (move_right) {
    MoveWindow(control, r.left + dx, r.top, r.right - r.left, r.bottom - r.top, TRUE);
  } else {
    MoveWindow(control, r.left, r.top, r.right - r.left + dx, r.bottom - r.top + dy, TRUE);
  }
}

}  // namespace mailfile
