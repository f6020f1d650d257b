#include "indexer/APropIdx1.h"

#include <cctype>
#include <optional>
#include <vector>

#include "common/messages.h"
#include "common/reg_helpers.h"
#include "platform/controls/controls.h"
#include "platform/controls/folder_picker.h"
#include "platform/controls/locale_time.h"
#include "platform/controls/message_box.h"
#include "platform/files/fs.h"
#include "platform/files/paths.h"

namespace indexer {

using brindo::IndexerString;
using brindo::kStrBrowse;
using brindo::kStrDays;
using brindo::kStrKinds;
using brindo::kStrNotifyShow;
using brindo::kStrSchedule;
using brindo::kStrScheduleLabels;
namespace {

// The controls shown for each kind, 0..5.
const std::vector<UINT>& ControlsOf(int kind) {
  static const std::vector<UINT> kKinds[6] = {
      {},
      {1073, kIdcStartMinutes, kIdcStartSpin, 1076},
      {1077, kIdcEveryHours, kIdcEveryHoursSpin, 1114, kIdcEveryMinutes, kIdcEveryMinutesSpin,
       1080},
      {1081, kIdcDailyTime, 1083, kIdcFirstDay, kIdcFirstDay + 1, kIdcFirstDay + 2,
       kIdcFirstDay + 3, kIdcFirstDay + 4, kIdcFirstDay + 5, kIdcLastDay},
      {1091, kIdcWeeklyTime, 1093, kIdcWeekday},
      {1095, kIdcMonthlyTime, 1097, kIdcMonthDay, kIdcMonthDaySpin, 1100},
  };
  return kKinds[kind];
}

// The labels around each kind's fields and of the page's other parts, so
// that the page reads as a sentence: "Every 2 hours and 15 minutes."
const char* LabelOf(UINT id) {
  switch (id) {
    case 1073:
      return IndexerString(kStrScheduleLabels + 0);
    case 1076:
      return IndexerString(kStrScheduleLabels + 1);
    case 1077:
      return IndexerString(kStrScheduleLabels + 2);
    case 1114:
      return IndexerString(kStrScheduleLabels + 3);
    case 1080:
      return IndexerString(kStrScheduleLabels + 4);
    case 1081:
    case 1091:
    case 1095:
      return IndexerString(kStrScheduleLabels + 5);
    case 1083:
      return IndexerString(kStrScheduleLabels + 6);
    case 1093:
      return IndexerString(kStrScheduleLabels + 7);
    case 1097:
      return IndexerString(kStrScheduleLabels + 8);
    case 1100:
      return IndexerString(kStrScheduleLabels + 9);
    case kIdcWhenGroup:
      return IndexerString(kStrScheduleLabels + 10);
    case kIdcNotifyGroup:
      return IndexerString(kStrScheduleLabels + 11);
    case kIdcFolderGroup:
      return IndexerString(kStrScheduleLabels + 12);
    case kIdcSpeedGroup:
      return IndexerString(kStrScheduleLabels + 13);
    default:
      return "";
  }
}

// Help topics of the page's controls.
constexpr DWORD kHelpWhen = 2001, kHelpNever = 2002, kHelpAtStart = 2003, kHelpStartMinutes = 2004,
                kHelpInterval = 2005, kHelpEvery = 2006, kHelpDaily = 2007, kHelpDailyTime = 2008,
                kHelpDays = 2009, kHelpWeekly = 2010, kHelpWeeklyDay = 2011, kHelpMonthly = 2012,
                kHelpMonthlyDay = 2013, kHelpNotify = 2014, kHelpNotifyShow = 2015,
                kHelpNotifySound = 2016, kHelpFolder = 2017, kHelpIndexFolder = 2018,
                kHelpBrowse = 2019, kHelpSpeedGroup = 2020, kHelpSpeed = 2021;

// Sunday to Saturday.
constexpr unsigned kWeekdays[] = {125, 126, 127, 128, 129, 131, 132};

// A number field: one or two digits, within [lo, hi].
std::optional<int> NumberField(const std::string& text, int lo, int hi) {
  if (text.empty() || text.size() > 2) return std::nullopt;
  for (unsigned char c : text) {
    if (!std::isdigit(c)) return std::nullopt;
  }
  const int v = std::stoi(text);
  if (v < lo || v > hi) return std::nullopt;
  return v;
}

std::string Trimmed(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// `folder` is `prefix` or lies inside it, compared as Linux paths.
bool InsideFolder(const std::string& folder, const std::string& prefix) {
  if (folder.compare(0, prefix.size(), prefix) != 0) return false;
  return folder.size() == prefix.size() || folder[prefix.size()] == '/';
}

std::string Text(uint32_t n) { return std::to_string(n); }

}  // namespace

APropIdx1::APropIdx1(OptionsHost& host)
    : CCSPropertyPage(168, IndexerString(kStrSchedule)), host_(host) {
  // The kinds' radio buttons are checked by the page itself (ShowKind);
  // the day and notification boxes check themselves when clicked.

  // In the page's order: each group box holds the controls after it, up
  // to the next one.
  AddControl(kIdcWhenGroup, "Button", LabelOf(kIdcWhenGroup), BS_GROUPBOX);
  for (UINT id = kIdcKindNever; id <= kIdcKindMonthly; ++id) {
    AddControl(id, "Button", IndexerString(kStrKinds + (id - kIdcKindNever)), BS_RADIOBUTTON);
  }
  for (int kind = 1; kind <= 5; ++kind) {
    for (UINT id : ControlsOf(kind)) {
      const bool spin = id == kIdcStartSpin || id == kIdcEveryHoursSpin ||
                        id == kIdcEveryMinutesSpin || id == kIdcMonthDaySpin;
      const bool edit = id == kIdcStartMinutes || id == kIdcEveryHours || id == kIdcEveryMinutes ||
                        id == kIdcDailyTime || id == kIdcWeeklyTime || id == kIdcMonthlyTime ||
                        id == kIdcMonthDay;
      const bool day = id >= kIdcFirstDay && id < kIdcFirstDay + 7;
      if (day) {
        AddControl(id, "Button", IndexerString(kStrDays + (id - kIdcFirstDay)), BS_AUTOCHECKBOX);
        continue;
      }
      AddControl(id,
                 spin                ? "msctls_updown32"
                 : edit              ? "Edit"
                 : id == kIdcWeekday ? "ComboBox"
                                     : "Static",
                 LabelOf(id));
    }
  }
  AddControl(kIdcNotifyGroup, "Button", LabelOf(kIdcNotifyGroup), BS_GROUPBOX);
  AddControl(kIdcNotifyShow, "Button", IndexerString(kStrNotifyShow), BS_AUTOCHECKBOX);
  AddControl(kIdcNotifySound, "Button", IndexerString(kStrNotifyShow + 1), BS_AUTOCHECKBOX);
  AddControl(kIdcFolderGroup, "Button", LabelOf(kIdcFolderGroup), BS_GROUPBOX);
  AddControl(kIdcIndexFolder, "Edit");
  AddControl(kIdcBrowse, "Button", IndexerString(kStrBrowse));
  AddControl(kIdcSpeedGroup, "Button", LabelOf(kIdcSpeedGroup), BS_GROUPBOX);
  AddControl(kIdcSpeed, "msctls_trackbar32");
}

const DWORD* APropIdx1::GetHelpIDs() {
  // Control, then its help topic; the days share one topic.
  // clang-format off
  static const DWORD kIds[] = {
      kIdcWhenGroup,    kHelpWhen,
      kIdcKindNever,    kHelpNever,
      kIdcKindAtStart,  kHelpAtStart,
      kIdcStartMinutes, kHelpStartMinutes,
      kIdcKindInterval, kHelpInterval,
      kIdcEveryHours,   kHelpEvery,
      kIdcEveryMinutes, kHelpEvery,
      kIdcKindDaily,    kHelpDaily,
      kIdcDailyTime,    kHelpDailyTime,
      kIdcFirstDay,     kHelpDays,
      kIdcFirstDay + 1, kHelpDays,
      kIdcFirstDay + 2, kHelpDays,
      kIdcFirstDay + 3, kHelpDays,
      kIdcFirstDay + 4, kHelpDays,
      kIdcFirstDay + 5, kHelpDays,
      kIdcLastDay,      kHelpDays,
      kIdcKindWeekly,   kHelpWeekly,
      kIdcWeeklyTime,   kHelpWeeklyDay,
      kIdcWeekday,      kHelpWeeklyDay,
      kIdcKindMonthly,  kHelpMonthly,
      kIdcMonthlyTime,  kHelpMonthlyDay,
      kIdcMonthDay,     kHelpMonthlyDay,
      kIdcNotifyGroup,  kHelpNotify,
      kIdcNotifyShow,   kHelpNotifyShow,
      kIdcNotifySound,  kHelpNotifySound,
      kIdcFolderGroup,  kHelpFolder,
      kIdcIndexFolder,  kHelpIndexFolder,
      kIdcBrowse,       kHelpBrowse,
      kIdcSpeedGroup,   kHelpSpeedGroup,
      kIdcSpeed,        kHelpSpeed,
      0,                0};
  // clang-format on
  return kIds;
}

BOOL APropIdx1::OnInitDialog() {
  SetDlgItemText(kIdcIndexFolder, host_.IndexFolder());
  lumora::RangeState speed;
  speed.min = 0;
  speed.max = 100;
  speed.tick = 10;
  speed.page = 10;
  speed.line = 1;
  speed.pos = static_cast<INT>(GetUpdateSpeed());
  SetRange(kIdcSpeed, speed);

  SetDlgItemText(kIdcStartMinutes, "5");
  SetRange(kIdcStartSpin, lumora::RangeState{0, 59, 5});
  SetDlgItemText(kIdcEveryHours, "0");
  SetRange(kIdcEveryHoursSpin, lumora::RangeState{0, 23, 0});
  SetDlgItemText(kIdcEveryMinutes, "15");
  SetRange(kIdcEveryMinutesSpin, lumora::RangeState{0, 59, 15});
  const std::string noon = lumora::FormatShortTime({12, 0});
  for (UINT id : {kIdcDailyTime, kIdcWeeklyTime, kIdcMonthlyTime}) SetDlgItemText(id, noon);
  for (UINT d = 0; d < 7; ++d) CheckDlgButton(kIdcFirstDay + d, 1);
  for (unsigned day : kWeekdays) AddItem(kIdcWeekday, IndexerString(day));
  SetSelection(kIdcWeekday, 0);
  SetDlgItemText(kIdcMonthDay, "1");
  SetRange(kIdcMonthDaySpin, lumora::RangeState{1, 31, 1});

  const ScheduleRecord r = host_.CurrentSchedule();
  const auto& w = r.words;
  auto time_text = [](uint32_t hour, uint32_t minute) {
    return lumora::FormatShortTime({static_cast<int>(hour), static_cast<int>(minute)});
  };
  switch (r.kind()) {
    case kScheduleAtStart:
      SetDlgItemText(kIdcStartMinutes, Text(w[1]));
      break;
    case kScheduleInterval:
      SetDlgItemText(kIdcEveryHours, Text(w[1] / 60));
      SetDlgItemText(kIdcEveryMinutes, Text(w[1] % 60));
      break;
    case kScheduleDaily:
      SetDlgItemText(kIdcDailyTime, time_text(w[8], w[9]));
      for (UINT d = 0; d < 7; ++d) CheckDlgButton(kIdcFirstDay + d, w[1 + d] != 0 ? 1 : 0);
      break;
    case kScheduleWeekly:
      SetDlgItemText(kIdcWeeklyTime, time_text(w[2], w[3]));
      SetSelection(kIdcWeekday, static_cast<INT>(w[1]) - 1);
      break;
    case kScheduleMonthly:
      SetDlgItemText(kIdcMonthlyTime, time_text(w[2], w[1]));
      SetDlgItemText(kIdcMonthDay, Text(w[3]));
      break;
    default:
      break;
  }
  // A stored kind without a button (hourly) shows no controls and is kept.
  ShowKind(r.kind() <= kScheduleMonthly ? static_cast<int>(r.kind()) : -1);
  const Notification n = host_.CurrentNotification();
  CheckDlgButton(kIdcNotifyShow, n.show != 0 ? 1 : 0);
  CheckDlgButton(kIdcNotifySound, n.sound != 0 ? 1 : 0);
  return TRUE;
}

void APropIdx1::ShowKind(int kind) {
  for (int k = 1; k <= 5; ++k) {
    for (UINT id : ControlsOf(k)) ShowControl(id, false);
  }
  for (int k = 0; k <= 5; ++k) CheckDlgButton(kIdcKindNever + k, k == kind ? 1 : 0);
  if (kind >= 0) {
    for (UINT id : ControlsOf(kind)) ShowControl(id, true);
  }
  kind_ = kind;
}

BOOL APropIdx1::OnCommand(WPARAM wparam, LPARAM lparam) {
  const UINT id = LOWORD(wparam);
  const WORD code = HIWORD(wparam);
  if (id >= kIdcKindNever && id <= kIdcKindMonthly && code == BN_CLICKED) {
    ShowKind(static_cast<int>(id - kIdcKindNever));
    return TRUE;
  }
  if (id == kIdcEveryHours && code == EN_KILLFOCUS) {
    OnHoursLeft();
    return TRUE;
  }
  if (id == kIdcBrowse && code == BN_CLICKED) {
    OnBrowse();
    return TRUE;
  }
  return CCSPropertyPage::OnCommand(wparam, lparam);
}

void APropIdx1::OnHoursLeft() {
  const std::optional<int> hours = NumberField(GetDlgItemText(kIdcEveryHours), 0, 23);
  if (!hours) return;
  lumora::RangeState spin = Range(kIdcEveryMinutesSpin);
  if (*hours > 0) {
    spin.min = 0;
    spin.max = 59;
    SetRange(kIdcEveryMinutesSpin, spin);
    return;
  }
  spin.min = 15;
  spin.max = 59;
  SetRange(kIdcEveryMinutesSpin, spin);
  if (!NumberField(GetDlgItemText(kIdcEveryMinutes), 15, 59)) {
    SetDlgItemText(kIdcEveryMinutes, "15");
  }
}

void APropIdx1::OnBrowse() {
  if (std::optional<std::string> dir =
          lumora::BrowseForFolder(hwnd(), IndexerString(kStrBrowseTitle))) {
    SetDlgItemText(kIdcIndexFolder, *dir);
  }
}

void APropIdx1::Refuse(const std::string& text) {
  MessageBox(hwnd(), text.c_str(), tiv_cmn::kAppName, MB_OK | MB_ICONEXCLAMATION);
}

bool APropIdx1::Validate() {
  auto time_ok = [this](UINT id) {
    if (lumora::ParseShortTime(GetDlgItemText(id))) return true;
    Refuse(IndexerString(kStrBadTime));
    return false;
  };
  switch (kind_) {
    case kScheduleAtStart:
      if (!NumberField(GetDlgItemText(kIdcStartMinutes), 0, 59)) {
        Refuse(IndexerString(kStrStartMinutes));
        return false;
      }
      break;
    case kScheduleInterval: {
      const std::optional<int> hours = NumberField(GetDlgItemText(kIdcEveryHours), 0, 23);
      if (!hours) {
        Refuse(IndexerString(kStrEveryHours));
        return false;
      }
      const std::optional<int> minutes = NumberField(GetDlgItemText(kIdcEveryMinutes), 0, 59);
      if (!minutes) {
        Refuse(InsertArgs(IndexerString(kStrEveryMinutes), {"0", "59"}));
        return false;
      }
      if (*hours * 60 + *minutes <= 14) {
        Refuse(InsertArgs(IndexerString(kStrShortestInterval), {"15"}));
        return false;
      }
      break;
    }
    case kScheduleDaily:
      if (!time_ok(kIdcDailyTime)) return false;
      break;
    case kScheduleWeekly:
      if (!time_ok(kIdcWeeklyTime)) return false;
      break;
    case kScheduleMonthly:
      if (!time_ok(kIdcMonthlyTime)) return false;
      if (!NumberField(GetDlgItemText(kIdcMonthDay), 1, 31)) {
        Refuse(IndexerString(kStrMonthDay));
        return false;
      }
      break;
    default:
      break;
  }
  return ValidateFolder();
}

// The folder is checked against the excluded folders before it is made, so
// that a refused folder is not left behind.
bool APropIdx1::ValidateFolder() {
  const std::string folder = Trimmed(GetDlgItemText(kIdcIndexFolder));
  CString base;
  if (GetRegValue(kProductRoot, "BasePath", base) && !base.IsEmpty()) {
    const std::string data = Trimmed(base.str());
    std::string entry;
    const std::string list = GetExcludeDirs() + ";";
    for (char c : list) {
      if (c != ';' && c != '\n') {
        entry += c == '\\' ? '/' : c;
        continue;
      }
      while (!entry.empty() && (entry.back() == '/' || entry.back() == '\r')) entry.pop_back();
      while (!entry.empty() && entry.front() == '/') entry.erase(0, 1);
      if (!entry.empty() && InsideFolder(folder, data + "/" + entry)) {
        Refuse(InsertArgs(IndexerString(kStrExcludedFolder),
                          {IndexerString(brindo::kStrProductName)}));
        return false;
      }
      entry.clear();
    }
  }
  if (folder.empty() || folder[0] != '/' ||
      (lumora::StatPath(folder) != lumora::PathKind::kDirectory && !lumora::MakeDirs(folder))) {
    Refuse(IndexerString(kStrFolderNotMade));
    return false;
  }
  return true;
}

BOOL APropIdx1::OnKillActive() { return Validate() ? TRUE : FALSE; }

void APropIdx1::OnOK() {
  ScheduleRecord r;
  auto& w = r.words;
  auto number = [this](UINT id) {
    bool ok = false;
    const INT v = GetDlgItemInt(id, &ok);
    return ok && v >= 0 ? static_cast<uint32_t>(v) : 0u;
  };
  auto time_of = [this](UINT id) {
    return lumora::ParseShortTime(GetDlgItemText(id)).value_or(lumora::TimeOfDay{});
  };
  if (kind_ < 0) {
    r = host_.CurrentSchedule();
  } else {
    w[0] = static_cast<uint32_t>(kind_);
  }
  switch (kind_) {
    case kScheduleAtStart:
      w[1] = number(kIdcStartMinutes);
      break;
    case kScheduleInterval:
      w[1] = number(kIdcEveryHours) * 60 + number(kIdcEveryMinutes);
      break;
    case kScheduleDaily: {
      for (UINT d = 0; d < 7; ++d) w[1 + d] = IsDlgButtonChecked(kIdcFirstDay + d) != 0 ? 1 : 0;
      const lumora::TimeOfDay t = time_of(kIdcDailyTime);
      w[8] = static_cast<uint32_t>(t.hour);
      w[9] = static_cast<uint32_t>(t.minute);
      break;
    }
    case kScheduleWeekly: {
      const lumora::TimeOfDay t = time_of(kIdcWeeklyTime);
      w[1] = static_cast<uint32_t>(Selection(kIdcWeekday) + 1);
      w[2] = static_cast<uint32_t>(t.hour);
      w[3] = static_cast<uint32_t>(t.minute);
      break;
    }
    case kScheduleMonthly: {
      const lumora::TimeOfDay t = time_of(kIdcMonthlyTime);
      w[1] = static_cast<uint32_t>(t.minute);
      w[2] = static_cast<uint32_t>(t.hour);
      w[3] = number(kIdcMonthDay);
      break;
    }
    default:
      break;
  }
  host_.ApplySchedule(r);
  Notification n;
  n.show = IsDlgButtonChecked(kIdcNotifyShow) != 0 ? 1 : 0;
  n.sound = IsDlgButtonChecked(kIdcNotifySound) != 0 ? 1 : 0;
  host_.ApplyNotification(n);
  host_.ApplyIndexFolder(Trimmed(GetDlgItemText(kIdcIndexFolder)));
  SetUpdateSpeed(static_cast<uint32_t>(Range(kIdcSpeed).pos));
}

}  // namespace indexer
