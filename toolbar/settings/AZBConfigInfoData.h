// AZBConfigInfoData: the search bar's ten settings, kept as DWORDs under the
// bar's key "Zentabar" of the product root. gZBConfigInfoData is loaded
// when the library is loaded; every setter writes all ten values and tells
// the running toolbar program to reload them (WM_USER+300, 1, 1, posted to
// the thread "ZBThreadID" names; only published threads of this user are
// reached). A failed write is logged and posts nothing.
#pragma once

#include "toolbar/settings/export.h"

inline constexpr char kZentabarKey[] =
    "SOFTWARE\\KorvaneSystems\\Lumora Search\\Local Desk\\CurrentVersion\\Zentabar";
inline constexpr char kZBThreadIDValue[] = "ZBThreadID";
inline constexpr unsigned kZentaHubReloadSettings = 0x0400 + 300;  // WM_USER+300

class TIV_ZB_EXPORT AZBConfigInfoData {
 public:
  AZBConfigInfoData(int location, int indexing, int attached, int display, int summarize,
                    int sentences, int percent, int desktop, int auto_hide, int start_zenta_bar);
  AZBConfigInfoData(const AZBConfigInfoData& o) = default;
  AZBConfigInfoData& operator=(const AZBConfigInfoData& o) = default;
  virtual ~AZBConfigInfoData();

  int GetLocation() const { return location_; }
  int GetIndexing() const { return indexing_; }
  int GetAttached() const { return attached_; }
  int GetDisplay() const { return display_; }
  int GetSummarize() const { return summarize_; }
  int GetSentences() const { return sentences_; }
  int GetPercent() const { return percent_; }
  int GetDesktop() const { return desktop_; }
  int GetAutoHide() const { return auto_hide_; }
  int GetStartZentaBar() const { return start_zenta_bar_; }

  void SetLocation(int v);
  void SetIndexing(int v);
  void SetAttached(int v);
  void SetDisplay(int v);
  void SetSummarize(int v);
  void SetSentences(int v);
  void SetPercent(int v);
  void SetDesktop(int v);
  void SetAutoHide(int v);
  void SetStartZentaBar(int v);

  void GetAllConfigData(int& location, int& indexing, int& attached, int& display, int& summarize,
                        int& sentences, int& percent, int& desktop, int& auto_hide,
                        int& start_zenta_bar) const;
  void SetAllConfigData(int location, int indexing, int attached, int display, int summarize,
                        int sentences, int percent, int desktop, int auto_hide,
                        int start_zenta_bar);
  // Reads the ten values again; a missing or non-DWORD value reads 0.
  void Reload();

 private:
  // Writes the ten values in field order, then notifies the toolbar
  // program. False when the write failed (nothing is posted then).
  bool SaveDataToRegistry() const;

  int location_;
  int indexing_;
  int attached_;
  int display_;
  int summarize_;
  int sentences_;
  int percent_;
  int desktop_;
  int auto_hide_;
  int start_zenta_bar_;
};

TIV_ZB_EXPORT extern AZBConfigInfoData gZBConfigInfoData;
