// The rebar control bar; see CCoolBar.h.
#include "hub/controls/CCoolBar.h"

#include "platform/controls/controls.h"
#include "platform/windows/message.h"
#include "platform/windows/message_param.h"

bool Rebar::InsertBand(int index, const REBARBANDINFO& band) {
  if (index < -1 || index > GetBandCount()) return false;
  bands_.insert(index == -1 ? bands_.end() : bands_.begin() + index, band);
  return true;
}

bool Rebar::SetBandInfo(int index, const REBARBANDINFO& band) {
  if (index < 0 || index >= GetBandCount()) return false;
  REBARBANDINFO& b = bands_[static_cast<size_t>(index)];
  if (band.fMask & RBBIM_STYLE) b.fStyle = band.fStyle;
  if (band.fMask & RBBIM_COLORS) {
    b.clrFore = band.clrFore;
    b.clrBack = band.clrBack;
  }
  if (band.fMask & RBBIM_CHILD) b.hwndChild = band.hwndChild;
  if (band.fMask & RBBIM_CHILDSIZE) {
    b.cxMinChild = band.cxMinChild;
    b.cyMinChild = band.cyMinChild;
  }
  if (band.fMask & RBBIM_SIZE) b.cx = band.cx;
  b.fMask |= band.fMask;
  return true;
}

bool Rebar::DeleteBand(int index) {
  if (index < 0 || index >= GetBandCount()) return false;
  bands_.erase(bands_.begin() + index);
  return true;
}

CCoolBar::CCoolBar() = default;

CCoolBar::~CCoolBar() {
  if (m_hWnd != 0 && IsWindow(m_hWnd)) DestroyWindow(m_hWnd);
}

BOOL CCoolBar::Create(HWND parent, DWORD style, DWORD bar_style, UINT id) {
  m_dwStyle = bar_style & ~CBRS_BORDER_ANY;
  if (id == AFX_IDW_TOOLBAR) m_dwStyle |= CBRS_BORDER_TOP;
  m_hWnd = CreateWindowEx(WS_EX_TOOLWINDOW, "ReBarWindow32", "",
                          style | CCS_NODIVIDER | CCS_NOPARENTALIGN, 0, 0, 0, 0, parent, id);
  if (m_hWnd == 0) return FALSE;
  lumora::SetWindowHandler(
      m_hWnd, [this](HWND h, UINT m, WPARAM w, LPARAM l) { return WindowProc(h, m, w, l); });
  if (!OnCreateBands()) {
    DestroyWindow(m_hWnd);
    m_hWnd = 0;
    return FALSE;
  }
  return TRUE;
}

SIZE CCoolBar::CalcFixedLayout(BOOL stretch, BOOL horizontal) {
  RECT r{};
  GetWindowRect(m_hWnd, &r);
  SIZE size{r.right - r.left, r.bottom - r.top};
  if (stretch) {
    if (horizontal) {
      size.cx = 32767;
    } else {
      size.cy = 32767;
    }
  }
  return size;
}

void CCoolBar::OnHeightChange() {
  const HWND parent = GetParent(m_hWnd);
  RECT r{};
  if (parent == 0 || !GetWindowRect(parent, &r)) return;
  PostMessage(parent, WM_SIZE, SIZE_RESTORED,
              MAKELPARAM(static_cast<WORD>(r.right - r.left), static_cast<WORD>(r.bottom - r.top)));
}

LRESULT CCoolBar::WindowProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == OCM_NOTIFY) {
    const auto* header = static_cast<const NMHDR*>(lumora::ParamToPointer(lparam));
    if (header != nullptr && header->code == RBN_HEIGHTCHANGE) OnHeightChange();
    return 0;
  }
  // The bands' children go where the rebar goes.
  if (message == WM_MOVE || message == WM_SIZE) {
    RECT r{};
    GetWindowRect(hwnd, &r);
    for (int i = 0; i < rebar_.GetBandCount(); ++i) {
      const REBARBANDINFO& band = rebar_.band(i);
      if (band.hwndChild != 0) {
        MoveWindow(band.hwndChild, r.left, r.top, band.cx, band.cyMinChild, FALSE);
      }
    }
  }
  return DefWindowProc(hwnd, message, wparam, lparam);
}
