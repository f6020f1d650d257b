// CDibButton: an owner-drawn button that shows one of four bitmaps
// (normal, pressed, focused, disabled); only the normal one is required.
// The parent reflects WM_DRAWITEM to it (OCM_DRAWITEM).
#pragma once

#include "hub/controls/CDib.h"
#include "hub/controls/CSubclassWnd.h"
#include "hub/controls/kit_resources.h"
#include "platform/windows/gdi.h"

// Which of four images an owner-drawn button shows in `state` (ODS_ bits),
// given which are loaded: pressed, else focused, else disabled, each only
// when loaded, else normal. Indexes: 0 normal, 1 pressed, 2 focused,
// 3 disabled.
int PickButtonImage(UINT state, const bool loaded[4]);

class CDibButton : public CSubclassWnd {
 public:
  explicit CDibButton(const KitResources& resources = KitResources::Builtin());

  // The button control `id` of `parent`.
  BOOL SubclassDlgItem(UINT id, HWND parent);
  // Loads the bitmaps by resource id (0: none). False when the normal one
  // or any other asked for is missing; those that loaded stay.
  BOOL LoadBitmaps(UINT normal, UINT pressed = 0, UINT focused = 0, UINT disabled = 0);
  // Makes the button as large as the normal image.
  void SizeToContent();
  virtual void DrawItem(const DRAWITEMSTRUCT* dis);

 protected:
  LRESULT WindowProc(UINT message, WPARAM wparam, LPARAM lparam) override;

  CDib m_dibs[4];

 private:
  const KitResources& resources_;
};
