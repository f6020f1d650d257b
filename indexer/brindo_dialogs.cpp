// The indexer's small dialogs (see brindo_dialogs.h).
#include "indexer/brindo_dialogs.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>

#include "common/CAgent.h"
#include "common/TIVLog.h"
#include "common/build_date.h"
#include "indexer/brindo_strings.h"
#include "indexer/indexer_settings.h"
#include "platform/windows/message.h"
#include "platform/windows/window.h"

namespace brindo {

namespace {

constexpr char kSliderClass[] = "msctls_trackbar32";

std::string Printf(const char* format, int value) {
  char buf[160];
  snprintf(buf, sizeof buf, format, value);
  return buf;
}

// `text` with its insert "%1!s!" replaced by `arg`.
std::string InsertArg(std::string text, const std::string& arg) {
  const size_t at = text.find("%1!s!");
  if (at != std::string::npos) text.replace(at, 5, arg);
  return text;
}

std::string LowDiskTitle() {
  return InsertArg(IndexerString(kStrLowDiskTitle), IndexerString(kStrProductName));
}

std::string AboutTitle() {
  char buf[160];
  snprintf(buf, sizeof buf, IndexerText{kStrAbout}, IndexerString(kStrProductName));
  return buf;
}

}  // namespace

LogSwitches& Logs() {
  static LogSwitches switches;
  return switches;
}

void AddSpeedSlider(lumora::DialogModel& dialog) {
  dialog.AddControl(kIdcSpeedSlider, kSliderClass);
  dialog.AddControl(0xFFFF, "Static", IndexerString(kStrSlowest));
  dialog.AddControl(0xFFFF, "Static", IndexerString(kStrSlowest + 1));
}

void SetSliderPosition(lumora::DialogModel& dialog, uint32_t position) {
  dialog.SetDlgItemInt(kIdcSpeedSlider, static_cast<INT>(std::min(position, indexer::kMaxSpeed)));
}

uint32_t SliderPosition(const lumora::DialogModel& dialog) {
  bool ok = false;
  const INT v = dialog.GetDlgItemInt(kIdcSpeedSlider, &ok);
  if (!ok || v < 0) return 0;
  return std::min(static_cast<uint32_t>(v), indexer::kMaxSpeed);
}

// --- AFirstIndexDlg ---------------------------------------------------------

AFirstIndexDlg::AFirstIndexDlg() : DialogModel(174, IndexerString(kStrFirstIndex)) {
  AddControl(0xFFFF, "Static", IndexerString(kStrFirstIndex + 1));
  AddSpeedSlider(*this);
  AddControl(kIdcBegin, "Button", IndexerString(kStrFirstIndex + 2));
  AddControl(kIdcNotNow, "Button", IndexerString(kStrFirstIndex + 3));
  AddControl(kIdcFirstCountdown, "Static");
  // Left alone, the countdown ends and the index starts.
  SetDefaultAnswer(IDOK);
}

BOOL AFirstIndexDlg::OnInitDialog() {
  SetTimer(hwnd(), kCountdownTimer, 1000, nullptr);
  counting_ = true;
  countdown_ = kCountdownTicks;
  SetSliderPosition(*this, indexer::GetUpdateSpeed());
  return TRUE;
}

void AFirstIndexDlg::StopCountdown() {
  KillTimer(hwnd(), kCountdownTimer);
  counting_ = false;
  SetDlgItemText(kIdcFirstCountdown, "");
}

void AFirstIndexDlg::Start() {
  indexer::SetUpdateSpeed(SliderPosition(*this));
  StopCountdown();
  EndDialog(IDOK);
}

BOOL AFirstIndexDlg::OnCommand(WPARAM wparam, LPARAM lparam) {
  switch (LOWORD(wparam)) {
    case kIdcBegin:
      Start();
      return TRUE;
    case kIdcNotNow:
      StopCountdown();
      EndDialog(IDCANCEL);
      return TRUE;
  }
  return DialogModel::OnCommand(wparam, lparam);
}

LRESULT AFirstIndexDlg::WindowProc(UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_TIMER && wparam == kCountdownTimer && counting_) {
    if (countdown_ == 1) {
      Start();
    } else {
      --countdown_;
      SetDlgItemText(kIdcFirstCountdown, Printf(IndexerText{kStrFirstIndex + 4}, countdown_));
    }
    return 0;
  }
  if (message == WM_LBUTTONDOWN) {
    StopCountdown();
    return 0;
  }
  return DialogModel::WindowProc(message, wparam, lparam);
}

// --- AIndexTimeDlg ----------------------------------------------------------

AIndexTimeDlg::AIndexTimeDlg() : DialogModel(173, IndexerString(kStrIndexTime)) {
  AddControl(0xFFFF, "Static", IndexerString(kStrIndexTime + 1));
  AddSpeedSlider(*this);
  AddControl(kIdcUpdateCountdown, "Static");
  AddControl(kIdcBegin, "Button", IndexerString(kStrIndexTime + 2));
  AddControl(kIdcNotNow, "Button", IndexerString(kStrIndexTime + 3));
  AddControl(kIdcDoNotNotify, "Button", IndexerString(kStrIndexTime + 4));
  SetDefaultAnswer(IDOK);
}

INT AIndexTimeDlg::Ask(HWND parent) {
  if (!indexer::GetShowIndexSpeedDialog()) return IDOK;
  AIndexTimeDlg dlg;
  return dlg.DoModal(parent);
}

BOOL AIndexTimeDlg::OnInitDialog() {
  CheckDlgButton(kIdcDoNotNotify, indexer::GetShowIndexSpeedDialog() ? 0 : 1);
  ShowControl(kIdcUpdateCountdown, true);
  if (SetTimer(hwnd(), kCountdownTimer, 1000, nullptr) == 0 && Logs().dialog) {
    TIVLog(0, __FILE__, __LINE__, "Error setting timer");
  }
  counting_ = true;
  countdown_ = kCountdownTicks;
  SetSliderPosition(*this, indexer::GetUpdateSpeed());
  return TRUE;
}

void AIndexTimeDlg::StopCountdown() {
  KillTimer(hwnd(), kCountdownTimer);
  counting_ = false;
  SetDlgItemText(kIdcUpdateCountdown, IndexerString(kStrIndexTime + 5));
}

void AIndexTimeDlg::Tick() {
  const int n = countdown_--;
  if (n >= 2) {
    SetDlgItemText(kIdcUpdateCountdown, Printf(IndexerText{kStrIndexTime + 6}, n - 1));
  } else if (n == 1) {
    StopCountdown();
    indexer::SetUpdateSpeed(SliderPosition(*this));
    EndDialog(IDOK);
  } else if (Logs().dialog) {
    TIVLog(0, __FILE__, __LINE__, "Extra timer message");
  }
}

BOOL AIndexTimeDlg::OnCommand(WPARAM wparam, LPARAM lparam) {
  switch (LOWORD(wparam)) {
    case kIdcBegin:
      StopCountdown();
      indexer::SetUpdateSpeed(SliderPosition(*this));
      EndDialog(IDOK);
      return TRUE;
    case kIdcNotNow:
      StopCountdown();
      EndDialog(IDCANCEL);
      return TRUE;
    case kIdcDoNotNotify:
      StopCountdown();
      indexer::SetShowIndexSpeedDialog(IsDlgButtonChecked(kIdcDoNotNotify) == 0);
      return TRUE;
  }
  return DialogModel::OnCommand(wparam, lparam);
}

LRESULT AIndexTimeDlg::WindowProc(UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_TIMER && wparam == kCountdownTimer) {
    Tick();
    return 0;
  }
  if (message == WM_LBUTTONDOWN) {
    StopCountdown();
    return 0;
  }
  return DialogModel::WindowProc(message, wparam, lparam);
}

// --- CStopDlg ---------------------------------------------------------------

CStopDlg::CStopDlg() : DialogModel(139, IndexerString(kStrStopNote)) {
  AddControl(0xFFFF, "Static", IndexerString(kStrStopNote + 1));
  AddControl(0xFFFF, "Static", IndexerString(kStrStopNote + 2));
  AddControl(kIdcStop, "Button", IndexerString(kStrStopNote + 3));
  AddControl(kIdcStopCancel, "Button", IndexerString(kStrStopNote + 4));
  SetDefaultAnswer(IDOK);
}

BOOL CStopDlg::OnCommand(WPARAM wparam, LPARAM lparam) {
  switch (LOWORD(wparam)) {
    case kIdcStop:
      EndDialog(1);
      return TRUE;
    case kIdcStopCancel:
    case IDCANCEL:
      EndDialog(2);
      return TRUE;
  }
  return DialogModel::OnCommand(wparam, lparam);
}

LRESULT CStopDlg::WindowProc(UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_CLOSE) {
    EndDialog(2);
    return 0;
  }
  return DialogModel::WindowProc(message, wparam, lparam);
}

// --- CNewIndexDlg -----------------------------------------------------------

CNewIndexDlg::CNewIndexDlg() : DialogModel(170, IndexerString(kStrNewIndex)) {
  AddControl(0xFFFF, "Static", IndexerString(kStrNewIndex + 1));
  AddControl(kIdcRebuild, "Button", IndexerString(kStrNewIndex + 2));
  AddControl(kIdcUpdate, "Button", IndexerString(kStrNewIndex + 3));
  AddControl(IDCANCEL, "Button", IndexerString(kStrCancel));
  SetDefaultAnswer(0);
}

BOOL CNewIndexDlg::OnCommand(WPARAM wparam, LPARAM lparam) {
  switch (LOWORD(wparam)) {
    case kIdcRebuild:
      EndDialog(1);
      return TRUE;
    case kIdcUpdate:
      EndDialog(2);
      return TRUE;
    case IDCANCEL:
      EndDialog(0);
      return TRUE;
  }
  return DialogModel::OnCommand(wparam, lparam);
}

// --- CRebuildDlg ------------------------------------------------------------

CRebuildDlg::CRebuildDlg() : DialogModel(165, IndexerString(kStrRebuildNote)) {
  AddControl(0xFFFF, "Static", IndexerString(kStrRebuildNote + 1));
  AddSpeedSlider(*this);
  AddControl(IDOK, "Button", IndexerString(kStrOk));
  AddControl(IDCANCEL, "Button", IndexerString(kStrCancel));
  SetDefaultAnswer(0);
}

BOOL CRebuildDlg::OnInitDialog() {
  SetSliderPosition(*this, indexer::GetUpdateSpeed());
  return TRUE;
}

void CRebuildDlg::OnOK() {
  indexer::SetRebuildSpeed(SliderPosition(*this));
  EndDialog(1);
}

void CRebuildDlg::OnCancel() { EndDialog(0); }

// --- ALowDiskSpaceDlg -------------------------------------------------------

ALowDiskSpaceDlg::ALowDiskSpaceDlg(std::string index_folder, uint32_t free_bytes,
                                   uint32_t floor_bytes)
    : DialogModel(171, LowDiskTitle()),
      folder_(std::move(index_folder)),
      free_(free_bytes),
      floor_(floor_bytes) {
  AddControl(kIdcLowDiskText, "Static");
  AddControl(IDOK, "Button", IndexerString(kStrOk));
  SetDefaultAnswer(IDOK);
}

std::string ALowDiskSpaceDlg::Text(const std::string& index_folder, uint32_t free_bytes,
                                   uint32_t floor_bytes) {
  constexpr uint32_t kMb = 1048576;
  const auto tenths = [](uint32_t bytes) {
    return static_cast<unsigned>((static_cast<uint64_t>(bytes % kMb) * 10) / kMb);
  };
  const char drive = index_folder.empty() ? ' ' : index_folder[0];
  char buf[512];
  snprintf(buf, sizeof buf, IndexerText{kStrLowDisk}, free_bytes / kMb, tenths(free_bytes), drive,
           IndexerString(kStrAppName), floor_bytes / kMb, tenths(floor_bytes));
  return buf;
}

BOOL ALowDiskSpaceDlg::OnInitDialog() {
  SetWindowText(hwnd(), LowDiskTitle().c_str());
  SetDlgItemText(kIdcLowDiskText, Text(folder_, free_, floor_));
  return TRUE;
}

// --- CNotifyDlg -------------------------------------------------------------

CNotifyDlg::CNotifyDlg(const Figures& figures, std::function<void()> on_closed)
    : DialogModel(150, IndexerString(kStrCompleted)),
      figures_(figures),
      on_closed_(std::move(on_closed)) {
  for (UINT id :
       {kIdcNotifyStart, kIdcNotifyFinish, kIdcNotifyDuration, kIdcNotifyItems, kIdcNotifyWords}) {
    AddControl(id, "Static");
  }
  AddControl(IDOK, "Button", IndexerString(kStrOk));
}

bool CNotifyDlg::Show(HWND parent) { return Create(parent, false); }

std::string CNotifyDlg::DurationText(int64_t seconds) {
  if (seconds < 0) seconds = 0;
  char buf[48];
  snprintf(buf, sizeof buf, "%02" PRId64 ":%02d:%02d", seconds / 3600,
           static_cast<int>(seconds / 60 % 60), static_cast<int>(seconds % 60));
  return buf;
}

BOOL CNotifyDlg::OnInitDialog() {
  SetDlgItemText(kIdcNotifyStart, figures_.start.Format());
  SetDlgItemText(kIdcNotifyFinish, figures_.finish.Format());
  SetDlgItemText(kIdcNotifyDuration, DurationText(figures_.duration_seconds));
  SetDlgItemText(kIdcNotifyItems, std::to_string(figures_.items));
  SetDlgItemText(kIdcNotifyWords, std::to_string(figures_.words));
  return TRUE;
}

void CNotifyDlg::OnOK() { ShowWindow(hwnd(), SW_HIDE); }

void CNotifyDlg::OnCancel() { PostMessage(hwnd(), WM_CLOSE, 0, 0); }

LRESULT CNotifyDlg::WindowProc(UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_CLOSE) {
    // The window's procedure is this object: unhook it before it goes.
    if (on_closed_) on_closed_();
    delete this;
    return 0;
  }
  return DialogModel::WindowProc(message, wparam, lparam);
}

// --- CAboutDlg --------------------------------------------------------------

CAboutDlg::CAboutDlg() : DialogModel(100, AboutTitle()) {
  AddControl(kIdcAboutName, "Static");
  AddControl(kIdcAboutVersion, "Static");
  AddControl(kIdcAboutBuild, "Static");
  AddControl(kIdcAboutDate, "Static", "", SS_NOPREFIX);
  AddControl(kIdcAboutFeedback, "Static");
  AddControl(IDOK, "Button", IndexerString(kStrOk));
  SetDefaultAnswer(IDOK);
}

BOOL CAboutDlg::OnInitDialog() {
  SetWindowText(hwnd(), AboutTitle().c_str());
  SetDlgItemText(kIdcAboutName, IndexerString(kStrProductName));
  SetDlgItemText(kIdcAboutVersion, InsertArg(IndexerString(kStrVersion), "1.0"));
  SetDlgItemText(kIdcAboutBuild, Printf(IndexerText{kStrBuild}, 442));
  SetDlgItemText(kIdcAboutDate, BuildDate());
  SetDlgItemText(kIdcAboutFeedback, IndexerString(kStrFeedback));
  top_most_ = true;
  return TRUE;
}

LRESULT CAboutDlg::WindowProc(UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == kAboutNotTopMost && wparam == kAboutNotTopMostW && lparam == kAboutNotTopMostL) {
    top_most_ = false;
    return 0;
  }
  return DialogModel::WindowProc(message, wparam, lparam);
}

// --- CDebugDlg --------------------------------------------------------------

CDebugDlg::CDebugDlg(CAgent* agents) : DialogModel(169, IndexerString(kStrDebug)), agents_(agents) {
  AddControl(kIdcDebugGui, "Button", IndexerString(kStrDebug + 1), BS_AUTOCHECKBOX);
  AddControl(kIdcDebugIndex, "Button", IndexerString(kStrDebug + 2), BS_AUTOCHECKBOX);
  AddControl(kIdcDebugIdx, "Button", IndexerString(kStrDebug + 3), BS_AUTOCHECKBOX);
  AddControl(kIdcDebugAgents, kCheckListClass);
  AddControl(kIdcSelectAll, "Button", IndexerString(kStrDebug + 4));
  AddControl(kIdcClearAll, "Button", IndexerString(kStrDebug + 5));
  AddControl(IDOK, "Button", IndexerString(kStrOk));
  AddControl(IDCANCEL, "Button", IndexerString(kStrCancel));
}

BOOL CDebugDlg::OnInitDialog() {
  CheckDlgButton(kIdcDebugGui, Logs().dialog ? 1 : 0);
  CheckDlgButton(kIdcDebugIndex, Logs().index ? 1 : 0);
  ResetItems(kIdcDebugAgents);
  if (agents_ != nullptr) {
    for (uint32_t i = 0; i < agents_->GetCountTotal(); ++i) {
      const CAgentRecord& r = (*agents_)[i];
      if (r.enabled != 1 || r.vectors == nullptr) continue;
      const INT line = AddItem(kIdcDebugAgents, r.displayName.str());
      SetItemData(kIdcDebugAgents, line, static_cast<LONG>(r.type));
      const bool on = r.vectors->getDebugFlag != nullptr && r.vectors->getDebugFlag() != 0;
      SetItemCheck(kIdcDebugAgents, line, on ? 1 : 0);
    }
  }
  return TRUE;
}

void CDebugDlg::SetAll(bool on) {
  for (UINT id : {kIdcDebugGui, kIdcDebugIndex, kIdcDebugIdx}) CheckDlgButton(id, on ? 1 : 0);
  const INT lines = static_cast<INT>(Items(kIdcDebugAgents).size());
  for (INT line = 0; line < lines; ++line) SetItemCheck(kIdcDebugAgents, line, on ? 1 : 0);
}

BOOL CDebugDlg::OnCommand(WPARAM wparam, LPARAM lparam) {
  switch (LOWORD(wparam)) {
    case kIdcSelectAll:
      SetAll(true);
      return TRUE;
    case kIdcClearAll:
      SetAll(false);
      return TRUE;
  }
  return DialogModel::OnCommand(wparam, lparam);
}

void CDebugDlg::OnOK() {
  Logs().dialog = IsDlgButtonChecked(kIdcDebugGui) != 0;
  Logs().index = IsDlgButtonChecked(kIdcDebugIndex) != 0;
  // "idx" is shown but has no switch behind it.
  if (agents_ != nullptr) {
    const INT lines = static_cast<INT>(Items(kIdcDebugAgents).size());
    for (INT line = 0; line < lines; ++line) {
      const uint32_t type = static_cast<uint32_t>(ItemData(kIdcDebugAgents, line));
      uint32_t index = 0;
      // Only agents that are still enabled: the table may have changed.
      if (!agents_->GetIndexEnabled(type, &index)) continue;
      const CAgentRecord& r = (*agents_)[index];
      if (r.vectors != nullptr && r.vectors->setDebugFlag != nullptr) {
        r.vectors->setDebugFlag(ItemCheck(kIdcDebugAgents, line) != 0 ? 1 : 0);
      }
    }
  }
  EndDialog(IDOK);
}

}  // namespace brindo
