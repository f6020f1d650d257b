// Bitmap buttons; see CDibButton.h.
#include "hub/controls/CDibButton.h"

#include "platform/windows/message_param.h"
#include "platform/windows/window.h"

int PickButtonImage(UINT state, const bool loaded[4]) {
  if ((state & ODS_SELECTED) && loaded[1]) return 1;
  if ((state & ODS_FOCUS) && loaded[2]) return 2;
  if ((state & ODS_DISABLED) && loaded[3]) return 3;
  return 0;
}

CDibButton::CDibButton(const KitResources& resources) : resources_(resources) {}

BOOL CDibButton::SubclassDlgItem(UINT id, HWND parent) {
  const HWND button = GetDlgItem(parent, static_cast<INT>(id));
  return button != 0 && HookWindow(button);
}

BOOL CDibButton::LoadBitmaps(UINT normal, UINT pressed, UINT focused, UINT disabled) {
  const UINT ids[4] = {normal, pressed, focused, disabled};
  BOOL ok = TRUE;
  for (int i = 0; i < 4; ++i) {
    m_dibs[i].Empty();
    if (ids[i] == 0 && i > 0) continue;
    if (!m_dibs[i].AttachResource(ids[i], resources_)) ok = FALSE;
  }
  return ok;
}

void CDibButton::SizeToContent() {
  if (m_hWnd == 0 || m_dibs[0].IsEmpty()) return;
  RECT r{};
  GetWindowRect(m_hWnd, &r);
  const SIZE size = m_dibs[0].GetDimensions();
  MoveWindow(m_hWnd, r.left, r.top, size.cx, size.cy, TRUE);
}

void CDibButton::DrawItem(const DRAWITEMSTRUCT* dis) {
  const bool loaded[4] = {!m_dibs[0].IsEmpty(), !m_dibs[1].IsEmpty(), !m_dibs[2].IsEmpty(),
                          !m_dibs[3].IsEmpty()};
  CDib& dib = m_dibs[PickButtonImage(dis->itemState, loaded)];
  if (dib.IsEmpty() || dis->hDC == nullptr) return;
  dib.UsePalette(dis->hDC);
  dib.Draw(dis->hDC, POINT{dis->rcItem.left, dis->rcItem.top}, dib.GetDimensions());
}

LRESULT CDibButton::WindowProc(UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == OCM_DRAWITEM) {
    if (const auto* dis = static_cast<const DRAWITEMSTRUCT*>(lumora::ParamToPointer(lparam))) {
      DrawItem(dis);
      return TRUE;
    }
  }
  return CSubclassWnd::WindowProc(message, wparam, lparam);
}
