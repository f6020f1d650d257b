// CMyCoolBar: the bar's cool bar, one band holding the command tool bar:
// five commands with images from bitmap 129 (six images side by side), a
// separator and the about command. Its size follows the image size: (image
// width + 9) x 6 across, image height + 12 down. The button of command
// 32790 can be hidden and shown again; the bar narrows and widens with it.
#pragma once

#include "hub/controls/CCoolBar.h"
#include "hub/controls/CCoolToolBar.h"
#include "hub/controls/kit_resources.h"

class CMyCoolBar : public CCoolBar {
 public:
  static constexpr UINT kRememberCommand = 32790;
  static constexpr DWORD kToolBarStyle = 0x56000014;

  explicit CMyCoolBar(const KitResources& resources = KitResources::Builtin());

  SIZE CalcFixedLayout(BOOL stretch, BOOL horizontal) override;
  // Shows or hides the button of 32790. The bar's width and the recorded
  // state change only when band 0 takes the new width; false when it
  // does not.
  BOOL ShowRememberButton(BOOL show);
  BOOL IsRememberButtonShown() const { return remember_shown_; }

  CCoolToolBar& GetToolBar() { return m_wndToolBar; }
  SIZE GetBarSize() const { return SIZE{m_nWidth, m_nHeight}; }

 protected:
  BOOL OnCreateBands() override;

 private:
  REBARBANDINFO BandInfo() const;

  const KitResources& resources_;
  CCoolToolBar m_wndToolBar;
  LONG m_nWidth = 0;
  LONG m_nHeight = 0;
  BOOL remember_shown_ = TRUE;
  LONG m_nImageWidth = 0;
  LONG m_nImageHeight = 0;
};
