// CImageButton: an owner-drawn button whose images (normal, pressed,
// focused, disabled; -1 for none) sit in one image list with a mask
// colour. It picks its image as CDibButton does and draws it at its top
// left on the context's background colour.
#pragma once

#include "hub/controls/CSubclassWnd.h"
#include "hub/controls/kit_resources.h"
#include "platform/windows/gdi.h"

class CImageButton : public CSubclassWnd {
 public:
  explicit CImageButton(const KitResources& resources = KitResources::Builtin());

  BOOL SubclassDlgItem(UINT id, HWND parent);
  // Bitmaps by resource id (0: none); the image size is the normal one's.
  // False when the normal one or any other asked for is missing or of
  // another size; those that loaded stay.
  BOOL LoadBitmaps(UINT normal, UINT pressed, UINT focused, UINT disabled, COLORREF mask);
  void SizeToContent();
  virtual void DrawItem(const DRAWITEMSTRUCT* dis);

  SIZE GetImageSize() const { return size_; }
  int GetImage(int which) const { return images_index_[which]; }

 protected:
  LRESULT WindowProc(UINT message, WPARAM wparam, LPARAM lparam) override;

 private:
  const KitResources& resources_;
  lumora::ImageList images_;
  int images_index_[4] = {-1, -1, -1, -1};
  SIZE size_{0, 0};
  COLORREF mask_ = 0;
};
