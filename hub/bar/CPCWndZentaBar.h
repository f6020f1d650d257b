// CPCWndZentaBar: the window of the search bar and where it lives. Glued to
// the top or bottom edge of a browser window and following it (mode 0,
// attached), registered with the shell as a desktop toolbar, optionally
// auto-hiding (mode 1, docked), or free (mode 3, floating). Browser events
// come from the hook manager; drags move the bar between the placements.
//
// Edges: 0 left, 1 top, 2 right, 3 bottom. Only top and bottom are offered;
// every computation handles all four.
//
// The bar dialog derives from this class and sets the allowed placements
// and edges from the bar settings. The hook manager reaches the bar through
// GetHookBar, which calls the bar's own (overridable) operations. All of it
// runs on the thread that made the window.
#pragma once

#include <atomic>

#include "hub/hooks/HookBar.h"
#include "platform/windows/desktop.h"
#include "platform/windows/window.h"

// Set while the search-space chooser's tree pop-up is open: the docked
// auto-hide bar does not hide meanwhile. The chooser sets it.
extern std::atomic<bool> g_bScopeTreeOpen;
// The selected search space, the index of its entry in the search tree
// (0: none). The chooser and the bar dialog share it.
extern std::atomic<long> g_lSelectedScopeId;

// The message of the shell's toolbar notifications, "ABD_callbackMessage".
UINT AbdCallbackMessage();

class CPCWndZentaBar {
 public:
  // Hook manager's identification: the top-level browser window of a
  // window, or 0.
  using BrowserIdentifier = HWND (*)(HWND window, int* kind, int* depth);

  enum { kAttached = 0, kDocked = 1, kFloating = 3 };
  enum { kHideTimer = 2049, kRevealTimer = 2050 };
  static constexpr UINT kHideDelayMs = 1500;
  static constexpr UINT kRevealDelayMs = 50;
  static constexpr UINT kHideSlideMs = 300;
  static constexpr UINT kRevealSlideMs = 150;
  static constexpr int kMaxSlideSteps = 20;
  static constexpr int kMaxWindowsScanned = 1000;

  explicit CPCWndZentaBar(BrowserIdentifier identify);
  virtual ~CPCWndZentaBar();
  CPCWndZentaBar(const CPCWndZentaBar&) = delete;
  CPCWndZentaBar& operator=(const CPCWndZentaBar&) = delete;

  // Makes the bar's window, hidden, at `rect` (its dialog template's size
  // with a caption) and runs OnInitDialog.
  BOOL Create(const RECT& rect);
  HWND GetSafeHwnd() const { return m_hWnd; }

  // Browser events from the hook manager.
  virtual void OnBrowserClosed(HWND window);
  virtual BOOL AttachToBrowser(HWND window);
  virtual BOOL PlaceElsewhere(HWND window, BOOL allow_minimized, BOOL allow_same);
  virtual int GetThickness(int edge);
  virtual void OnBrowserMinimized(HWND window);
  virtual int GetBarWidth(BOOL docked);
  virtual int GetBarHeight(BOOL docked);
  // Non-zero unless placing the attached bar failed.
  BOOL OnBrowserMoved(HWND window);
  void OnBrowserRestored(HWND window);
  void OnBrowserMaximized(HWND /*window*/) {}  // the move that follows places the bar
  void OnBrowserShown(HWND window, BOOL shown);

  // The bar as the hook manager sees it (CPCHookManager::SetBar); lives as
  // long as the bar. Each event runs the bar's operation of the same name;
  // those without a result of their own answer TRUE.
  HookBar* GetHookBar() { return &m_hookBar; }

  // What the hook manager reads: the attached browser window, the mode and
  // the current edge.
  HWND GetAttachedBrowser() const { return m_hBrowser; }
  int GetMode() const { return m_nMode; }
  int GetEdge() const { return m_nEdge; }

  // From the bar dialog.
  BOOL SetMode(int mode);
  void SetAutomatic(BOOL on);
  void SetEdges(int desktop_edge, int browser_edge);
  void MinimizeBar(BOOL minimize);
  BOOL ShowBar(BOOL show, BOOL restore_floating);

  // The rectangles at an edge of `base`: outside it (the bar beside it) and
  // inside it (a strip of it), sized by GetBarWidth / GetBarHeight with
  // `docked`.
  RECT RectOutside(const RECT& base, int edge, BOOL docked);
  RECT RectInside(const RECT& base, int edge, BOOL docked);

 protected:
  // Which browser a window belongs to, and its kind.
  BrowserIdentifier identifier() const { return m_pIdentify; }
  virtual BOOL OnInitDialog();
  virtual LRESULT WindowProc(UINT message, WPARAM wparam, LPARAM lparam);

  HWND m_hWnd = 0;

  int m_nMode = kAttached;
  int m_nMode2 = 0;  // never changes
  HWND m_hBrowser = 0;
  int m_nEdge = 1;
  RECT m_rcFloat{};
  int m_nDockedWidth = 24;
  int m_nDockedHeight = 24;
  int m_nAttachedWidth = 24;
  int m_nAttachedHeight = 24;
  BOOL m_bNeverSet = FALSE;  // so hiding always minimises
  BOOL m_bMinimizedByUser = FALSE;
  int m_nDesktopEdge = 1;
  int m_nBrowserEdge = 1;
  bool m_bInSizeMove = false;
  bool m_bInPosChanged = false;
  bool m_bInSlide = false;
  bool m_bInDock = false;
  BOOL m_bAllowAttach = TRUE;
  BOOL m_bAutoHideWanted = FALSE;
  BOOL m_bAllowDock = TRUE;
  BOOL m_bAlwaysOnTop = TRUE;
  BOOL m_bAllowFloat = FALSE;
  int m_nDragEdge = 1;
  int m_nDragMode = kAttached;
  RECT m_rcDrag{};
  BOOL m_bDragChanged = FALSE;
  BOOL m_bAutoHide = FALSE;
  BOOL m_bHidden = FALSE;
  BOOL m_bAllowResize = TRUE;
  LRESULT m_nLastHit = 0;
  BOOL m_bOfferTop = TRUE;
  BOOL m_bOfferBottom = TRUE;
  BOOL m_bOfferLeft = FALSE;
  BOOL m_bOfferRight = FALSE;
  BOOL m_bAutomatic = TRUE;
  BOOL m_bRegistered = FALSE;
  int m_nRegisteredEdge = 1;
  BOOL m_bBrowserFullScreen = FALSE;
  bool m_bAttachBusy = false;
  RECT m_rcWork{};

 private:
  BOOL PlaceAttached();
  void FitBrowser();
  void MakeRoom();
  void MoveBarTo(const RECT& rect);
  BOOL IsFullScreen(HWND window);
  void SetPlacement(int mode);
  BOOL Register(BOOL on);
  void Dock(int edge);
  BOOL DockedRect(int edge, RECT* rect);
  void ReadWorkArea();
  HWND FindBrowser(HWND given, BOOL allow_minimized, BOOL allow_same);
  BOOL PlaceElsewhereImpl(HWND window, BOOL allow_minimized, BOOL allow_same, BOOL may_dock);
  void HideBar();
  void Slide(const RECT& target, UINT duration_ms);
  BOOL CursorNearBar();
  void OnShellNotify(WPARAM notification, LPARAM lparam);
  void OnActivate(WORD state);
  LRESULT OnNcHitTest(LPARAM point);
  void OnPosChanging(WINDOWPOS* pos);
  void OnExitSizeMove();
  void OnPosChanged();
  void OnTimer(UINT id);

  // Hands the hook manager's calls to the bar.
  class HookSide : public HookBar {
   public:
    explicit HookSide(CPCWndZentaBar* bar) : bar_(bar) {}
    BOOL OnBrowserClosed(HWND window) override;
    BOOL AttachToBrowser(HWND window) override { return bar_->AttachToBrowser(window); }
    BOOL PlaceElsewhere(HWND window, BOOL a, BOOL b) override {
      return bar_->PlaceElsewhere(window, a, b);
    }
    int GetThickness(int edge) override { return bar_->GetThickness(edge); }
    BOOL OnBrowserMinimized(HWND window) override;
    BOOL OnBrowserMoved(HWND window) override { return bar_->OnBrowserMoved(window); }
    BOOL OnBrowserRestored(HWND window) override;
    BOOL OnBrowserMaximized(HWND window) override;
    BOOL OnBrowserShown(HWND window, BOOL shown) override;
    HWND AttachedBrowser() const override { return bar_->GetAttachedBrowser(); }
    int Mode() const override { return bar_->GetMode(); }
    int Edge() const override { return bar_->GetEdge(); }

   private:
    CPCWndZentaBar* bar_;
  };

  BrowserIdentifier m_pIdentify;
  HookSide m_hookBar{this};
};
