// APropIdx1: the options sheet's schedule page (dialog 168): when to index
// (never, at start, every interval, daily, weekly, monthly), how fast,
// whether to show and sound the completion note, and where the index lives.
// Leaving the page checks every field; OK hands the schedule record, the
// notification and the folder to the host and stores the speed.
#pragma once

#include <string>

#include "common/context_help.h"
#include "indexer/brindo_strings.h"
#include "indexer/options_host.h"

namespace indexer {

// Controls of dialog 168.
inline constexpr UINT kIdcWhenGroup = 1101;
inline constexpr UINT kIdcKindNever = 1067;  // radios 1067..1072 are kinds 0..5
inline constexpr UINT kIdcKindAtStart = 1068;
inline constexpr UINT kIdcKindInterval = 1069;
inline constexpr UINT kIdcKindDaily = 1070;
inline constexpr UINT kIdcKindWeekly = 1071;
inline constexpr UINT kIdcKindMonthly = 1072;
inline constexpr UINT kIdcStartMinutes = 1074;
inline constexpr UINT kIdcStartSpin = 1075;
inline constexpr UINT kIdcEveryHours = 1078;
inline constexpr UINT kIdcEveryHoursSpin = 1079;
inline constexpr UINT kIdcEveryMinutes = 1113;
inline constexpr UINT kIdcEveryMinutesSpin = 1115;
inline constexpr UINT kIdcDailyTime = 1082;
inline constexpr UINT kIdcFirstDay = 1084;  // Sunday
inline constexpr UINT kIdcLastDay = 1090;   // Saturday
inline constexpr UINT kIdcWeeklyTime = 1092;
inline constexpr UINT kIdcWeekday = 1094;
inline constexpr UINT kIdcMonthlyTime = 1096;
inline constexpr UINT kIdcMonthDay = 1098;
inline constexpr UINT kIdcMonthDaySpin = 1099;
inline constexpr UINT kIdcNotifyGroup = 1102;
inline constexpr UINT kIdcNotifyShow = 1103;
inline constexpr UINT kIdcNotifySound = 1104;
inline constexpr UINT kIdcFolderGroup = 1105;
inline constexpr UINT kIdcIndexFolder = 1106;
inline constexpr UINT kIdcBrowse = 1053;
inline constexpr UINT kIdcSpeedGroup = 1121;
inline constexpr UINT kIdcSpeed = 1122;

// String table entries of the page.
inline constexpr unsigned kStrStartMinutes = 151;
inline constexpr unsigned kStrEveryHours = 152;
inline constexpr unsigned kStrBadTime = 155;
inline constexpr unsigned kStrMonthDay = 159;
inline constexpr unsigned kStrEveryMinutes = 164;      // with 0 and 59
inline constexpr unsigned kStrShortestInterval = 165;  // with 15
inline constexpr unsigned kStrBrowseTitle = 166;
inline constexpr unsigned kStrFolderNotMade = 167;
inline constexpr unsigned kStrExcludedFolder = 59158;  // with the product's name

class APropIdx1 : public CCSPropertyPage {
 public:
  explicit APropIdx1(OptionsHost& host);
  const char* ClassName() const override { return "APropIdx1"; }

  // The kind whose controls are shown (0..5), or -1 for a stored kind
  // that has no button.
  int kind() const { return kind_; }

 protected:
  BOOL OnInitDialog() override;
  BOOL OnKillActive() override;
  void OnOK() override;
  BOOL OnCommand(WPARAM wparam, LPARAM lparam) override;
  const DWORD* GetHelpIDs() override;

 private:
  void ShowKind(int kind);
  void OnHoursLeft();
  void OnBrowse();
  // Checks every field of the shown kind and the folder; false after the
  // message of the first that fails.
  bool Validate();
  bool ValidateFolder();
  void Refuse(const std::string& text);
  void Refuse(const char* text) { Refuse(std::string(text)); }

  OptionsHost& host_;
  int kind_ = 0;
};

}  // namespace indexer
