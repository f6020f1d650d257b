// The search bar, the program's main window; see CDlgZentaBar.h.
#include "hub/bar/CDlgZentaBar.h"

#include <algorithm>
#include <string>

#include "applib/AFolder.h"
#include "applib/AProcessControl.h"
#include "applib/ASearchService.h"
#include "applib/bar_options.h"
#include "common/common_library.h"
#include "common/indexer_title.h"
#include "common/reg_helpers.h"
#include "dispatcher/AUseDispatcher.h"
#include "hub/bar/run_request.h"
#include "hub/commands/CPCPlugIn.h"
#include "hub/commands/CPIIndex.h"
#include "hub/contentsource/bar_messages.h"
#include "hub/contentsource/interfaces.h"
#include "hub/handover/hub_log.h"
#include "platform/controls/controls.h"
#include "platform/controls/help.h"
#include "platform/controls/message_box.h"
#include "platform/controls/string_ids.h"
#include "platform/kernel/clock.h"
#include "platform/windows/context_help.h"
#include "platform/windows/desktop.h"
#include "platform/windows/gdi.h"
#include "platform/windows/message.h"
#include "platform/windows/message_param.h"
#include "platform/windows/paint.h"
#include "toolbar/settings/AZBConfigInfoData.h"

namespace {

constexpr char kLogSource[] = "CDlgZentaBar";
constexpr UINT kVkF10 = 0x79;
constexpr UINT kWmNcRButtonDown = 0x00A4;
// Help shown as a pop-up for a topic.
constexpr UINT kHelpContextPopup = 0x0008;

// Help contexts of controls and tool bar commands.
constexpr DWORD kHelpIds[] = {1015,  2604, 1024,  2610, 1048,  2600, 1013,  2601, 1012,  2602,
                              1017,  2616, 32786, 2605, 32787, 2606, 32788, 2607, 32789, 2608,
                              32790, 2609, 1030,  2617, 1019,  2611, 1035,  2613, 1021,  2614,
                              1023,  2615, 1032,  2612, 1044,  2618, 0,     0};

// Texts of the string table the bar uses. A tool bar command's string is
// its prompt, a newline and its tip.
struct BarText {
  unsigned id;
  const char* text;
};
constexpr BarText kBarTexts[] = {
    {152, "Open the Lumora Trovix menu"},
    {154, "Choose where to search"},
    {156, "Type the words to search for"},
    {158, "Search"},
    {160, "Search within the last results"},
    {162, "Minimize the bar"},
    {165, "Show %s home page"},
    {167, "Words to search for"},
    {168, "Boolean expression that limits the search"},
    {169, "First day of the dates searched"},
    {170, "Last day of the dates searched"},
    {172, "Dates of the documents searched"},
    {202, "Language of the search; double-click to choose another"},
    {32786, "Find documents similar to this page\nFind Similar"},
    {32787, "Summarize this page\nSummarize"},
    {32788, "Find pages that link to this page\nReferring"},
    {32789, "Find pages of the same site as this page\nSite URLs"},
    {32790, "Remember this page in the index\nRemember This"},
    {57669, "Help on a part of the bar\nHelp"},
    {190, "Search:"},
    {192, "for"},
    {194, "Boolean:"},
    {196, "Date:"},
    {198, "From:"},
    {199, "To:"},
    {501, "This could not be summarized."},
    {510, "Cannot find any similar documents."},
    {520, "Cannot find pages at the same site as the current document."},
    {530, "Cannot find pages that refer (contain links) to this one."},
    {540, "Cannot perform a search."},
    {542, "Cannot bring up the initial search page."},
    {543, "Cannot perform a refine."},
    {550, "Cannot index this page."},
    {600, "&Refine"},
    {601, "Remember &This"},
};
static_assert(lumora::RepeatedId(kBarTexts) == lumora::kNoRepeatedId, "two texts share an id");

// The text of string `id`; empty for one the table lacks.
const char* BarString(unsigned id) {
  for (const BarText& t : kBarTexts) {
    if (t.id == id) return t.text;
  }
  return "";
}

// The tip of a tool bar command: the part of its string after the
// newline; empty without one.
std::string ToolTipOf(unsigned id) {
  const std::string text = BarString(id);
  const size_t newline = text.find('\n');
  return newline == std::string::npos ? std::string() : text.substr(newline + 1);
}

// The help topic of a control or tool bar command; 0 when it has none.
DWORD HelpTopic(UINT id) {
  for (size_t i = 0; kHelpIds[i] != 0; i += 2) {
    if (kHelpIds[i] == id) return kHelpIds[i + 1];
  }
  return 0;
}

struct ControlSpec {
  UINT id;
  const char* class_name;
  const char* text;
  int width;
  int height;
};

// Dialog 142's controls with their sizes in pixels; buttons take their
// bitmap's size once it is loaded.
constexpr ControlSpec kControls[] = {
    {CDlgZentaBar::kMenuButton, "Button", "LM Menu", 18, 22},
    {CDlgZentaBar::kHomeButton, "Button", "Home", 22, 22},
    {CDlgZentaBar::kSearchLabel, "Static", "Search:", 42, 13},
    {CDlgZentaBar::kLanguage, "Static", "", 42, 10},
    {CDlgZentaBar::kChooser, "ComboBox", "", 120, 20},
    {CDlgZentaBar::kForLabel, "Static", "for", 18, 13},
    {CDlgZentaBar::kQueryCombo, "ComboBox", "", 200, 20},
    {CDlgZentaBar::kAdvancedQuery, "Edit", "", 200, 20},
    {CDlgZentaBar::kSearchButton, "Button", "Search", 40, 22},
    {CDlgZentaBar::kRefineButton, "Button", "Refine", 40, 22},
    {CDlgZentaBar::kMinimizeButton, "Button", "_", 13, 12},
    {CDlgZentaBar::kBooleanLabel, "Static", "Boolean:", 48, 13},
    {CDlgZentaBar::kBooleanEdit, "Edit", "", 200, 20},
    {CDlgZentaBar::kDateLabel, "Static", "Date:", 30, 13},
    {CDlgZentaBar::kDateList, "ComboBox", "", 90, 20},
    {CDlgZentaBar::kFromLabel, "Static", "From:", 30, 13},
    {CDlgZentaBar::kStartDate, "Edit", "", 60, 20},
    {CDlgZentaBar::kToLabel, "Static", "To:", 18, 13},
    {CDlgZentaBar::kEndDate, "Edit", "", 60, 20},
};

// Tooltips of the controls: control id, string id.
constexpr UINT kControlTips[][2] = {
    {CDlgZentaBar::kMenuButton, 152},     {CDlgZentaBar::kLanguage, 202},
    {CDlgZentaBar::kChooser, 154},        {CDlgZentaBar::kQueryCombo, 156},
    {CDlgZentaBar::kSearchButton, 158},   {CDlgZentaBar::kRefineButton, 160},
    {CDlgZentaBar::kMinimizeButton, 162}, {CDlgZentaBar::kHomeButton, 165},
    {CDlgZentaBar::kAdvancedQuery, 167},  {CDlgZentaBar::kBooleanEdit, 168},
    {CDlgZentaBar::kStartDate, 169},      {CDlgZentaBar::kEndDate, 170},
    {CDlgZentaBar::kDateList, 172},
};

// The labels sized to their texts: control id, string id.
constexpr UINT kLabels[][2] = {{CDlgZentaBar::kForLabel, 192},
                               {CDlgZentaBar::kBooleanLabel, 194},
                               {CDlgZentaBar::kDateLabel, 196},
                               {CDlgZentaBar::kFromLabel, 198},
                               {CDlgZentaBar::kToLabel, 199}};

constexpr UINT kAdvancedRow[] = {1033, 1019, 1032, 1034, 1035, 1037, 1021, 1039, 1023};

RECT ChildRect(HWND parent, HWND child) {
  RECT r{}, p{};
  GetWindowRect(child, &r);
  GetWindowRect(parent, &p);
  return RECT{r.left - p.left, r.top - p.top, r.right - p.left, r.bottom - p.top};
}

int Width(HWND w) {
  RECT r{};
  GetWindowRect(w, &r);
  return r.right - r.left;
}

int Height(HWND w) {
  RECT r{};
  GetWindowRect(w, &r);
  return r.bottom - r.top;
}

void Place(HWND parent, HWND w, int x, int y, int width) {
  RECT p{};
  GetWindowRect(parent, &p);
  MoveWindow(w, p.left + x, p.top + y, width, Height(w), FALSE);
}

uint64_t NowSeconds() { return lumora::GetClock()->NowMs() / 1000; }

// The search context a command takes before it runs: the server's port and
// the selected search space.
// The search context a command takes before it runs: the server's port,
// the chosen search space and the bar's language.
CPCPlugIn* WithSearchContext(CPCPlugIn* command, const CString& language) {
  command->SetSearchSettings(AUseDispatcher().GetPort(),
                             static_cast<int32_t>(g_lSelectedScopeId.load()), language);
  return command;
}

}  // namespace

CDlgZentaBar::CDlgZentaBar(BrowserIdentifier identify, CommandHost& host,
                           const KitResources& resources)
    : CPCWndZentaBar(identify), host_(host), resources_(resources) {
  last_remember_s_ = NowSeconds();
}

CDlgZentaBar::~CDlgZentaBar() {
  if (m_hWnd != 0) DestroyWindow(m_hWnd);
  AUseDispatcher().SaveScopeTree();
}

BOOL CDlgZentaBar::Create() { return CPCWndZentaBar::Create(RECT{0, 0, 640, 48}); }

HWND CDlgZentaBar::Control(UINT id) const { return GetDlgItem(m_hWnd, static_cast<INT>(id)); }

lumora::Menu* CDlgZentaBar::BarMenu() const { return menu_ ? menu_->GetSubMenu(0) : nullptr; }

const AFolderTree* CDlgZentaBar::ScopeTree() const {
  if (scope_tree_) return scope_tree_();
  return AUseDispatcher().GetScopeTree();
}

void CDlgZentaBar::MakeControls() {
  for (const ControlSpec& c : kControls) {
    // The query is typed into its combo box; the chooser's face opens the
    // pop-up tree of search spaces.
    const DWORD type = c.id == kQueryCombo ? CBS_DROPDOWN : c.id == kChooser ? CBS_DROPDOWNLIST : 0;
    CreateWindowEx(0, c.class_name, c.text, WS_CHILD | WS_VISIBLE | type, 0, 0, c.width, c.height,
                   m_hWnd, c.id);
  }
}

bool CDlgZentaBar::LoadButtons() {
  menu_button_ = std::make_unique<CLMMenuButton>(resources_);
  if (!menu_button_->SubclassDlgItem(kMenuButton, m_hWnd) ||
      !menu_button_->LoadBitmaps(178, 176, 177)) {
    return false;
  }
  menu_button_->SizeToContent();
  home_button_ = std::make_unique<CImageButton>(resources_);
  if (!home_button_->SubclassDlgItem(kHomeButton, m_hWnd) ||
      !home_button_->LoadBitmaps(185, 186, 188, 191, RGB(192, 192, 192))) {
    return false;
  }
  home_button_->SizeToContent();
  search_button_ = std::make_unique<CDibButton>(resources_);
  if (!search_button_->SubclassDlgItem(kSearchButton, m_hWnd) ||
      !search_button_->LoadBitmaps(159, 155, 157, 161)) {
    return false;
  }
  search_button_->SizeToContent();
  refine_button_ = std::make_unique<CDibButton>(resources_);
  if (!refine_button_->SubclassDlgItem(kRefineButton, m_hWnd) ||
      !refine_button_->LoadBitmaps(183, 181, 182, 184)) {
    return false;
  }
  refine_button_->SizeToContent();
  return true;
}

void CDlgZentaBar::BuildMenu() {
  menu_ = std::make_unique<lumora::Menu>();
  lumora::Menu* bar = menu_->AppendPopup("_ZENTABAR_");
  bar->AppendMenu(MF_STRING, kCmdHome, "Search S&pace Home");
  bar->AppendMenu(MF_STRING, kCmdNewSearch, "&New Search");
  bar->AppendMenu(MF_STRING, kCmdAdvanced, "A&dvanced Search");
  bar->AppendPopup("&Languages");
  bar->AppendMenu(MF_SEPARATOR, 0, nullptr);
  bar->AppendMenu(MF_STRING, kCmdSearch, "&Search");
  bar->AppendMenu(MF_STRING, kCmdRefine, BarString(600));
  bar->AppendMenu(MF_STRING, kCmdFindSimilar, "&Find Similar");
  bar->AppendMenu(MF_STRING, kCmdSummarize, "Su&mmarize");
  bar->AppendMenu(MF_STRING, kCmdReferring, "R&eferring");
  bar->AppendMenu(MF_STRING, kCmdSiteURLs, "Site &URLs");
  bar->AppendMenu(MF_STRING, kCmdRemember, BarString(601));
  bar->AppendMenu(MF_SEPARATOR, 0, nullptr);
  bar->AppendMenu(MF_STRING, kCmdOptions, "&Options...");
  bar->AppendMenu(MF_STRING, kCmdHelp, "&Help");
  bar->AppendMenu(MF_STRING, kCmdAbout, "&About Lumora Trovix...");
  bar->AppendMenu(MF_SEPARATOR, 0, nullptr);
  bar->AppendMenu(MF_STRING, kCmdClose, "&Close");
  lumora::Menu* right = menu_->AppendPopup("_ZENTABAR_RIGHT_");
  right->AppendMenu(MF_STRING, kCmdOptions, "&Options...");
  right->AppendMenu(MF_STRING, kCmdHelp, "&Help");
  right->AppendMenu(MF_STRING, kCmdAbout, "&About Lumora Trovix...");
}

BOOL CDlgZentaBar::OnInitDialog() {
  CPCWndZentaBar::OnInitDialog();
  SetWindowLong(m_hWnd, GWL_EXSTYLE,
                static_cast<LONG>(GetWindowLong(m_hWnd, GWL_EXSTYLE) | WS_EX_CONTEXTHELP));
  MakeControls();
  StartInput();
  if (!LoadButtons()) {
    HubLog(kLogSource, __LINE__, "Button bitmaps missing; bar not set up");
    return TRUE;
  }
  language_ctrl_ = std::make_unique<CLanguageCtrl>();
  if (!language_ctrl_->SubclassDlgItem(kLanguage, m_hWnd)) language_ctrl_.reset();
  SendMessage(Control(kMinimizeButton), BM_SETIMAGE, IMAGE_ICON,
              static_cast<LPARAM>(kMinimizeIcon));
  // The button shows only its icon; a person reads it by its tip.
  SetWindowText(Control(kMinimizeButton), BarString(162));
  lumora::LOGFONT italic;
  italic.lfHeight = kLanguageFontHeight;
  italic.lfWeight = lumora::FW_NORMAL;
  italic.lfItalic = 1;
  if (language_font_.Create(italic)) {
    SendMessage(Control(kLanguage), WM_SETFONT, language_font_.handle(), FALSE);
  }
  simple_height_ = Height(Control(kMenuButton)) + 8;
  advanced_height_ = Height(Control(kQueryCombo)) + simple_height_ + 3;
  BuildMenu();
  cool_bar_ = std::make_unique<CMyCoolBar>(resources_);
  if (!cool_bar_->Create(m_hWnd, WS_CHILD | WS_VISIBLE)) cool_bar_.reset();
  cool_menu_ = std::make_unique<CCoolMenuManager>(resources_);
  cool_menu_->Install(m_hWnd);
  if (!cool_menu_->LoadToolbar(129)) HubLog(kLogSource, __LINE__, "No menu images");
  MakeToolTip();
  SendMessage(m_hWnd, WM_SETICON, ICON_BIG, static_cast<LPARAM>(kBarIcon));
  last_remember_s_ = NowSeconds();
  set_up_ = true;
  // Advanced is marked on without touching a control, so the switch to
  // simple mode hides the advanced row.
  advanced_ = true;
  SetAdvanced(false);
  ReloadSettings(0, 0);
  ReloadSettings(1, 0);
  MoveWindow(Control(kMinimizeButton), 0, 0, 13, 12, FALSE);
  SizeLabels();
  accelerators_ = BarAccelerators();
  cool_menu_->SetAccelerators(accelerators_.entries());
  UpdateToolBar();
  Layout();
  return TRUE;
}

lumora::AcceleratorTable CDlgZentaBar::BarAccelerators() {
  return lumora::AcceleratorTable({{FVIRTKEY, kVkF10, kCmdMenu}});
}

void CDlgZentaBar::MakeToolTip() {
  tooltip_ = std::make_unique<lumora::ToolTip>(m_hWnd);
  for (const auto& [control, string] : kControlTips) {
    const char* text = control == kHomeButton && !home_tip_.IsEmpty()
                           ? static_cast<const char*>(home_tip_)
                           : BarString(string);
    tooltip_->AddTool(Control(control), text);
  }
  // The tool bar's buttons ask the bar for their tips; they show only
  // images, so a person reads each by its tip.
  if (cool_bar_) {
    CCoolToolBar& tool_bar = cool_bar_->GetToolBar();
    for (UINT command : tool_bar.commands()) {
      if (command == ID_SEPARATOR) continue;
      tooltip_->AddToolId(command, LPSTR_TEXTCALLBACK);
      tool_bar.SetButtonText(command, ToolTipOf(command));
    }
  }
}

void CDlgZentaBar::UpdateToolBar() {
  if (cool_bar_) {
    cool_bar_->GetToolBar().UpdateButtons([this](UINT id) { return IsCommandEnabled(id); });
  }
}

void CDlgZentaBar::SizeLabels() {
  const lumora::DeviceContext dc;
  for (const auto& [control, string] : kLabels) {
    const HWND label = Control(control);
    SetWindowText(label, BarString(string));
    const SIZE size = dc.GetTextExtent(BarString(string));
    RECT r{};
    GetWindowRect(label, &r);
    MoveWindow(label, r.left, r.top, size.cx, size.cy, FALSE);
  }
}

void CDlgZentaBar::OnToolTipText(TOOLTIPTEXT* request) const {
  UINT id = request->hdr.idFrom;
  if (request->uFlags & TTF_IDISHWND) id = static_cast<UINT>(GetDlgCtrlID(id));
  const std::string tip = ToolTipOf(id);
  const size_t n = std::min(tip.size(), sizeof request->szText - 1);
  tip.copy(request->szText, n);
  request->szText[n] = '\0';
  request->lpszText = nullptr;
}

CString CDlgZentaBar::home_tooltip() const {
  if (!tooltip_) return CString();
  return CString(tooltip_->GetText(Control(kHomeButton)).c_str());
}

int CDlgZentaBar::GetBarHeight(BOOL docked) {
  if (simple_height_ < 0) return CPCWndZentaBar::GetBarHeight(docked);
  return advanced_ ? advanced_height_ : simple_height_;
}

void CDlgZentaBar::Layout() {
  if (!set_up_) return;
  const HWND query = Control(advanced_ ? kAdvancedQuery : kQueryCombo);
  std::vector<CZBControlInfo> row = {{Control(kMenuButton), 1, 0},  {Control(kHomeButton), 3, 4},
                                     {Control(kSearchLabel), 5, 2}, {Control(kChooser), 1, 4},
                                     {Control(kForLabel), 3, 7},    {query, 2, 4},
                                     {Control(kSearchButton), 2, 4}};
  if (refine_shown_) row.emplace_back(Control(kRefineButton), 3, 4);
  row.emplace_back(Control(kMinimizeButton), 2, 2);
  const int cool_width = cool_bar_ ? static_cast<int>(cool_bar_->GetBarSize().cx) : 0;
  RECT window{};
  GetWindowRect(m_hWnd, &window);
  const int width = window.right - window.left;
  int rest = 0;
  for (const CZBControlInfo& c : row) {
    rest += c.gap();
    if (c.control() != query) rest += Width(c.control());
  }
  const int query_width = std::max(kMinQueryWidth, width - rest - cool_width - 9);
  int x = 0;
  for (size_t i = 0; i + 1 < row.size(); ++i) {
    const CZBControlInfo& c = row[i];
    const int w = c.control() == query ? query_width : Width(c.control());
    Place(m_hWnd, c.control(), x + c.gap(), c.offset() + 1, w);
    x += c.gap() + w;
  }
  if (cool_bar_) {
    RECT p{};
    GetWindowRect(m_hWnd, &p);
    const HWND cb = cool_bar_->GetSafeHwnd();
    MoveWindow(cb, p.left + x + 3, p.top + 2, cool_width,
               static_cast<int>(cool_bar_->GetBarSize().cy), FALSE);
  }
  const CZBControlInfo& last = row.back();
  Place(m_hWnd, last.control(), x + 3 + cool_width + last.gap(), last.offset(),
        Width(last.control()));
  const RECT label = ChildRect(m_hWnd, Control(kSearchLabel));
  Place(m_hWnd, Control(kLanguage), label.left, label.bottom - 1, Width(Control(kLanguage)));
  if (advanced_) {
    const int y = 26;
    const RECT chooser = ChildRect(m_hWnd, Control(kChooser));
    const HWND boolean_label = Control(kBooleanLabel);
    int x2 = chooser.left - 1 - Width(boolean_label);
    Place(m_hWnd, boolean_label, x2, y + 8, Width(boolean_label));
    x2 += Width(boolean_label);
    const CZBControlInfo second[] = {{Control(kBooleanEdit), 1, 6}, {Control(kDateLabel), 3, 8},
                                     {Control(kDateList), 1, 5},    {Control(kFromLabel), 3, 8},
                                     {Control(kStartDate), 1, 6},   {Control(kToLabel), 3, 8},
                                     {Control(kEndDate), 1, 6}};
    int others = 0;
    for (size_t i = 1; i < std::size(second); ++i)
      others += second[i].gap() + Width(second[i].control());
    const int boolean_width = std::max(kMinQueryWidth, width - x2 - others - second[0].gap() -
                                                           Width(Control(kMinimizeButton)) - 8);
    for (const CZBControlInfo& c : second) {
      const int w = c.control() == Control(kBooleanEdit) ? boolean_width : Width(c.control());
      Place(m_hWnd, c.control(), x2 + c.gap(), y + c.offset(), w);
      x2 += c.gap() + w;
    }
  }
}

bool CDlgZentaBar::HasValidBrowser() const { return m_hBrowser != 0 && IsWindow(m_hBrowser); }

HWND CDlgZentaBar::BrowserOrNone() const { return HasValidBrowser() ? m_hBrowser : 0; }

void CDlgZentaBar::SetPageURL(const CString& url, BOOL forced) {
  if (url == page_url_ && !forced) return;
  if (!HasValidBrowser() || url.IsEmpty() || IsIconic(m_hBrowser)) {
    if (!page_url_.IsEmpty()) {
      flags_ = Flags{};
      page_url_.Empty();
    }
    UpdateToolBar();
    return;
  }
  page_url_ = url;
  CString temp;
  flags_.find_similar = flags_.site_urls = flags_.remember = flags_.referring = true;
  flags_.search = true;
  flags_.summarize = host_.GetTempDirectory(temp);
  // A local search space other than the bar's own pages has no site or
  // referring pages to offer.
  if (const AFolderTree* tree = ScopeTree()) {
    ALink* node =
        const_cast<AFolderTree*>(tree)->FindIndex(static_cast<uint32_t>(g_lSelectedScopeId.load()));
    auto* service = dynamic_cast<ASearchService*>(node);
    if (service != nullptr && service->Type() == 0 && service->LINKIdent() != 1004) {
      flags_.site_urls = flags_.referring = false;
    }
  }
  UpdateToolBar();
}

void CDlgZentaBar::ShowPageURL(const CString& url, LONG /*kind*/) { SetPageURL(url, FALSE); }

BOOL CDlgZentaBar::AttachToBrowser(HWND window) {
  const BOOL attached = CPCWndZentaBar::AttachToBrowser(window);
  if (attached) SetPageURL(kAttachedPlaceholder, TRUE);
  return attached;
}

void CDlgZentaBar::OnBrowserClosed(HWND window) {
  CPCWndZentaBar::OnBrowserClosed(window);
  SetPageURL("", FALSE);
}

BOOL CDlgZentaBar::PlaceElsewhere(HWND window, BOOL allow_minimized, BOOL allow_same) {
  const BOOL placed = CPCWndZentaBar::PlaceElsewhere(window, allow_minimized, allow_same);
  if (!HasValidBrowser()) SetPageURL("", FALSE);
  return placed;
}

void CDlgZentaBar::SelectSearchSpace() {
  const AFolderTree* tree = ScopeTree();
  if (tree == nullptr) return;
  ALink* node =
      const_cast<AFolderTree*>(tree)->FindIndex(static_cast<uint32_t>(g_lSelectedScopeId.load()));
  if (node == nullptr) return;
  ApplySearchSpaceInput(node);
  if (auto* service = dynamic_cast<ASearchService*>(node)) {
    ShowRefine(service->Refine() != 0);
    SetPageURL(page_url_, TRUE);
  }
  Layout();
  SetFocus(Control(advanced_ ? kAdvancedQuery : kQueryCombo));
}

void CDlgZentaBar::ShowRefine(bool show) {
  if (show == refine_shown_) return;
  refine_shown_ = show;
  ShowWindow(Control(kRefineButton), show ? SW_SHOW : SW_HIDE);
  if (lumora::Menu* bar = BarMenu()) {
    if (show) {
      bar->InsertMenu(6, MF_BYPOSITION | MF_STRING, kCmdRefine, BarString(600));
    } else {
      bar->DeleteMenu(kCmdRefine, MF_BYCOMMAND);
    }
  }
}

void CDlgZentaBar::SetIndexingMode(int mode) {
  if (mode == indexing_mode_) return;
  indexing_mode_ = mode;
  if (cool_bar_) cool_bar_->ShowRememberButton(mode == 1);
  Layout();
  if (lumora::Menu* bar = BarMenu()) {
    bar->DeleteMenu(kCmdRemember, MF_BYCOMMAND);
    if (mode == 1) {
      bar->InsertMenu(refine_shown_ ? 11 : 10, MF_BYPOSITION | MF_STRING, kCmdRemember,
                      BarString(601));
    }
  }
  auto_indexing_ = mode == 0;
  if (CPCPlugIn* index = host_.GetPlugIn(0)) {
    if (auto_indexing_) {
      index->AttachToManager();
    } else {
      index->DetachFromManager();
    }
  }
}

void CDlgZentaBar::SetAdvanced(bool advanced) {
  if (advanced == advanced_) return;
  advanced_ = advanced;
  for (UINT id : kAdvancedRow) ShowWindow(Control(id), advanced ? SW_SHOW : SW_HIDE);
  ShowWindow(Control(kQueryCombo), advanced ? SW_HIDE : SW_SHOW);
  EnableDateEdits();
  SetFocus(Control(advanced ? kAdvancedQuery : kQueryCombo));
  RECT r{};
  GetWindowRect(m_hWnd, &r);
  MoveWindow(m_hWnd, r.left, r.top, r.right - r.left, GetBarHeight(m_nMode == kDocked), TRUE);
  Layout();
}

void CDlgZentaBar::ReloadSettings(WPARAM what, LPARAM flag) {
  if (what == 0) {
    const int type = static_cast<int>(SearchType::GetSearchType());
    if (type != last_search_type_) {
      last_search_type_ = type;
      SetAdvanced(type > 0);
    }
    const int date = static_cast<int>(DateSpec::GetDate());
    if (date != last_date_) {
      last_date_ = date;
      lumora::SetListSelection(Control(kDateList), date);
    }
    RebuildLanguageMenu(g_lSelectedScopeId.load());
    return;
  }
  if (what != 1) return;
  const int old_location = gZBConfigInfoData.GetLocation();
  const int old_attached = gZBConfigInfoData.GetAttached();
  const int old_desktop = gZBConfigInfoData.GetDesktop();
  gZBConfigInfoData.Reload();
  m_bAutoHideWanted = gZBConfigInfoData.GetAutoHide() != 0;
  SetAutomatic(FALSE);
  const int location = gZBConfigInfoData.GetLocation();
  const int indexing = gZBConfigInfoData.GetIndexing() != 0 ? 1 : 0;
  if (flag != 0 && location == old_location && gZBConfigInfoData.GetAttached() == old_attached &&
      gZBConfigInfoData.GetDesktop() == old_desktop) {
    SetIndexingMode(indexing);
    return;
  }
  const int desktop_edge = gZBConfigInfoData.GetDesktop() == 1 ? 3 : 1;
  const int browser_edge = gZBConfigInfoData.GetAttached() == 1 ? 3 : 1;
  switch (location) {
    case 0:
      m_bAllowDock = TRUE;
      m_bAllowAttach = FALSE;
      m_bAllowFloat = FALSE;
      SetEdges(desktop_edge, browser_edge);
      SetMode(kDocked);
      ShowWindow(m_hWnd, SW_SHOWNORMAL);
      break;
    case 1:
      m_bAllowDock = FALSE;
      m_bAllowAttach = TRUE;
      m_bAllowFloat = FALSE;
      SetEdges(desktop_edge, browser_edge);
      SetMode(kAttached);
      ShowWindow(m_hWnd, HasValidBrowser() ? SW_SHOWNORMAL : SW_SHOWMINIMIZED);
      break;
    case 2:
      m_bAllowDock = TRUE;
      m_bAllowAttach = TRUE;
      m_bAllowFloat = FALSE;
      SetEdges(desktop_edge, browser_edge);
      SetAutomatic(TRUE);
      ShowWindow(m_hWnd, SW_SHOWNORMAL);
      break;
    case 3:
      m_bAllowDock = FALSE;
      m_bAllowAttach = FALSE;
      m_bAllowFloat = TRUE;
      SetMode(kFloating);
      ShowWindow(m_hWnd, SW_SHOWNORMAL);
      break;
    default:
      break;  // an unknown location keeps the placement
  }
  SetIndexingMode(indexing);
}

void CDlgZentaBar::PlaceAtStart() {
  const int location = gZBConfigInfoData.GetLocation();
  if ((location == 1 || location == 2) && !HasValidBrowser()) {
    if (!CPCWndZentaBar::PlaceElsewhere(m_hWnd, FALSE, FALSE) && location == 1) MinimizeBar(TRUE);
  }
  Layout();
}

bool CDlgZentaBar::IsCommandEnabled(UINT id) const {
  const bool page = HasValidBrowser();
  switch (id) {
    case kCmdFindSimilar:
      return flags_.find_similar && page;
    case kCmdSummarize:
      return flags_.summarize && page;
    case kCmdReferring:
      return flags_.referring && page;
    case kCmdSiteURLs:
      return flags_.site_urls && page;
    case kCmdRemember:
      return flags_.remember && page;
    case kCmdSearch:
      return flags_.search;
    case kCmdRefine:
      return refine_shown_;
    default:
      if (id >= kFirstLanguageCommand && id <= kLastLanguageCommand) {
        return IsLanguageItemEnabled(id - kFirstLanguageCommand);
      }
      return true;
  }
}

void CDlgZentaBar::UpdateMenu(lumora::Menu* menu) {
  for (int i = 0; i < menu->GetMenuItemCount(); ++i) {
    UINT id = menu->GetMenuItemID(i);
    // An item that opens a sub-menu takes the state of the sub-menu's
    // first item.
    if (id == 0xFFFFFFFF) {
      const lumora::Menu* sub = menu->GetSubMenu(i);
      id = sub != nullptr && sub->GetMenuItemCount() > 0 ? sub->GetMenuItemID(0) : 0;
    }
    if (id == 0 || id == 0xFFFFFFFF) continue;
    menu->EnableMenuItem(static_cast<UINT>(i),
                         MF_BYPOSITION | (IsCommandEnabled(id) ? MF_ENABLED : MF_GRAYED));
    if (id == kCmdAdvanced) {
      menu->CheckMenuItem(static_cast<UINT>(i),
                          MF_BYPOSITION | (advanced_ ? MF_CHECKED : MF_UNCHECKED));
    }
  }
}

void CDlgZentaBar::TrackMenu(lumora::Menu* menu, HWND anchor) {
  if (menu == nullptr || anchor == 0) return;
  RECT r{};
  GetWindowRect(anchor, &r);
  menu->TrackPopupMenu(TPM_LEFTBUTTON | TPM_RIGHTBUTTON, r.left + 3, r.bottom - 1, m_hWnd);
}

CPCPlugIn* CDlgZentaBar::Slot(int n, unsigned missing_string) const {
  CPCPlugIn* plug_in = host_.GetPlugIn(n);
  if (plug_in == nullptr && missing_string != 0) {
    MessageBox(m_hWnd, BarString(missing_string), "Lumora Trovix", MB_OK);
  }
  return plug_in;
}

void CDlgZentaBar::OnRemember() {
  const uint64_t now = NowSeconds();
  if (now - last_remember_s_ < kRememberIntervalMs / 1000) return;
  last_remember_s_ = now;
  if (CPCPlugIn* index = Slot(0, 550)) index->Go(BrowserOrNone());
}

void CDlgZentaBar::RunCommand(UINT id) {
  switch (id) {
    case kHomeButton:
    case kCmdHome:
      OpenHome();
      break;
    case kCmdNewSearch:
      ClearQuery();
      OpenHome();
      break;
    case kCmdAdvanced:
      SetAdvanced(!advanced_);
      break;
    case kCmdFindSimilar:
      if (CPCPlugIn* p = Slot(6, 510)) WithSearchContext(p, language_code_)->Go(BrowserOrNone());
      break;
    case kCmdSummarize:
      if (CPCPlugIn* p = Slot(5, 501)) p->Go(BrowserOrNone());
      break;
    case kCmdReferring:
      if (CPCPlugIn* p = Slot(3, 530)) WithSearchContext(p, language_code_)->Go(BrowserOrNone());
      break;
    case kCmdSiteURLs:
      if (CPCPlugIn* p = Slot(4, 520)) WithSearchContext(p, language_code_)->Go(BrowserOrNone());
      break;
    case kCmdRemember:
      OnRemember();
      break;
    case kCmdOptions:
    case kCmdAbout: {
      AProcessControl control;
      if (id == kCmdOptions) {
        control.showConfigure();
      } else {
        control.showAbout();
      }
      if (HWND indexer = FindWindow(nullptr, tiv_cmn::kIndexerTitle)) {
        PostMessage(indexer, WM_SETFOCUS, static_cast<WPARAM>(m_hWnd), 0);
      }
      break;
    }
    case kCmdHelp:
      WinHelp(m_hWnd, GetHelpFilePath(), HELP_FINDER, nullptr);
      break;
    case kCmdClose:
      PostMessage(m_hWnd, WM_CLOSE, 0, 0);
      break;
    case kMinimizeButton:
      MinimizeBar(TRUE);
      break;
    case kMenuButton:
      // A click on the menu button opens the menu through the button, which
      // shows itself pressed meanwhile.
      if (menu_button_ && menu_button_->GetHwnd() != 0) {
        menu_button_->OpenMenu();
      } else {
        TrackMenu(BarMenu(), Control(kMenuButton));
      }
      break;
    case kCmdMenu:
      TrackMenu(BarMenu(), Control(kMenuButton));
      break;
    case kContextHelpButton:
    case kCmdContextHelp:
      SendMessage(m_hWnd, WM_SYSCOMMAND, SC_CONTEXTHELP, 0);
      break;
    case kCmdLanguageMenu:
      if (lumora::Menu* bar = BarMenu()) TrackMenu(bar->GetSubMenu(3), Control(kLanguage));
      SetFocus(Control(advanced_ ? kAdvancedQuery : kQueryCombo));
      break;
    default:
      break;
  }
}

void CDlgZentaBar::OnRunRequest(WPARAM wparam) {
  CString request;
  GetRegValue(HKEY_LOCAL_MACHINE, kZentabarKey, "TIVRunRequest", request);
  if (request.IsEmpty()) return;
  if (!IsLocalServerLink(request.str(), AUseDispatcher().GetPort())) {
    HubLog(kLogSource, __LINE__, "Run request dropped: not a link of the local server");
    return;
  }
  CPCPlugIn* search = host_.GetPlugIn(2);
  if (search == nullptr) return;
  search->Go(BrowserOrNone());
  const bool offline = wparam == 0;
  if (run_request_) {
    run_request_(search, request, offline);
    return;
  }
  // Offline the link may become a file of the server's answer, for which
  // the command needs the server's port.
  WithSearchContext(search, search->language())
      ->OpenSearchURL(false, request, CString(), CString(), CString(), false, false, offline);
}

void CDlgZentaBar::OnHelp(LPARAM lparam) {
  auto* info = static_cast<HELPINFO*>(lumora::ParamToPointer(lparam));
  if (info == nullptr) return;
  HWND control = info->hItemHandle;
  if (control == 0) control = Control(static_cast<UINT>(info->iCtrlId));
  // Over the tool bar the topic is that of the button's command: the
  // button asked about, or the one under the mouse.
  if (cool_bar_ && control != 0) {
    const CCoolToolBar& tool_bar = cool_bar_->GetToolBar();
    UINT command = 0;
    if (control == tool_bar.GetSafeHwnd()) {
      command = tool_bar.CommandAt(info->MousePos);
    } else if (GetParent(control) == tool_bar.GetSafeHwnd()) {
      command = static_cast<UINT>(GetDlgCtrlID(control));
    }
    if (command != 0 || control == tool_bar.GetSafeHwnd()) {
      WinHelpTopic(control, GetHelpFilePath(), kHelpContextPopup, HelpTopic(command));
      return;
    }
  }
  WinHelp(control, GetHelpFilePath(), HELP_WM_HELP, kHelpIds);
}

bool CDlgZentaBar::PreTranslateMessage(const MSG& msg) {
  if (tooltip_) tooltip_->RelayEvent(msg);
  if (msg.message < WM_KEYFIRST || msg.message > WM_KEYLAST || m_hWnd == 0) return false;
  if (msg.hwnd != m_hWnd && !IsChild(m_hWnd, msg.hwnd)) return false;
  return TranslateAccelerator(m_hWnd, accelerators_, &msg) != 0;
}

LRESULT CDlgZentaBar::OnShowBar() {
  if (IsIconic(m_hWnd)) ShowWindow(m_hWnd, SW_SHOWNORMAL);
  SetForegroundWindow(m_hWnd);
  // A pop-up the person last worked in comes forward with the bar.
  if (const HWND popup = GetLastActivePopup(m_hWnd); popup != 0 && popup != m_hWnd) {
    SetForegroundWindow(popup);
  }
  return 1;
}

void CDlgZentaBar::OnRightClick() {
  if (!menu_) return;
  POINT p{};
  GetCursorPos(&p);
  menu_->GetSubMenu(1)->TrackPopupMenu(TPM_LEFTBUTTON | TPM_RIGHTBUTTON, p.x, p.y, m_hWnd);
}

void CDlgZentaBar::OnPaletteChanged(HWND changed_by) {
  // The menu button's own palette change needs no repaint of the bar.
  if (changed_by != Control(kMenuButton)) InvalidateRect(m_hWnd, nullptr, TRUE);
}

void CDlgZentaBar::OnInitMenuPopup(WPARAM wparam, LPARAM lparam) {
  auto* menu = static_cast<lumora::Menu*>(lumora::ParamToPointer(static_cast<LPARAM>(wparam)));
  if (menu != nullptr && HIWORD(lparam) == 0) UpdateMenu(menu);
}

void CDlgZentaBar::OnCommandMessage(WPARAM wparam, LPARAM lparam) {
  // In context-help mode a click on a control asks for its help instead.
  const HWND control = static_cast<HWND>(lparam);
  if (control != 0 && lumora::ContextHelpWindow() == m_hWnd && lumora::ClickForHelp(control)) {
    return;
  }
  RunCommand(LOWORD(wparam));
}

void CDlgZentaBar::OnTimer(WPARAM id) {
  if (id == CPIIndex::kQueueTimer) {
    if (auto* index = dynamic_cast<CPIIndex*>(host_.GetPlugIn(0))) index->ProcessIndexQueue();
  } else if (id == kSubscribeTimer) {
    RetrySubscription(host_.GetContentSourceMgr());
  }
}

void CDlgZentaBar::OnDestroy() {
  if (auto_indexing_) {
    if (CPCPlugIn* index = host_.GetPlugIn(0)) index->DetachFromManager();
    auto_indexing_ = false;
  }
}

LRESULT CDlgZentaBar::WindowProc(UINT message, WPARAM wparam, LPARAM lparam) {
  if (LRESULT result = 0; OnInputMessage(message, wparam, lparam, &result)) return result;
  switch (message) {
    case kProbe:
      return kIdentityWord;
    case kClose:
    case WM_CLOSE:
      return CPCWndZentaBar::WindowProc(WM_CLOSE, 0, 0);
    case kShowBar:
      return OnShowBar();
    case kRunRequest:
      OnRunRequest(wparam);
      return 1;
    case kDdeContent:
      return DeliverPostedContent(host_.GetContentSourceMgr(), lparam);
    case WM_HELP:
      OnHelp(lparam);
      return TRUE;
    case WM_NOTIFY:
      // Only the bar's own tooltip sends text requests.
      if (void* p = lumora::ParamToPointer(lparam);
          p != nullptr && static_cast<NMHDR*>(p)->code == TTN_NEEDTEXT) {
        OnToolTipText(static_cast<TOOLTIPTEXT*>(p));
        return 0;
      }
      break;
    case kWmNcRButtonDown:
      OnRightClick();
      return 0;
    case WM_PALETTECHANGED:
      OnPaletteChanged(static_cast<HWND>(wparam));
      return 0;
    case WM_SIZE:
      if (wparam == SIZE_RESTORED || wparam == SIZE_MAXIMIZED) Layout();
      break;
    case WM_INITMENUPOPUP:
      OnInitMenuPopup(wparam, lparam);
      return 0;
    case WM_COMMAND:
      OnCommandMessage(wparam, lparam);
      return 0;
    case WM_TIMER:
      OnTimer(wparam);
      break;  // the bar window's own timers too
    case WM_DESTROY:
      OnDestroy();
      break;
    default:
      break;
  }
  return CPCWndZentaBar::WindowProc(message, wparam, lparam);
}
