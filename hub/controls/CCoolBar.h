// CCoolBar: a control bar that is a rebar ("ReBarWindow32"), its bands a
// model of sizes and children. A subclass makes its bands in
// OnCreateBands; the bar lays itself out by CalcFixedLayout.
#pragma once

#include <vector>

#include "platform/win_geometry.h"
#include "platform/win_types.h"
#include "platform/windows/gdi.h"
#include "platform/windows/window.h"

constexpr UINT AFX_IDW_TOOLBAR = 0xE800;  // 59392
// Bar styles: the borders a control bar draws.
constexpr DWORD CBRS_BORDER_LEFT = 0x0100;
constexpr DWORD CBRS_BORDER_TOP = 0x0200;
constexpr DWORD CBRS_BORDER_RIGHT = 0x0400;
constexpr DWORD CBRS_BORDER_BOTTOM = 0x0800;
constexpr DWORD CBRS_BORDER_ANY = 0x0F00;
// Common-control window styles.
constexpr DWORD CCS_NOPARENTALIGN = 0x0008;
constexpr DWORD CCS_NODIVIDER = 0x0040;
constexpr DWORD WS_EX_TOOLWINDOW = 0x00000080;
constexpr DWORD ICC_COOL_CLASSES = 0x0400;
// Rebar bands.
constexpr UINT RBBIM_STYLE = 0x0001;
constexpr UINT RBBIM_COLORS = 0x0002;
constexpr UINT RBBIM_CHILD = 0x0010;
constexpr UINT RBBIM_CHILDSIZE = 0x0020;
constexpr UINT RBBIM_SIZE = 0x0040;
constexpr UINT RBBS_FIXEDSIZE = 0x0002;
constexpr UINT RBBS_FIXEDBMP = 0x0020;
constexpr UINT RBN_HEIGHTCHANGE = static_cast<UINT>(-831);
// A notification the parent reflects back to the control that sent it.
constexpr UINT OCM_NOTIFY = 0x2000 + WM_NOTIFY;

struct REBARBANDINFO {
  UINT fMask = 0;
  UINT fStyle = 0;
  COLORREF clrFore = 0;
  COLORREF clrBack = 0;
  HWND hwndChild = 0;
  LONG cxMinChild = 0;
  LONG cyMinChild = 0;
  LONG cx = 0;
};

// The rebar's bands.
class Rebar {
 public:
  // At `index`, or at the end for -1; false past the end.
  bool InsertBand(int index, const REBARBANDINFO& band);
  // Sets the fields the mask names; false for no such band.
  bool SetBandInfo(int index, const REBARBANDINFO& band);
  bool DeleteBand(int index);
  int GetBandCount() const { return static_cast<int>(bands_.size()); }
  const REBARBANDINFO& band(int index) const { return bands_.at(static_cast<size_t>(index)); }

 private:
  std::vector<REBARBANDINFO> bands_;
};

class CCoolBar {
 public:
  CCoolBar();
  virtual ~CCoolBar();
  CCoolBar(const CCoolBar&) = delete;
  CCoolBar& operator=(const CCoolBar&) = delete;

  // Makes the rebar window, a child of `parent`, then the bands; false
  // (and no window) when either fails.
  BOOL Create(HWND parent, DWORD style, DWORD bar_style = 0, UINT id = AFX_IDW_TOOLBAR);
  // The window's size, 32767 in the stretched direction when asked.
  virtual SIZE CalcFixedLayout(BOOL stretch, BOOL horizontal);

  HWND GetSafeHwnd() const { return m_hWnd; }
  DWORD GetBarStyle() const { return m_dwStyle; }
  Rebar& GetReBarCtrl() { return rebar_; }

 protected:
  virtual BOOL OnCreateBands() = 0;
  // The rebar's height changed: the parent lays itself out again.
  void OnHeightChange();

  HWND m_hWnd = 0;
  DWORD m_dwStyle = 0;

 private:
  LRESULT WindowProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);

  Rebar rebar_;
};
