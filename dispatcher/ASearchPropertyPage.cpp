// The search page; see ASearchPropertyPage.h.
#include "dispatcher/ASearchPropertyPage.h"

#include <cstdio>
#include <string>
#include <vector>

#include "applib/ASearchService.h"
#include "applib/ASrchSrvLanguage.h"
#include "applib/bar_options.h"
#include "common/reg_helpers.h"
#include "dispatcher/server_context.h"
#include "dispatcher/strings.h"
#include "platform/controls/controls.h"
#include "platform/controls/message_box.h"
#include "platform/controls/tree_control.h"
#include "platform/windows/message.h"

using namespace search_page;

namespace {

// The id of labels and group boxes that nothing refers to.
constexpr UINT kStatic = 0xFFFF;
constexpr UINT kColourControls[] = {
    1046, 1047, 1048, kForeground, kBackground, kExample, kRestoreDefaults};
constexpr unsigned kCaption = kStrPagesCaption;

// "#rrggbb" as 0xRRGGBB; false when it is no such text.
bool ReadColour(const CString& text, uint32_t* rgb) {
  unsigned r = 0, g = 0, b = 0;
  char end = 0;
  if (std::sscanf(text, "#%02x%02x%02x%c", &r, &g, &b, &end) != 3) return false;
  *rgb = r << 16 | g << 8 | b;
  return true;
}

int ColourIndex(uint32_t rgb) {
  for (int i = 0; i < static_cast<int>(std::size(kColours)); ++i) {
    if (kColours[i].rgb == rgb) return i;
  }
  return -1;
}

CString ColourText(uint32_t rgb) {
  char text[8];
  std::snprintf(text, sizeof text, "#%02x%02x%02x", (rgb >> 16) & 0xff, (rgb >> 8) & 0xff,
                rgb & 0xff);
  return CString(text);
}

// A web or news service: shown in the tree, enabled by its check.
bool IsWebService(ALink* link) {
  auto* service = dynamic_cast<ASearchService*>(link);
  return service != nullptr && service->Type() != 0;
}

}  // namespace

ASearchPropertyPage::ASearchPropertyPage(ServerContext& server)
    : CCSPropertyPage(132, LoadDispatcherString(kStrSearchPage).str()), server_(server) {
  // The page checks its radios and boxes itself (OnCommand). Each group box
  // holds the controls after it; each label comes before what it names.
  AddControl(1031, "Button", LoadDispatcherString(kStrSearchPage + 1), BS_GROUPBOX);
  AddControl(kTree, "SysTreeView32");
  AddControl(kStatic, "Button", LoadDispatcherString(kStrSearchPage + 10), BS_GROUPBOX);
  AddControl(kSimple, "Button", LoadDispatcherString(kStrSearchPage + 2), BS_RADIOBUTTON);
  AddControl(kAdvanced, "Button", LoadDispatcherString(kStrSearchPage + 3), BS_RADIOBUTTON);
  AddControl(kNaturalLanguage, "Button", LoadDispatcherString(kStrSearchPage + 4), BS_CHECKBOX);
  AddControl(kStatic, "Static", LoadDispatcherString(kStrSearchPage + 11));
  AddControl(kDate, "ComboBox");
  AddControl(kStatic, "Static", LoadDispatcherString(kStrSearchPage + 12));
  AddControl(kLanguage, "ComboBox");
  AddControl(1030, "Button", LoadDispatcherString(kStrSearchPage + 13), BS_GROUPBOX);
  AddControl(kCompactLocal, "Button", LoadDispatcherString(kStrSearchPage + 5), BS_CHECKBOX);
  AddControl(kCompactWeb, "Button", LoadDispatcherString(kStrSearchPage + 6), BS_CHECKBOX);
  AddControl(kCompactNews, "Button", LoadDispatcherString(kStrSearchPage + 7), BS_CHECKBOX);
  AddControl(1036, "Static", LoadDispatcherString(kStrSearchPage + 14));
  AddControl(kPerPage, "Edit");
  AddControl(kPerPageSpin, "msctls_updown32");
  AddControl(1032, "Button", LoadDispatcherString(kStrSearchPage + 15), BS_GROUPBOX);
  AddControl(kHighlight, "Button", LoadDispatcherString(kStrSearchPage + 8), BS_CHECKBOX);
  // Owner-drawn: each line shows its colour beside its name.
  constexpr DWORD kColourCombo = CBS_OWNERDRAWFIXED;
  AddControl(1047, "Static", LoadDispatcherString(kStrSearchPage + 16));
  AddControl(kForeground, "ComboBox", "", kColourCombo);
  AddControl(1048, "Static", LoadDispatcherString(kStrSearchPage + 17));
  AddControl(kBackground, "ComboBox", "", kColourCombo);
  AddControl(1046, "Static", LoadDispatcherString(kStrSearchPage + 18));
  AddControl(kExample, "Edit", "", ES_READONLY);
  AddControl(kRestoreDefaults, "Button", LoadDispatcherString(kStrSearchPage + 9));
  try {
    tree_.Load(AFolderTree::kValueName);
  } catch (const std::exception& e) {
    server_.Log().LogError(__FILE__, __LINE__, e.what());
  }
}

const DWORD* ASearchPropertyPage::GetHelpIDs() {
  static const DWORD kIds[] = {1031, 2201, 1029, 2202, 1056, 2203, 1057, 2204, 1053, 2205,
                               1058, 2206, 1060, 2207, 1030, 2208, 1033, 2209, 1034, 2210,
                               1035, 2211, 1036, 2213, 1037, 2213, 1032, 2218, 1038, 2219,
                               1042, 2220, 1044, 2221, 1051, 2222, 0,    0};
  return kIds;
}

void ASearchPropertyPage::FillTree(AFolder& folder, HTREEITEM parent) {
  if (folder.IsEmpty()) return;
  TVINSERTSTRUCT is;
  is.hParent = parent;
  is.item.mask = TVIF_TEXT | TVIF_PARAM | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
  is.item.pszText = folder.LINKName().str();
  is.item.lParam = static_cast<LPARAM>(folder.LINKIndex());
  is.item.iImage = 1;
  is.item.iSelectedImage = 0;
  const HTREEITEM item = tree_ctrl_.InsertItem(&is, folder.LINKActive());
  if (parent == TVI_ROOT) root_item_ = item;
  const HWND tree = GetDlgItem(kTree);
  for (ALink* link : folder.Children()) {
    if (auto* child = dynamic_cast<AFolder*>(link)) {
      FillTree(*child, item);
      continue;
    }
    const int kind = link->LINKType();
    if ((kind == 1 || kind == 2) && !IsWebService(link)) continue;
    const int image_kind = link->LINKIdent() == 0 ? 0 : kind;
    TVINSERTSTRUCT li;
    li.hParent = item;
    li.item.mask = TVIF_TEXT | TVIF_PARAM | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
    li.item.pszText = link->LINKName().str();
    li.item.lParam = static_cast<LPARAM>(link->LINKIndex());
    if (image_kind >= 1 && image_kind <= 5) {
      last_image_ = last_selected_image_ = image_kind + 1;
    }
    li.item.iImage = last_image_;
    li.item.iSelectedImage = last_selected_image_;
    tree_ctrl_.InsertItem(&li, link->LINKActive());
  }
  if (parent != TVI_ROOT && lumora::TreeGetChild(tree, item) == 0)
    lumora::TreeDeleteItem(tree, item);
}

BOOL ASearchPropertyPage::OnInitDialog() {
  const HWND tree = GetDlgItem(kTree);
  tree_ctrl_.Attach(tree);
  // Folder image, then image kinds 1 to 5 (bitmaps 159, 160, 165 to 169).
  lumora::TreeSetImageList(tree, TVSIL_NORMAL, 7);
  tree_ctrl_.SetupImages();
  FillTree(tree_, TVI_ROOT);
  if (root_item_ != 0) lumora::TreeExpand(tree, root_item_, TVE_EXPAND);

  query_type_ = SearchType::GetSearchType() > 0 ? 1 : 0;
  CheckDlgButton(kSimple, query_type_ == 0);
  CheckDlgButton(kAdvanced, query_type_ == 1);

  for (int i = 0; i < DateSpec::kCount; ++i) {
    AddItem(kDate, DateSpec::strDateSpec[i]);
    SetItemData(kDate, i, i);
  }
  SetSelection(kDate, DateSpec::GetDate());

  const int language = ASrchSrvLanguage::DefaultLanguage(false);
  for (int l = 1; l < ASrchSrvLanguage::kCount; ++l) {
    const INT at = AddItem(kLanguage, ASrchSrvLanguage::LANGUAGE_CODES[l].EnglishName.str());
    SetItemData(kLanguage, at, l);
    if (l == language) SetSelection(kLanguage, at);
  }

  CConfigInfo& config = server_.Config();
  CheckDlgButton(kCompactLocal, config.ResultFormat(0) == "c");
  CheckDlgButton(kCompactWeb, config.ResultFormat(1) == "c");
  CheckDlgButton(kCompactNews, config.ResultFormat(2) == "c");
  CheckDlgButton(kNaturalLanguage, config.ExpandQueries());

  const uint32_t max = config.MaxResults();
  per_page_digits_ = std::to_string(max).size();
  lumora::RangeState spin;
  spin.min = 1;
  spin.max = static_cast<INT>(max);
  spin.pos = static_cast<INT>(config.NumResults());
  spin.base = 10;
  SetRange(kPerPageSpin, spin);
  SetDlgItemInt(kPerPage, Range(kPerPageSpin).pos);

  CheckDlgButton(kHighlight, config.HitHighlight());
  SetDlgItemText(kExample, kExampleText);
  for (int i = 0; i < static_cast<int>(std::size(kColours)); ++i) {
    for (UINT id : {kForeground, kBackground}) {
      AddItem(id, LoadDispatcherString(kColours[i].name).str());
      SetItemData(id, i, static_cast<LONG>(kColours[i].rgb));
    }
  }
  uint32_t fg = 0, bg = 0;
  int fg_at = ReadColour(config.ForegroundColour(), &fg) ? ColourIndex(fg) : -1;
  int bg_at = ReadColour(config.BackgroundColour(), &bg) ? ColourIndex(bg) : -1;
  if (fg_at < 0 || bg_at < 0) {
    fg_at = kBlack;
    bg_at = kYellow;
  }
  SetSelection(kForeground, fg_at);
  SetSelection(kBackground, bg_at);
  EnableColours(config.HitHighlight());
  return TRUE;
}

void ASearchPropertyPage::EnableColours(bool on) {
  for (UINT id : kColourControls) EnableControl(id, on);
}

std::optional<std::pair<uint32_t, uint32_t>> ASearchPropertyPage::ExampleColours() const {
  if (!IsDlgButtonChecked(kHighlight)) return std::nullopt;
  const INT fg = Selection(kForeground), bg = Selection(kBackground);
  if (fg < 0 || bg < 0) return std::nullopt;
  return std::make_pair(static_cast<uint32_t>(ItemData(kForeground, fg)),
                        static_cast<uint32_t>(ItemData(kBackground, bg)));
}

BOOL ASearchPropertyPage::OnCommand(WPARAM wparam, LPARAM lparam) {
  switch (LOWORD(wparam)) {
    case kHighlight:
      CheckDlgButton(kHighlight, !IsDlgButtonChecked(kHighlight));
      EnableColours(IsDlgButtonChecked(kHighlight) != 0);
      return TRUE;
    case kSimple:
    case kAdvanced:
      query_type_ = LOWORD(wparam) == kAdvanced ? 1 : 0;
      CheckDlgButton(kSimple, query_type_ == 0);
      CheckDlgButton(kAdvanced, query_type_ == 1);
      return TRUE;
    case kCompactLocal:
    case kCompactWeb:
    case kCompactNews:
    case kNaturalLanguage:
      CheckDlgButton(LOWORD(wparam), !IsDlgButtonChecked(LOWORD(wparam)));
      return TRUE;
    case kRestoreDefaults:
      SetSelection(kBackground, kYellow);
      SetSelection(kForeground, kBlack);
      return TRUE;
    default:
      return CCSPropertyPage::OnCommand(wparam, lparam);
  }
}

LRESULT ASearchPropertyPage::OnNotify(UINT id, const NMHDR& header) {
  if (id != kTree || header.code != NM_CLICK) return CCSPropertyPage::OnNotify(id, header);
  TVHITTESTINFO hit;
  lumora::TreeHitTest(GetDlgItem(kTree), &hit);
  // The root's box stands for every space and cannot be changed.
  if (hit.hItem != 0 && hit.hItem == root_item_) return 1;
  return tree_ctrl_.OnClick();
}

bool ASearchPropertyPage::Validate() {
  std::vector<DWORD> checked;
  tree_ctrl_.GetSelectedNodes(checked);
  if (checked.empty()) {
    MessageBox(hwnd(), LoadDispatcherString(kStrNoSpace), LoadDispatcherString(kCaption),
               MB_OK | MB_ICONEXCLAMATION);
    return false;
  }
  if (IsDlgButtonChecked(kHighlight) && Selection(kForeground) == Selection(kBackground)) {
    MessageBox(hwnd(), LoadDispatcherString(kStrSameColours), LoadDispatcherString(kCaption),
               MB_OK | MB_ICONEXCLAMATION);
    return false;
  }
  return true;
}

BOOL ASearchPropertyPage::OnKillActive() { return Validate() ? TRUE : FALSE; }

void ASearchPropertyPage::OnOK() {
  SearchType::SetSearchType(query_type_ > 0 ? SearchType::Advanced : SearchType::Simple);
  const INT date = Selection(kDate);
  if (date >= 0) DateSpec::SetDate(static_cast<DateSpec::DATESPECS>(ItemData(kDate, date)));
  const INT language = Selection(kLanguage);
  if (language >= 0) {
    ASrchSrvLanguage::DefaultLanguage(
        static_cast<ASrchSrvLanguage::LANGUAGES>(ItemData(kLanguage, language)));
  }

  CConfigInfo& config = server_.Config();
  config.SetResultFormat(0, IsDlgButtonChecked(kCompactLocal) ? 'c' : 'd');
  config.SetResultFormat(1, IsDlgButtonChecked(kCompactWeb) ? 'c' : 'd');
  config.SetResultFormat(2, IsDlgButtonChecked(kCompactNews) ? 'c' : 'd');
  config.SetExpandQueries(IsDlgButtonChecked(kNaturalLanguage) != 0);
  // The edit holds no more digits than the most results have.
  const std::string digits = GetDlgItemText(kPerPage).substr(0, per_page_digits_);
  uint32_t per_page = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') break;
    per_page = per_page * 10 + static_cast<uint32_t>(c - '0');
  }
  config.SetNumResults(per_page == 0 ? 10 : per_page);
  config.SetHitHighlight(IsDlgButtonChecked(kHighlight) != 0);
  const INT fg = Selection(kForeground), bg = Selection(kBackground);
  if (fg >= 0 && bg >= 0) {
    config.SetColours(ColourText(static_cast<uint32_t>(ItemData(kForeground, fg))),
                      ColourText(static_cast<uint32_t>(ItemData(kBackground, bg))));
  }
  config.Save(true);

  ALink* selected = tree_.FindSelected();
  tree_.ForEach(
      [](ALink* link, void*) {
        const LINK_IDENT ident = link->LINKIdent();
        const bool kept =
            (ident >= 1 && ident <= 999) || (ident >= 1000 && ident <= 2999 && !IsWebService(link));
        if (!kept) link->LINKEnable(0);
        return 0;
      },
      nullptr);
  std::vector<DWORD> checked;
  tree_ctrl_.GetSelectedNodes(checked);
  for (DWORD index : checked) {
    if (ALink* link = tree_.FindIndex(index)) link->LINKEnable(1);
  }
  if (selected != nullptr && selected->LINKActive()) tree_.NodeSelect(selected);
  // The server's copy follows at once; the broadcast tells the other
  // programs.
  config.SaveTreeFrom(tree_, AFolderTree::kValueName);

  PostMessage(HWND_BROADCAST, RegisterWindowMessage(kTreeUpdateMessage), 0, 0);
  uint32_t thread = 0;
  if (GetRegValue(CString(kProductRoot) + "\\Zentabar", kThreadIdValue, &thread) && thread != 0)
    PostThreadMessage(thread, kToolbarReload, 0, 1);
}
