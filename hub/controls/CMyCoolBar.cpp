// The bar's cool bar; see CMyCoolBar.h.
#include "hub/controls/CMyCoolBar.h"

#include "hub/controls/CDib.h"

namespace {

constexpr UINT kToolBarBitmap = 129;
constexpr int kImages = 6;
constexpr UINT kButtons[] = {32786, 32787, 32788, 32789, 32790, ID_SEPARATOR, 57669};

}  // namespace

CMyCoolBar::CMyCoolBar(const KitResources& resources) : resources_(resources) {}

BOOL CMyCoolBar::OnCreateBands() {
  if (!m_wndToolBar.Create(m_hWnd, kToolBarStyle, AFX_IDW_TOOLBAR, this)) return FALSE;
  CDib bitmap;
  if (!bitmap.AttachResource(kToolBarBitmap, resources_)) return FALSE;
  const SIZE dim = bitmap.GetDimensions();
  const LONG w = dim.cx / kImages, h = dim.cy;
  if (w <= 0) return FALSE;
  m_wndToolBar.SetBitmap(bitmap.CreateSection());
  m_wndToolBar.SetButtons(kButtons, static_cast<int>(std::size(kButtons)));
  m_wndToolBar.SetSizes(SIZE{w + 7, h + 6}, SIZE{w, h});
  m_wndToolBar.ModifyStyle(0, TBSTYLE_FLAT);
  m_nImageWidth = w;
  m_nImageHeight = h;
  if (!GetReBarCtrl().InsertBand(-1, BandInfo())) return FALSE;
  m_nWidth = (w + 9) * kImages;
  m_nHeight = h + 12;
  return TRUE;
}

REBARBANDINFO CMyCoolBar::BandInfo() const {
  REBARBANDINFO band;
  band.fMask = RBBIM_STYLE | RBBIM_COLORS | RBBIM_CHILD | RBBIM_CHILDSIZE | RBBIM_SIZE;
  band.fStyle = RBBS_FIXEDSIZE | RBBS_FIXEDBMP;
  band.clrFore = GetSysColor(COLOR_BTNTEXT);
  band.clrBack = GetSysColor(COLOR_3DFACE);
  band.hwndChild = m_wndToolBar.GetSafeHwnd();
  band.cxMinChild = m_wndToolBar.HorizontalWidth();
  band.cyMinChild = m_nImageHeight + 12;
  band.cx = m_wndToolBar.HorizontalWidth();
  return band;
}

SIZE CMyCoolBar::CalcFixedLayout(BOOL stretch, BOOL horizontal) {
  SIZE size{m_nWidth, m_nHeight};
  if (stretch) {
    if (horizontal) {
      size.cx = 32767;
    } else {
      size.cy = 32767;
    }
  }
  return size;
}

BOOL CMyCoolBar::ShowRememberButton(BOOL show) {
  show = show ? TRUE : FALSE;
  if (show == remember_shown_) return TRUE;
  m_wndToolBar.HideButton(kRememberCommand, !show);
  if (!GetReBarCtrl().SetBandInfo(0, BandInfo())) {
    // The band kept its width, so the bar and the button keep theirs.
    m_wndToolBar.HideButton(kRememberCommand, !remember_shown_);
    return FALSE;
  }
  const LONG step = m_nImageWidth + 6;
  m_nWidth += show ? step : -step;
  remember_shown_ = show;
  return TRUE;
}
