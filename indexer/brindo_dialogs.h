// The indexer's small dialogs, as models of our windows layer: the questions
// before an automatic index, the stop, new-index and rebuild questions, the
// low-disk warning, the completion window, the about box and the debug-log
// switches. Their texts and results are the program's own; nothing waits on
// a person: a dialog that nobody answers ends with the answer that leaving
// it alone gives (the countdown dialogs start, the others take their safe
// choice).
//
// Results: 1 is OK, 2 is Cancel, 0 is given where a handler says so.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "indexer/ole_date.h"
#include "platform/controls/dialog.h"

class CAgent;

namespace brindo {

// Control ids of the dialogs' resources.
inline constexpr UINT kIdcSpeedSlider = 1122;
inline constexpr UINT kIdcBegin = 1116;
inline constexpr UINT kIdcNotNow = 1128;
inline constexpr UINT kIdcFirstCountdown = 1135;
inline constexpr UINT kIdcUpdateCountdown = 1130;
inline constexpr UINT kIdcDoNotNotify = 1129;
inline constexpr UINT kIdcStop = 1063;
inline constexpr UINT kIdcStopCancel = 1054;
inline constexpr UINT kIdcRebuild = 1009;
inline constexpr UINT kIdcUpdate = 3;
inline constexpr UINT kIdcLowDiskText = 1126;
inline constexpr UINT kIdcNotifyStart = 1028;
inline constexpr UINT kIdcNotifyFinish = 1031;
inline constexpr UINT kIdcNotifyDuration = 1032;
inline constexpr UINT kIdcNotifyItems = 1011;
inline constexpr UINT kIdcNotifyWords = 1034;
inline constexpr UINT kIdcAboutName = 1035;
inline constexpr UINT kIdcAboutVersion = 1055;
inline constexpr UINT kIdcAboutBuild = 1024;
inline constexpr UINT kIdcAboutDate = 1026;
inline constexpr UINT kIdcAboutFeedback = 1139;
inline constexpr UINT kIdcDebugGui = 1046;
inline constexpr UINT kIdcDebugIndex = 1045;
inline constexpr UINT kIdcDebugIdx = 1048;
inline constexpr UINT kIdcDebugAgents = 1049;
inline constexpr UINT kIdcSelectAll = 3;
inline constexpr UINT kIdcClearAll = 4;

inline constexpr UINT kCountdownTimer = 1;
inline constexpr int kCountdownTicks = 60;
// The about box loses its top-most state on this message with these values.
inline constexpr UINT kAboutNotTopMost = 0x0400 + 2016;
inline constexpr WPARAM kAboutNotTopMostW = 3040;
inline constexpr LPARAM kAboutNotTopMostL = 55472;

// The process's two log switches, both off at start; set only from the
// debug dialog.
struct LogSwitches {
  bool dialog = false;  // "brindo/gui"
  bool index = false;   // "brindo/index"
};
LogSwitches& Logs();

// The speed slider of dialogs 165, 173 and 174: 0..100, initial position the
// current update speed. Its position is the control's text.
void AddSpeedSlider(lumora::DialogModel& dialog);
void SetSliderPosition(lumora::DialogModel& dialog, uint32_t position);
uint32_t SliderPosition(const lumora::DialogModel& dialog);

// Dialog 174: before the first automatic index of an empty index.
class AFirstIndexDlg : public lumora::DialogModel {
 public:
  AFirstIndexDlg();
  int countdown() const { return countdown_; }

 protected:
  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wparam, LPARAM lparam) override;
  LRESULT WindowProc(UINT message, WPARAM wparam, LPARAM lparam) override;

 private:
  void StopCountdown();
  void Start();

  int countdown_ = 0;
  bool counting_ = false;
};

// Dialog 173: before an automatic update. Ask() skips the dialog, answering
// 1, when "ShowIndexSpeedDialog" is "FALSE".
class AIndexTimeDlg : public lumora::DialogModel {
 public:
  AIndexTimeDlg();
  static INT Ask(HWND parent);
  int countdown() const { return countdown_; }

 protected:
  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wparam, LPARAM lparam) override;
  LRESULT WindowProc(UINT message, WPARAM wparam, LPARAM lparam) override;

 private:
  void StopCountdown();
  void Tick();

  int countdown_ = 0;
  bool counting_ = false;
};

// Dialog 139: 1 stop, 2 continue. Nobody answering means stop: the question
// follows a stop that was asked for.
class CStopDlg : public lumora::DialogModel {
 public:
  CStopDlg();

 protected:
  BOOL OnCommand(WPARAM wparam, LPARAM lparam) override;
  LRESULT WindowProc(UINT message, WPARAM wparam, LPARAM lparam) override;
};

// Dialog 170: 1 rebuild, 2 update, 0 cancel (also when nobody answers).
class CNewIndexDlg : public lumora::DialogModel {
 public:
  CNewIndexDlg();

 protected:
  BOOL OnCommand(WPARAM wparam, LPARAM lparam) override;
};

// Dialog 165: 1 rebuild (the slider becomes the rebuild speed), 0 cancel.
class CRebuildDlg : public lumora::DialogModel {
 public:
  CRebuildDlg();

 protected:
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
};

// Dialog 171, given the index folder, its drive's free bytes and the floor.
class ALowDiskSpaceDlg : public lumora::DialogModel {
 public:
  ALowDiskSpaceDlg(std::string index_folder, uint32_t free_bytes, uint32_t floor_bytes);

  // The warning text of control 1126.
  static std::string Text(const std::string& index_folder, uint32_t free_bytes,
                          uint32_t floor_bytes);

 protected:
  BOOL OnInitDialog() override;

 private:
  std::string folder_;
  uint32_t free_;
  uint32_t floor_;
};

// Dialog 150: the modeless completion window. OK hides it; closing it
// destroys the window and deletes the object, after telling `on_closed`.
class CNotifyDlg : public lumora::DialogModel {
 public:
  struct Figures {
    indexer::OleDate start;
    indexer::OleDate finish;
    int64_t duration_seconds = 0;
    uint32_t items = 0;
    uint32_t words = 0;
  };
  // REQUIRES: allocated with new; the object deletes itself when closed.
  CNotifyDlg(const Figures& figures, std::function<void()> on_closed);
  bool Show(HWND parent);

  static std::string DurationText(int64_t seconds);

 protected:
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  LRESULT WindowProc(UINT message, WPARAM wparam, LPARAM lparam) override;

 private:
  ~CNotifyDlg() override = default;

  Figures figures_;
  std::function<void()> on_closed_;
};

// Dialog 100.
class CAboutDlg : public lumora::DialogModel {
 public:
  CAboutDlg();
  bool top_most() const { return top_most_; }

 protected:
  BOOL OnInitDialog() override;
  LRESULT WindowProc(UINT message, WPARAM wparam, LPARAM lparam) override;

 private:
  bool top_most_ = false;
};

// Dialog 169: the log switches and the enabled agents' debug flags. The
// agents are the lines of check list 1049, each line's item data its
// agent's type; a line's check is its switch until OK hands it on.
class CDebugDlg : public lumora::DialogModel {
 public:
  explicit CDebugDlg(CAgent* agents);

 protected:
  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wparam, LPARAM lparam) override;
  void OnOK() override;

 private:
  void SetAll(bool on);

  CAgent* agents_;
};

}  // namespace brindo
