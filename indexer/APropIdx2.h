// APropIdx2: the options sheet's documents-and-mail page (dialog 167). A
// check list of the agents that have a settings page turns agents on and
// off; a tab control shows the page of every enabled one, made by the
// agent's slot 12 as a child of this page and placed in the frame. Leaving
// a tab or the page asks the agent page to validate; OK stores every agent
// page and tells the dispatcher; Cancel (or a sheet that ends unanswered)
// puts every agent's "Enable" back as it was when the page opened.
//
// Opening writes nothing: whether a disabled agent has a page is learnt
// from a probe (common/agent_probe.h), not by enabling it.
#pragma once

#include <cstdint>
#include <vector>

#include "common/context_help.h"
#include "indexer/options_host.h"

struct CAgentRecord;

namespace indexer {

inline constexpr UINT kIdcAgentList = 1065;
inline constexpr UINT kIdcAgentTabs = 1066;
inline constexpr UINT kIdcAgentFrame = 1112;

class APropIdx2 : public CCSPropertyPage {
 public:
  explicit APropIdx2(OptionsHost& host);
  ~APropIdx2() override;
  const char* ClassName() const override { return "APropIdx2"; }

  // The agent page window of each tab, in tab order.
  std::vector<HWND> TabPages() const;

 protected:
  BOOL OnInitDialog() override;
  BOOL OnSetActive() override;
  BOOL OnKillActive() override;
  void OnOK() override;
  void OnCancel() override;
  void OnDestroy() override;
  BOOL OnCommand(WPARAM wparam, LPARAM lparam) override;
  LRESULT OnNotify(UINT id, const NMHDR& header) override;
  const DWORD* GetHelpIDs() override;

 private:
  struct Tab {
    HWND page = 0;
    int32_t (*validate)(int32_t save) = nullptr;
    void (*destroy)() = nullptr;
    void (*activate)() = nullptr;
    uint32_t type = 0;
  };

  // Makes a tab for every enabled agent with a page; shows the one of
  // `select_type` (the first when none is).
  void BuildTabs(uint32_t select_type);
  void DestroyTabs();
  // The current tab, or null.
  Tab* CurrentTab();
  // True when the tab has no validate slot or it agrees.
  static bool TabValid(const Tab& tab, int32_t save);
  void ShowTab(int index);
  void SelectLineOf(uint32_t type);
  void OnListChange();
  void RestoreEnables();

  OptionsHost& host_;
  CAgent* agents_;
  std::vector<int> opening_enabled_;  // per agent record, every record
  std::vector<Tab> tabs_;
  bool shown_ = false;
  bool answered_ = false;  // OK or Cancel ran
};

}  // namespace indexer
