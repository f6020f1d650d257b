// Image-list buttons; see CImageButton.h.
#include "hub/controls/CImageButton.h"

#include "hub/controls/CDib.h"
#include "hub/controls/CDibButton.h"
#include "platform/windows/message_param.h"
#include "platform/windows/window.h"

CImageButton::CImageButton(const KitResources& resources) : resources_(resources) {}

BOOL CImageButton::SubclassDlgItem(UINT id, HWND parent) {
  const HWND button = GetDlgItem(parent, static_cast<INT>(id));
  return button != 0 && HookWindow(button);
}

BOOL CImageButton::LoadBitmaps(UINT normal, UINT pressed, UINT focused, UINT disabled,
                               COLORREF mask) {
  images_.DeleteImageList();
  for (int& i : images_index_) i = -1;
  mask_ = mask;
  CDib first;
  if (!first.AttachResource(normal, resources_)) return FALSE;
  size_ = first.GetDimensions();
  images_.Create(size_.cx, size_.cy, ILC_COLOR | ILC_MASK);
  const UINT ids[4] = {normal, pressed, focused, disabled};
  BOOL ok = TRUE;
  for (int i = 0; i < 4; ++i) {
    if (ids[i] == 0) continue;
    CDib dib;
    if (!dib.AttachResource(ids[i], resources_) || dib.GetDimensions().cx != size_.cx ||
        dib.GetDimensions().cy != size_.cy) {
      ok = FALSE;
      continue;
    }
    images_index_[i] = images_.Add(dib.CreateSection(), mask);
  }
  return ok;
}

void CImageButton::SizeToContent() {
  if (m_hWnd == 0 || size_.cx == 0) return;
  RECT r{};
  GetWindowRect(m_hWnd, &r);
  MoveWindow(m_hWnd, r.left, r.top, size_.cx, size_.cy, TRUE);
}

void CImageButton::DrawItem(const DRAWITEMSTRUCT* dis) {
  if (dis->hDC == nullptr) return;
  const bool loaded[4] = {images_index_[0] >= 0, images_index_[1] >= 0, images_index_[2] >= 0,
                          images_index_[3] >= 0};
  const int image = images_index_[PickButtonImage(dis->itemState, loaded)];
  dis->hDC->Record({"Fill", dis->rcItem, 0, dis->hDC->GetBkColor(), {}});
  if (image >= 0) {
    images_.Draw(dis->hDC, image, POINT{dis->rcItem.left, dis->rcItem.top}, ILD_NORMAL);
  }
}

LRESULT CImageButton::WindowProc(UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == OCM_DRAWITEM) {
    if (const auto* dis = static_cast<const DRAWITEMSTRUCT*>(lumora::ParamToPointer(lparam))) {
      DrawItem(dis);
      return TRUE;
    }
  }
  return CSubclassWnd::WindowProc(message, wparam, lparam);
}
