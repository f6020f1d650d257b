// The bar dialog's search input: the simple and advanced query fields, the
// search and refine commands handed to the search command (slot 2), the
// search of a browser's selected text fetched through the clipboard, the
// date range, the query history and the language menu of the selected
// search space.
//
// A selection search is pending while clipboard_interval_ is not 0: the
// browser was asked to copy and timer kClipboardTimer polls the clipboard
// with doubling intervals up to kLastClipboardPollMs, then the typed query
// is searched. The refine-pending flag lives for one command.
#include <algorithm>
#include <ctime>
#include <string>

#include "applib/ASearchService.h"
#include "applib/bar_options.h"
#include "dispatcher/AUseDispatcher.h"
#include "hub/bar/CDlgZentaBar.h"
#include "hub/bar/query_dates.h"
#include "hub/bar/selection_query.h"
#include "hub/commands/CPISearch.h"
#include "platform/controls/message_box.h"
#include "platform/windows/clipboard.h"
#include "platform/windows/gdi.h"
#include "platform/windows/message.h"
#include "platform/windows/message_param.h"

namespace {

constexpr WORD kCbnSelChange = 1;
constexpr UINT kLanguagesItem = 3;  // position in `_ZENTABAR_`
constexpr char kLanguagesText[] = "&Languages";
constexpr int kVScrollWidth = 16;

// Copy requests by browser kind.
constexpr WPARAM kNavigatorCopy = 123170;  // accelerator (1) << 16 | copy 57634
constexpr UINT kExplorer3Prepare = 49247;
constexpr WPARAM kExplorer3Copy = 13;
constexpr WPARAM kExplorer4Copy = 41026;
constexpr INT kExplorer3HtmlId = 32626;

CString Text(HWND window) {
  const int length = GetWindowTextLength(window);
  if (length <= 0) return CString();
  std::string text(static_cast<size_t>(length) + 1, '\0');
  text.resize(static_cast<size_t>(GetWindowText(window, text.data(), length + 1)));
  return CString(text.c_str());
}

CString Trimmed(CString text) {
  text.TrimLeft();
  text.TrimRight();
  return text;
}

bool HasClass(HWND window, const char* name) {
  char klass[128] = "";
  return window != 0 && GetClassName(window, klass, sizeof klass) > 0 && std::string(klass) == name;
}

// Sizes `window` to `text` in the dialog font, keeping its place.
void SizeToText(HWND window, const char* text) {
  RECT r{};
  if (!GetWindowRect(window, &r)) return;
  const lumora::DeviceContext dc;
  MoveWindow(window, r.left, r.top, dc.GetTextExtent(text).cx, r.bottom - r.top, FALSE);
}

// The first child of `parent` with control id `id`; GetDlgItem stands for
// no child with id 0, which several children may carry.
HWND ChildWithId(HWND parent, INT id) {
  if (id != 0) return GetDlgItem(parent, id);
  for (HWND child = FindWindowEx(parent, 0, nullptr, nullptr); child != 0;
       child = FindWindowEx(parent, child, nullptr, nullptr)) {
    if (GetDlgCtrlID(child) == 0) return child;
  }
  return 0;
}

int WidthOf(HWND window) {
  RECT r{};
  GetWindowRect(window, &r);
  return r.right - r.left;
}

void SetWidth(HWND window, int width) {
  RECT r{};
  GetWindowRect(window, &r);
  MoveWindow(window, r.left, r.top, width, r.bottom - r.top, FALSE);
}

}  // namespace

void CDlgZentaBar::StartInput() {
  rich_edit_ = lumora::CreateRichEdit(m_hWnd, kRichEdit);
  history_.Load();
  history_.Attach(Control(kQueryCombo));
  const HWND dates = Control(kDateList);
  lumora::ResetList(dates);
  for (int i = 0; i < DateSpec::kCount; ++i) {
    lumora::AddListItem(dates, DateSpec::GetDateStr(static_cast<DateSpec::DATESPECS>(i)));
  }
  lumora::SetListSelection(dates, static_cast<INT>(DateSpec::GetDate()));
  EnableDateEdits();
  chooser_ = std::make_unique<AZBScopeTreeCB>();
  if (!chooser_->SubclassDlgItem(kChooser, m_hWnd)) {
    chooser_.reset();
    return;
  }
  chooser_->SetTreeSource([this] { return ScopeTree(); });
  chooser_->SetSelectHandler([this] { SelectSearchSpace(); });
  chooser_->Start();
}

bool CDlgZentaBar::OnInputMessage(UINT message, WPARAM wparam, LPARAM lparam, LRESULT* result) {
  *result = 0;
  switch (message) {
    case WM_COMMAND: {
      const UINT id = LOWORD(wparam);
      if (id == kSearchButton || id == kCmdSearch) {
        OnSearch(false);
      } else if (id == kRefineButton || id == kCmdRefine) {
        OnSearch(true);
      } else if (id >= kFirstLanguageCommand && id <= kLastLanguageCommand) {
        OnLanguage(id - kFirstLanguageCommand);
      } else if (id == kDateList && HIWORD(wparam) == kCbnSelChange) {
        EnableDateEdits();
      } else if (id == static_cast<UINT>(IDOK) && lparam == 0) {
        // Enter searches only from a query field of the current mode.
        const HWND focus = GetFocus();
        const auto in = [&](UINT control) {
          const HWND w = Control(control);
          return focus != 0 && (focus == w || IsChild(w, focus));
        };
        const bool from_query =
            advanced_ ? in(kAdvancedQuery) || in(kBooleanEdit) || in(kStartDate) || in(kEndDate)
                      : in(kQueryCombo);
        if (from_query) OnSearch(false);
      } else {
        return false;
      }
      return true;
    }
    case WM_TIMER:
      if (wparam == kClipboardTimer) OnClipboardTimer();
      return false;  // the bar window's own timer handling follows
    case WM_INITMENUPOPUP: {
      auto* menu = static_cast<lumora::Menu*>(lumora::ParamToPointer(static_cast<LPARAM>(wparam)));
      lumora::Menu* bar = BarMenu();
      if (menu == nullptr || bar == nullptr || HIWORD(lparam) != 0) return false;
      if (menu == bar->GetSubMenu(static_cast<int>(kLanguagesItem))) {
        UpdateLanguageItems(menu);
        return true;
      }
      if (menu != bar) return false;
      UpdateMenu(menu);
      // The plain "&Languages" item stands for a language the service lost;
      // it stays grayed.
      if (bar->GetMenuItemID(static_cast<int>(kLanguagesItem)) == kLastLanguageCommand) {
        bar->EnableMenuItem(kLanguagesItem, MF_BYPOSITION | MF_GRAYED);
      }
      return true;
    }
    case WM_DESTROY:
      KillTimer(m_hWnd, kClipboardTimer);
      clipboard_interval_ = 0;
      wait_cursor_.reset();
      languages_.clear();
      history_.Save();
      return false;
    default:
      return false;
  }
}

CDlgZentaBar::InputValues CDlgZentaBar::ReadInput() const {
  InputValues v;
  v.simple = Text(Control(kQueryCombo));
  v.advanced = Text(Control(kAdvancedQuery));
  v.boolean = Text(Control(kBooleanEdit));
  v.start = Text(Control(kStartDate));
  v.end = Text(Control(kEndDate));
  v.date = std::max(0, lumora::GetListSelection(Control(kDateList)));
  return v;
}

CPISearch* CDlgZentaBar::SearchCommand(bool refine) {
  auto* search = dynamic_cast<CPISearch*>(host_.GetPlugIn(2));
  if (search == nullptr) {
    MessageBox(m_hWnd, refine ? "Cannot perform a refine." : "Cannot perform a search.",
               "Lumora Trovix", MB_OK);
  }
  return search;
}

bool CDlgZentaBar::OnSearch(bool refine) {
  if (refine) refine_pending_ = true;
  if (SearchCommand(refine_pending_) == nullptr) {
    refine_pending_ = false;
    return false;
  }
  // Until the search runs, which a selection search puts off to the
  // clipboard timer.
  if (!wait_cursor_) wait_cursor_.emplace();
  const InputValues v = ReadInput();
  // An empty query, or one the history already holds, asks for the text
  // selected in the browser instead.
  const bool selection = advanced_ ? v.advanced.IsEmpty() && v.boolean.IsEmpty()
                                   : v.simple.IsEmpty() || history_.Contains(v.simple);
  if (selection && TrySelectionSearch()) return true;
  return RunSearch();
}

bool CDlgZentaBar::TrySelectionSearch() {
  if (!HasValidBrowser()) return false;
  int kind = 0, depth = 0;
  const HWND target = identifier()(m_hBrowser, &kind, &depth);
  if (target == 0) return false;
  // The copy request is worked out before the clipboard is emptied, so that
  // a browser that cannot be asked leaves the user's clipboard alone.
  HWND html = 0;
  if (kind == 4) {
    const HWND view = ChildWithId(target, 0);
    if (!HasClass(view, "Shell DocObject View")) return false;
    html = ChildWithId(view, kExplorer3HtmlId);
    if (html == 0) html = ChildWithId(view, 0);
    if (!HasClass(html, "HTML_Internet Explorer")) return false;
  } else if (kind < 1 || kind > 5) {
    return false;
  }
  // Emptied and let go at once: the browser must be able to open it.
  if (!OpenClipboard(m_hWnd)) return false;
  const bool emptied = EmptyClipboard() != FALSE;
  CloseClipboard();
  if (!emptied) return false;
  if (kind <= 3) {
    SendMessage(target, WM_COMMAND, kNavigatorCopy, 0);
  } else if (kind == 4) {
    PostMessage(target, kExplorer3Prepare, 0, 0);
    PostMessage(html, WM_COMMAND, kExplorer3Copy, 0);
  } else {
    PostMessage(target, WM_COMMAND, kExplorer4Copy, 0);
  }
  clipboard_interval_ = kFirstClipboardPollMs;
  SetTimer(m_hWnd, kClipboardTimer, clipboard_interval_, nullptr);
  return true;
}

void CDlgZentaBar::OnClipboardTimer() {
  KillTimer(m_hWnd, kClipboardTimer);
  if (clipboard_interval_ == 0) return;
  SetWindowText(rich_edit_, "");
  if (SendMessage(rich_edit_, lumora::kEmCanPaste, 0, 0) != 0) {
    SendMessage(rich_edit_, lumora::kWmPaste, 0, 0);
  }
  const CString pasted = Text(rich_edit_);
  if (pasted.IsEmpty() && clipboard_interval_ < kLastClipboardPollMs) {
    clipboard_interval_ = std::min(clipboard_interval_ * 2, kLastClipboardPollMs);
    SetTimer(m_hWnd, kClipboardTimer, clipboard_interval_, nullptr);
    return;
  }
  clipboard_interval_ = 0;
  if (!pasted.IsEmpty()) {
    const CString query = SelectionQuery(pasted.str());
    if (!query.IsEmpty()) SetWindowText(Control(advanced_ ? kAdvancedQuery : kQueryCombo), query);
  }
  RunSearch();
}

bool CDlgZentaBar::RunSearch() {
  CPISearch* search = SearchCommand(refine_pending_);
  if (search == nullptr) {
    refine_pending_ = false;
    wait_cursor_.reset();
    return false;
  }
  const InputValues v = ReadInput();
  search->SetSearchSettings(AUseDispatcher().GetPort(),
                            static_cast<int32_t>(g_lSelectedScopeId.load()), language_code_);
  const CString simple = Trimmed(v.simple);
  if (advanced_) {
    const QueryDates dates = DateChoiceTexts(static_cast<DateSpec::DATESPECS>(v.date),
                                             std::time(nullptr), v.start, v.end);
    search->SetAdvancedQuery(Trimmed(v.boolean), Trimmed(v.advanced), dates.start, dates.end);
  } else {
    search->SetSimpleQuery(simple);
  }
  const bool ok = search->Search(BrowserOrNone(), refine_pending_);
  if (ok && !advanced_) history_.Add(simple);
  wait_cursor_.reset();
  refine_pending_ = false;
  return ok;
}

void CDlgZentaBar::OpenHome() {
  auto* search = dynamic_cast<CPISearch*>(host_.GetPlugIn(2));
  if (search == nullptr) {
    MessageBox(m_hWnd, "Cannot bring up the initial search page.", "Lumora Trovix", MB_OK);
    return;
  }
  search->SetSearchSettings(AUseDispatcher().GetPort(),
                            static_cast<int32_t>(g_lSelectedScopeId.load()), CString());
  search->SetSimpleQuery(CString());
  search->Search(BrowserOrNone(), false);
}

void CDlgZentaBar::ClearQuery() {
  lumora::SetListSelection(Control(kDateList),
                           last_date_ >= 0 ? last_date_ : static_cast<INT>(DateSpec::GetDate()));
  EnableDateEdits();
  for (UINT id : {kQueryCombo, kBooleanEdit, kAdvancedQuery, kStartDate, kEndDate}) {
    SetWindowText(Control(id), "");
  }
}

void CDlgZentaBar::ShowQuery(const CString& text) {
  if (!advanced_) {
    SetWindowText(Control(kQueryCombo), text);
    history_.Add(text);
    return;
  }
  const bool boolean = text.str().rfind("url:", 0) == 0 || text.str().rfind("link:", 0) == 0;
  SetWindowText(Control(boolean ? kBooleanEdit : kAdvancedQuery), text);
  SetWindowText(Control(boolean ? kAdvancedQuery : kBooleanEdit), "");
}

void CDlgZentaBar::EnableDateEdits() {
  const bool specify = lumora::GetListSelection(Control(kDateList)) == DateSpec::Specify;
  for (UINT id : {kFromLabel, kToLabel, kStartDate, kEndDate}) EnableWindow(Control(id), specify);
}

void CDlgZentaBar::ApplySearchSpaceInput(ALink* node) {
  RebuildLanguageMenu(static_cast<long>(node->LINKIndex()));
  if (auto* service = dynamic_cast<ASearchService*>(node)) {
    const lumora::DeviceContext dc;
    SetWidth(Control(kChooser),
             dc.GetTextExtent(service->LINKName().str()).cx + kVScrollWidth + 10);
    home_tip_.Format("Show %s home page", service->LINKName().str().c_str());
    if (tooltip_) tooltip_->UpdateTipText(Control(kHomeButton), home_tip_);
  }
}

void CDlgZentaBar::RebuildLanguageMenu(long search_space_id) {
  languages_.clear();
  language_index_ = -1;
  language_code_.Empty();
  const AFolderTree* tree = ScopeTree();
  if (tree == nullptr || search_space_id <= 0) return;
  auto* service = dynamic_cast<ASearchService*>(
      const_cast<AFolderTree*>(tree)->FindIndex(static_cast<uint32_t>(search_space_id)));
  if (service == nullptr) return;
  const LanguageMenu menu = BuildLanguageMenu(*service);
  lumora::Menu* bar = BarMenu();
  // The sub-menu goes: the cool menu manager must not keep it converted.
  if (cool_menu_) cool_menu_->RestoreMenus();
  if (bar != nullptr) bar->DeleteMenu(kLanguagesItem, MF_BYPOSITION);
  if (menu.unavailable) {
    if (bar != nullptr) {
      bar->InsertMenu(kLanguagesItem, MF_BYPOSITION | MF_STRING | MF_GRAYED, kLastLanguageCommand,
                      kLanguagesText);
    }
    language_display_.Empty();
  } else {
    languages_ = menu.entries;
    language_code_ = menu.code;
    language_display_ = menu.display;
    language_index_ = menu.selected;
    if (bar != nullptr) {
      lumora::Menu* popup = bar->InsertPopup(kLanguagesItem, kLanguagesText);
      for (size_t i = 0; i < languages_.size(); ++i) {
        const bool grayed = languages_[i].m_nLanguage == 0 && menu.default_grayed;
        popup->AppendMenu(MF_STRING | (grayed ? MF_GRAYED : 0),
                          kFirstLanguageCommand + static_cast<UINT>(i), languages_[i].m_strDisplay);
        popup->SetMenuItemType(static_cast<int>(i), MFT_RADIOCHECK, languages_[i].m_strDisplay, 0);
      }
    }
  }
  ShowLanguage(true);
}

void CDlgZentaBar::OnLanguage(UINT n) {
  language_index_ = static_cast<int>(n);
  if (n >= languages_.size()) {
    language_code_.Empty();
    language_display_.Empty();
    ShowLanguage(true);
    return;
  }
  using L = ASrchSrvLanguage;
  const CLangInfo& entry = languages_[n];
  const long id = g_lSelectedScopeId.load();
  if (const AFolderTree* tree = ScopeTree()) {
    if (auto* service = dynamic_cast<ASearchService*>(
            const_cast<AFolderTree*>(tree)->FindIndex(static_cast<uint32_t>(id)))) {
      // CurrentLanguage takes only the default or a language on offer.
      service->Languages().CurrentLanguage(static_cast<L::LANGUAGES>(entry.m_nLanguage));
    }
  }
  language_code_ = entry.m_strCode;
  language_display_ = entry.m_nLanguage == L::Default
                          ? L::Map(L::DefaultLanguage(false)).EnglishName + "*"
                          : entry.m_strDisplay;
  AUseDispatcher().UpdateLanguage(static_cast<int>(id), entry.m_nLanguage);
  ShowLanguage(true);
}

bool CDlgZentaBar::IsLanguageItemEnabled(size_t i) const {
  if (i >= languages_.size() || languages_[i].m_nLanguage != 0) return true;
  // The default entry, only while the service offers the default.
  if (const AFolderTree* tree = ScopeTree()) {
    if (auto* service = dynamic_cast<ASearchService*>(const_cast<AFolderTree*>(tree)->FindIndex(
            static_cast<uint32_t>(g_lSelectedScopeId.load())))) {
      return service->Languages()(ASrchSrvLanguage::Default);
    }
  }
  return true;
}

void CDlgZentaBar::UpdateLanguageItems(lumora::Menu* menu) {
  for (int i = 0; i < menu->GetMenuItemCount(); ++i) {
    const UINT pos = static_cast<UINT>(i);
    menu->CheckMenuItem(pos, MF_BYPOSITION | (i == language_index_ ? MF_CHECKED : MF_UNCHECKED));
    menu->EnableMenuItem(
        pos,
        MF_BYPOSITION | (IsLanguageItemEnabled(static_cast<size_t>(i)) ? MF_ENABLED : MF_GRAYED));
  }
}

void CDlgZentaBar::ShowLanguage(bool layout) {
  const HWND label = Control(kSearchLabel);
  const HWND display = Control(kLanguage);
  SetWindowText(label, "Search:");
  SizeToText(label, "Search:");
  SetWindowText(display, language_display_);
  if (!language_display_.IsEmpty()) {
    SizeToText(display, language_display_);
    const int wider = std::max(WidthOf(label), WidthOf(display));
    SetWidth(WidthOf(label) < wider ? label : display, wider);
  }
  if (layout) Layout();
}
