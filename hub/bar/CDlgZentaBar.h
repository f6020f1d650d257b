// CDlgZentaBar: the search bar itself, the program's main window. It owns
// the bar's controls and their layout, keeps the state of the page the bar
// serves (which page commands apply), hands menu commands and buttons to
// the command objects of the application's slots, turns settings reloads
// into placements, and answers other programs' messages: the probe, close,
// show, run request and the DDE service's page contents.
//
// A missing button bitmap skips the rest of the set-up; the menu, cool bar
// and chooser may then be absent, and every later use checks for them.
// All of it runs on the user-interface thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "applib/AFolderTree.h"
#include "hub/bar/AZBScopeTreeCB.h"
#include "hub/bar/CLMMenuButton.h"
#include "hub/bar/CLangInfo.h"
#include "hub/bar/CPCWndZentaBar.h"
#include "hub/bar/CQueryHistory.h"
#include "hub/bar/CZBControlInfo.h"
#include "hub/commands/CommandBar.h"
#include "hub/commands/CommandHost.h"
#include "hub/controls/CCoolMenuManager.h"
#include "hub/controls/CDibButton.h"
#include "hub/controls/CImageButton.h"
#include "hub/controls/CLanguageCtrl.h"
#include "hub/controls/CMyCoolBar.h"
#include "platform/controls/menu.h"
#include "platform/controls/tooltip.h"
#include "platform/mfc/CString.h"
#include "platform/windows/accelerator.h"
#include "platform/windows/cursor.h"
#include "platform/windows/gdi.h"
#include "platform/windows/window_look.h"

class CPCPlugIn;
class CPISearch;

class CDlgZentaBar : public CPCWndZentaBar, public CommandBar {
 public:
  // The answer to the probe of a second instance ("ZBAR").
  static constexpr LRESULT kIdentityWord = 0x5A424152;
  // Set as the page address when the bar attaches, so the page commands
  // apply before the first address arrives.
  static constexpr char kAttachedPlaceholder[] = "about:attached";

  // Messages from other programs and this one.
  static constexpr UINT kProbe = 0x0400;         // WM_USER
  static constexpr UINT kClose = 0x8000 + 14;    // WM_APP+14
  static constexpr UINT kShowBar = 0x8000 + 16;  // WM_APP+16
  static constexpr UINT kRunRequest = 0x8000 + 22;
  static constexpr UINT kDdeContent = 0x0400 + 17490;

  // Controls.
  enum : UINT {
    kMenuButton = 1015,
    kHomeButton = 1024,
    kSearchLabel = 1026,
    kLanguage = 1044,
    kChooser = 1048,
    kForLabel = 1027,
    kQueryCombo = 1013,
    kAdvancedQuery = 1019,
    kSearchButton = 1012,
    kRefineButton = 1017,
    kMinimizeButton = 1030,
    kBooleanLabel = 1033,
    kBooleanEdit = 1032,
    kDateLabel = 1034,
    kDateList = 1035,
    kFromLabel = 1037,
    kStartDate = 1021,
    kToLabel = 1039,
    kEndDate = 1023,
  };
  // Commands.
  enum : UINT {
    kCmdSearch = 32784,
    kCmdFindSimilar = 32786,
    kCmdSummarize = 32787,
    kCmdReferring = 32788,
    kCmdSiteURLs = 32789,
    kCmdRemember = 32790,
    kCmdOptions = 32798,
    kCmdHelp = 32799,
    kCmdClose = 32801,
    kCmdHome = 32804,
    kCmdNewSearch = 32805,
    kCmdAdvanced = 32806,
    kCmdRefine = 32811,
    kCmdMenu = 32812,
    kCmdLanguageMenu = 32813,
    kCmdAbout = 57664,
    // The context-help button and its tool bar command.
    kContextHelpButton = 1025,
    kCmdContextHelp = 57669,
  };
  // The window's large icon and the minimise button's.
  static constexpr HICON kBarIcon = 127;
  static constexpr HICON kMinimizeIcon = 195;
  // The language display's font: normal weight, italic.
  static constexpr LONG kLanguageFontHeight = 14;
  static constexpr UINT kSubscribeTimer = 18513;
  // The search input (CDlgZentaBar_input.cpp).
  static constexpr UINT kClipboardTimer = 2116;
  static constexpr UINT kRichEdit = 1;
  // The clipboard is polled after 10, 20, 40, 80, 160 and 300 ms.
  static constexpr UINT kFirstClipboardPollMs = 10;
  static constexpr UINT kLastClipboardPollMs = 300;
  static constexpr int kMinQueryWidth = 140;
  static constexpr uint64_t kRememberIntervalMs = 2000;

  // What a run request does with the search command: open `url` for the
  // attached browser window, offline when asked. By default the command
  // opens it as a link (OpenSearchURL, no search) at the server's port.
  using RunRequestAction = std::function<void(CPCPlugIn* search, const CString& url, bool offline)>;
  // The search tree; the dispatcher's by default.
  using ScopeTreeSource = std::function<const AFolderTree*()>;

  // The bar finds the command objects and the manager through `host`,
  // which outlives it.
  CDlgZentaBar(BrowserIdentifier identify, CommandHost& host,
               const KitResources& resources = KitResources::Builtin());
  // Asks the running dispatcher to store the search tree, which the
  // bar's language choices changed.
  ~CDlgZentaBar() override;

  // Makes the window at the dialog template's size and sets it up.
  BOOL Create();

  // From the command objects and the application.
  void ShowPageURL(const CString& url, LONG kind) override;
  void ShowQuery(const CString& text) override;
  void ReloadSettings(WPARAM what, LPARAM flag);
  void PlaceAtStart();
  void SelectSearchSpace();
  // The one place that changes the page address and the command flags.
  void SetPageURL(const CString& url, BOOL forced);
  // Every message of the thread passes the tooltip first; key messages
  // for the bar are then translated through accelerator table 129. True
  // when `msg` was turned into a command.
  bool PreTranslateMessage(const MSG& msg);
  // Accelerator table 129: F10 opens the bar menu.
  static lumora::AcceleratorTable BarAccelerators();

  void SetRunRequestAction(RunRequestAction action) { run_request_ = std::move(action); }
  void SetScopeTreeSource(ScopeTreeSource source) { scope_tree_ = std::move(source); }

  // Overrides of the bar window.
  BOOL AttachToBrowser(HWND window) override;
  void OnBrowserClosed(HWND window) override;
  BOOL PlaceElsewhere(HWND window, BOOL allow_minimized, BOOL allow_same) override;
  int GetBarHeight(BOOL docked) override;

  // State, for the commands and for checks.
  const CString& page_url() const { return page_url_; }
  bool advanced() const { return advanced_; }
  bool refine_shown() const { return refine_shown_; }
  bool auto_indexing() const { return auto_indexing_; }
  bool set_up() const { return set_up_; }
  // Whether command `id` is enabled now (the menu's and buttons' state).
  bool IsCommandEnabled(UINT id) const;
  lumora::Menu* BarMenu() const;  // `_ZENTABAR_`, or null
  CMyCoolBar* cool_bar() const { return cool_bar_.get(); }
  const CLMMenuButton* menu_button() const { return menu_button_.get(); }
  HWND Control(UINT id) const;

  // The search input (CDlgZentaBar_input.cpp).
  // The language list of a search space, its item 3 of `_ZENTABAR_` and the
  // language display; an id the tree lacks, or not a service, empties it.
  void RebuildLanguageMenu(long search_space_id);
  const CQueryHistory& history() const { return history_; }
  const std::vector<CLangInfo>& languages() const { return languages_; }
  const CString& language_code() const { return language_code_; }
  const CString& language_display() const { return language_display_; }
  // Not 0 while a selection search waits for the browser's copy.
  UINT clipboard_interval() const { return clipboard_interval_; }
  // The home button's tooltip text; empty before the tooltip exists.
  CString home_tooltip() const;
  const lumora::ToolTip* tooltip() const { return tooltip_.get(); }
  const CCoolMenuManager* cool_menu() const { return cool_menu_.get(); }
  AZBScopeTreeCB* chooser() const { return chooser_.get(); }

 protected:
  BOOL OnInitDialog() override;
  LRESULT WindowProc(UINT message, WPARAM wparam, LPARAM lparam) override;

 private:
  struct Flags {
    bool find_similar = false, summarize = false, site_urls = false, remember = false,
         referring = false, search = true;
  };

  void MakeControls();
  bool LoadButtons();
  void BuildMenu();
  void MakeToolTip();
  void SizeLabels();
  // The tip of a tool bar button: after the newline of its string.
  void OnToolTipText(TOOLTIPTEXT* request) const;
  void Layout();
  void SetAdvanced(bool advanced);
  void ShowRefine(bool show);
  void SetIndexingMode(int mode);
  void OnCommand(UINT id);
  void RunCommand(UINT id);
  void OnRunRequest(WPARAM wparam);
  void OnRemember();
  void OnHelp(LPARAM lparam);
  // The tool bar's buttons enabled as their commands are.
  void UpdateToolBar();
  // WindowProc's handlers.
  LRESULT OnShowBar();
  void OnRightClick();  // the pop-up `_ZENTABAR_RIGHT_` at the mouse
  void OnPaletteChanged(HWND changed_by);
  void OnInitMenuPopup(WPARAM wparam, LPARAM lparam);
  void OnCommandMessage(WPARAM wparam, LPARAM lparam);
  void OnTimer(WPARAM id);
  void OnDestroy();
  void TrackMenu(lumora::Menu* menu, HWND anchor);
  void UpdateMenu(lumora::Menu* menu);
  HWND BrowserOrNone() const;
  bool HasValidBrowser() const;
  CPCPlugIn* Slot(int n, unsigned missing_string) const;
  const AFolderTree* ScopeTree() const;

  // The search input (CDlgZentaBar_input.cpp).
  struct InputValues {
    CString simple, advanced, boolean, start, end;
    int date = 0;
  };
  // Rich edit, history, date list and chooser; before the buttons, so the
  // history is loaded whatever the rest of the set-up does.
  void StartInput();
  // The input's messages; true when handled, with *result.
  bool OnInputMessage(UINT message, WPARAM wparam, LPARAM lparam, LRESULT* result);
  // Language menu, chooser width and home tooltip for a shown search space.
  void ApplySearchSpaceInput(ALink* node);
  InputValues ReadInput() const;
  bool OnSearch(bool refine);
  bool TrySelectionSearch();
  void OnClipboardTimer();
  bool RunSearch();
  // The chosen search space's home page: an empty simple query, no
  // language, never a refinement.
  void OpenHome();
  // The default date choice again and every query text emptied, on screen.
  void ClearQuery();
  void OnLanguage(UINT n);
  void UpdateLanguageItems(lumora::Menu* menu);
  // Entry i of the language menu; entries past the list count as enabled.
  bool IsLanguageItemEnabled(size_t i) const;
  void ShowLanguage(bool layout);
  void EnableDateEdits();
  CPISearch* SearchCommand(bool refine);

  CommandHost& host_;
  const KitResources& resources_;
  bool set_up_ = false;
  std::unique_ptr<CLMMenuButton> menu_button_;
  std::unique_ptr<CImageButton> home_button_;
  std::unique_ptr<CDibButton> search_button_;
  std::unique_ptr<CDibButton> refine_button_;
  std::unique_ptr<CLanguageCtrl> language_ctrl_;
  lumora::Font language_font_;
  std::unique_ptr<CMyCoolBar> cool_bar_;
  std::unique_ptr<lumora::Menu> menu_;  // pop-ups 0 `_ZENTABAR_`, 1 `_ZENTABAR_RIGHT_`
  std::unique_ptr<CCoolMenuManager> cool_menu_;
  std::unique_ptr<lumora::ToolTip> tooltip_;
  lumora::AcceleratorTable accelerators_;

  CString page_url_;
  Flags flags_;
  int simple_height_ = -1;
  int advanced_height_ = -1;
  bool advanced_ = false;
  bool refine_shown_ = true;
  bool auto_indexing_ = false;
  int indexing_mode_ = -1;
  int last_search_type_ = -1;
  int last_date_ = -1;
  uint64_t last_remember_s_ = 0;

  std::unique_ptr<AZBScopeTreeCB> chooser_;
  CQueryHistory history_;
  std::vector<CLangInfo> languages_;
  CString language_code_;
  int language_index_ = -1;
  CString language_display_;
  HWND rich_edit_ = 0;
  UINT clipboard_interval_ = 0;
  // Shown from a search command until its search has run.
  std::optional<lumora::WaitCursor> wait_cursor_;
  bool refine_pending_ = false;
  // The home button's tip, kept for a tooltip made after it was set.
  CString home_tip_;

  RunRequestAction run_request_;
  ScopeTreeSource scope_tree_;
};
