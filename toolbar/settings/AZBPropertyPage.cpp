#include "toolbar/settings/AZBPropertyPage.h"

#include <vector>

#include "platform/controls/controls.h"
#include "platform/controls/edit_control.h"
#include "platform/controls/property_sheet.h"
#include "toolbar/settings/AZBConfigInfoData.h"

namespace {

constexpr UINT kDialog = 129;
// Radio groups, in the order of their values.
const std::vector<UINT> kLocationRadios = {1013, 1010, 1011, 1012};
const std::vector<UINT> kIndexingRadios = {1014, 1015};
const std::vector<UINT> kAttachedRadios = {1017, 1016};
const std::vector<UINT> kDisplayRadios = {1026, 1027};
const std::vector<UINT> kSummarizeRadios = {1019, 1018};
const std::vector<UINT> kDesktopRadios = {1008, 1007};
constexpr UINT kAutoHide = 1006;
constexpr UINT kStartZentaBar = 1028;
constexpr UINT kSentencesEdit = 1021;
constexpr UINT kPercentEdit = 1020;
constexpr UINT kPercentSpin = 1024;
const std::vector<UINT> kSentencesGroup = {1021, 1022};
const std::vector<UINT> kPercentGroup = {1020, 1024, 1023};
const std::vector<UINT> kDesktopGroup = {1003, 1006, 1008, 1007};
const std::vector<UINT> kBrowserGroup = {1004, 1017, 1016};
constexpr int kDefaultSentences = 5;
constexpr int kDefaultPercent = 20;
// "100" is the longest percentage.
constexpr UINT kPercentChars = 3;

const DWORD kHelpIDs[] = {1001, 2501, 1013, 2503, 1010, 2504, 1011, 2502, 1012, 2505, 1003,
                          2506, 1006, 2507, 1008, 2508, 1007, 2509, 1004, 2510, 1017, 2511,
                          1016, 2512, 1005, 2513, 1019, 2514, 1021, 2515, 1018, 2516, 1020,
                          2517, 1002, 2518, 1014, 2519, 1015, 2520, 1025, 2521, 1026, 2522,
                          1027, 2523, 1029, 2524, 1028, 2525, 0,    0};

}  // namespace

AZBPropertyPage::AZBPropertyPage() : CCSPropertyPage(kDialog, kZBPageTitle) {
  // Each group box holds the controls after it, up to the next one. The
  // page checks the location and summary radios itself (OnCommand); the
  // other radios check themselves, each group's apart from the next.
  AddControl(1001, "Button", "Location of Trovix toolbar", BS_GROUPBOX);
  AddControl(1013, "Button", "&Desktop toolbar only", BS_RADIOBUTTON);
  AddControl(1010, "Button", "Attached to an open &browser window only", BS_RADIOBUTTON);
  AddControl(1011, "Button", "&Automatic (desktop or browser window)", BS_RADIOBUTTON);
  AddControl(1012, "Button", "&Floating toolbar", BS_RADIOBUTTON);
  AddControl(1003, "Button", "Location of desktop toolbar", BS_GROUPBOX);
  AddControl(1008, "Button", "&Top of the screen", BS_AUTORADIOBUTTON);
  AddControl(1007, "Button", "B&ottom of the screen", BS_AUTORADIOBUTTON);
  AddControl(kAutoHide, "Button", "Auto &hide", BS_AUTOCHECKBOX);
  AddControl(1004, "Button", "Location of browser window toolbar", BS_GROUPBOX);
  AddControl(1017, "Button", "To&p of the window", BS_AUTORADIOBUTTON);
  AddControl(1016, "Button", "Bottom of the &window", BS_AUTORADIOBUTTON);
  AddControl(1005, "Button", "Size of document summaries", BS_GROUPBOX);
  AddControl(1019, "Button", "By number of &sentences:", BS_RADIOBUTTON);
  AddControl(kSentencesEdit, "Edit");
  AddControl(1022, "Static", "sentences");
  AddControl(1018, "Button", "By per&centage:", BS_RADIOBUTTON);
  AddControl(kPercentEdit, "Edit");
  AddControl(kPercentSpin, "msctls_updown32");
  AddControl(1023, "Static", "% of document");
  AddControl(1002, "Button", "Indexing of browser pages", BS_GROUPBOX);
  AddControl(1014, "Button", "Remember a&ll browsed pages", BS_AUTORADIOBUTTON);
  AddControl(1015, "Button", "Remember only the pages I p&ick", BS_AUTORADIOBUTTON);
  AddControl(1025, "Button", "Display Trovix results in", BS_GROUPBOX);
  AddControl(1026, "Button", "The op&en browser window", BS_AUTORADIOBUTTON);
  AddControl(1027, "Button", "A &new browser window", BS_AUTORADIOBUTTON);
  AddControl(1029, "Button", "Startup options", BS_GROUPBOX);
  AddControl(kStartZentaBar, "Button", "Start the Trovix toolbar with Lumora Trovi&x",
             BS_AUTOCHECKBOX);
}

namespace {

int GroupIndex(const lumora::DialogModel& page, const std::vector<UINT>& radios) {
  for (size_t i = 0; i < radios.size(); ++i) {
    if (page.IsDlgButtonChecked(radios[i]) != 0) return static_cast<int>(i);
  }
  return -1;
}

void CheckGroup(lumora::DialogModel& page, const std::vector<UINT>& radios, int index) {
  for (size_t i = 0; i < radios.size(); ++i) {
    page.CheckDlgButton(radios[i], static_cast<int>(i) == index ? 1 : 0);
  }
}

void Enable(lumora::DialogModel& page, const std::vector<UINT>& ids, bool on) {
  for (UINT id : ids) page.EnableControl(id, on);
}

}  // namespace

BOOL AZBPropertyPage::OnInitDialog() {
  CCSPropertyPage::OnInitDialog();
  gZBConfigInfoData.GetAllConfigData(location_, indexing_, attached_, display_, summarize_,
                                     sentences_, percent_, desktop_, auto_hide_, start_zenta_bar_);
  CheckGroup(*this, kLocationRadios, location_);
  CheckGroup(*this, kIndexingRadios, indexing_);
  CheckGroup(*this, kAttachedRadios, attached_);
  CheckGroup(*this, kDisplayRadios, display_);
  CheckGroup(*this, kSummarizeRadios, summarize_);
  CheckGroup(*this, kDesktopRadios, desktop_);
  CheckDlgButton(kAutoHide, auto_hide_);
  CheckDlgButton(kStartZentaBar, start_zenta_bar_);
  ShowSummaryGroups();
  ShowLocationGroups();
  SetDlgItemInt(kSentencesEdit, sentences_);
  lumora::RangeState spin = Range(kPercentSpin);
  spin.base = 10;
  spin.min = 1;
  spin.max = 100;
  spin.pos = 1;
  SetRange(kPercentSpin, spin);
  lumora::SetEditTextLimit(GetDlgItem(kPercentEdit), kPercentChars);
  SetDlgItemInt(kPercentEdit, percent_);
  return TRUE;
}

void AZBPropertyPage::ShowSummaryGroups() {
  const int summarize = GroupIndex(*this, kSummarizeRadios);
  Enable(*this, kSentencesGroup, summarize == 0);
  Enable(*this, kPercentGroup, summarize == 1);
}

void AZBPropertyPage::ShowLocationGroups() {
  const int location = GroupIndex(*this, kLocationRadios);
  Enable(*this, kDesktopGroup, location == 0 || location == 2);
  Enable(*this, kBrowserGroup, location == 1 || location == 2);
}

BOOL AZBPropertyPage::OnCommand(WPARAM wparam, LPARAM lparam) {
  const UINT id = LOWORD(wparam);
  auto in = [id](const std::vector<UINT>& ids) {
    for (UINT x : ids) {
      if (x == id) return true;
    }
    return false;
  };
  if (in(kSummarizeRadios) || in(kLocationRadios)) {
    // A person's click on a radio checks it and clears its group.
    const auto& group = in(kSummarizeRadios) ? kSummarizeRadios : kLocationRadios;
    for (UINT x : group) CheckDlgButton(x, x == id ? 1 : 0);
    if (in(kSummarizeRadios)) {
      ShowSummaryGroups();
    } else {
      ShowLocationGroups();
    }
    return TRUE;
  }
  return CCSPropertyPage::OnCommand(wparam, lparam);
}

void AZBPropertyPage::TakeControlValues() {
  location_ = GroupIndex(*this, kLocationRadios);
  indexing_ = GroupIndex(*this, kIndexingRadios);
  attached_ = GroupIndex(*this, kAttachedRadios);
  display_ = GroupIndex(*this, kDisplayRadios);
  summarize_ = GroupIndex(*this, kSummarizeRadios);
  desktop_ = GroupIndex(*this, kDesktopRadios);
  auto_hide_ = IsDlgButtonChecked(kAutoHide);
  start_zenta_bar_ = IsDlgButtonChecked(kStartZentaBar);
  bool ok = false;
  if (summarize_ == 0) {
    const int n = GetDlgItemInt(kSentencesEdit, &ok);
    sentences_ = ok && n > 0 ? n : kDefaultSentences;
    SetDlgItemInt(kSentencesEdit, sentences_);
  } else if (summarize_ == 1) {
    const int n = GetDlgItemInt(kPercentEdit, &ok);
    percent_ = ok && n >= 1 && n <= 100 ? n : kDefaultPercent;
    SetDlgItemInt(kPercentEdit, percent_);
  }
}

BOOL AZBPropertyPage::OnKillActive() {
  TakeControlValues();
  return TRUE;
}

void AZBPropertyPage::OnOK() {
  TakeControlValues();
  gZBConfigInfoData.SetAllConfigData(location_, indexing_, attached_, display_, summarize_,
                                     sentences_, percent_, desktop_, auto_hide_, start_zenta_bar_);
}

const DWORD* AZBPropertyPage::GetHelpIDs() { return kHelpIDs; }

extern "C" TIV_ZB_EXPORT int InitPropertyPage(lumora::PropertyPageList* pages) {
  if (pages == nullptr) return 0;
  pages->AddTail(new AZBPropertyPage);
  return 1;
}
