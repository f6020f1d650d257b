#include "indexer/APropIdx2.h"

#include <algorithm>

#include "common/CAgent.h"
#include "common/agent_probe.h"
#include "indexer/brindo_strings.h"

namespace indexer {
namespace {

// Inset of the agent page inside the frame.
constexpr INT kFrameInsetX = 5;
constexpr INT kFrameInsetY = 10;

}  // namespace

APropIdx2::APropIdx2(OptionsHost& host)
    : CCSPropertyPage(167, brindo::IndexerString(brindo::kStrDocuments)),
      host_(host),
      agents_(host.AgentTable()) {
  AddControl(1120, "Static");
  AddControl(kIdcAgentList, kCheckListClass);
  AddControl(kIdcAgentTabs, "SysTabControl32");
  AddControl(kIdcAgentFrame, "Static");
}

APropIdx2::~APropIdx2() {
  // Agent pages belong to their agents, which are told before they go.
  DestroyTabs();
}

const DWORD* APropIdx2::GetHelpIDs() {
  static const DWORD kIds[] = {1120, 2101, 1065, 2102, 0, 0};
  return kIds;
}

std::vector<HWND> APropIdx2::TabPages() const {
  std::vector<HWND> pages;
  for (const Tab& t : tabs_) pages.push_back(t.page);
  return pages;
}

BOOL APropIdx2::OnInitDialog() {
  if (agents_ != nullptr) {
    for (uint32_t i = 0; i < agents_->GetCountTotal(); ++i) {
      const CAgentRecord& record = (*agents_)[i];
      opening_enabled_.push_back(record.enabled);
      bool has_page = false;
      if (record.enabled == 1) {
        has_page = record.vectors != nullptr && record.vectors->propPageInit != nullptr;
      } else {
        ProbeAgent(record,
                   [&has_page](AGENT_VECTORS* v) { has_page = v->propPageInit != nullptr; });
      }
      if (!has_page) continue;
      const INT line = AddItem(kIdcAgentList, record.displayName.str());
      SetItemData(kIdcAgentList, line, static_cast<LONG>(record.type));
      SetItemCheck(kIdcAgentList, line, record.enabled == 1 ? 1 : 0);
    }
  }
  BuildTabs(UINT32_MAX);
  return TRUE;
}

void APropIdx2::BuildTabs(uint32_t select_type) {
  DestroyTabs();
  if (agents_ == nullptr) return;
  RECT frame{};
  GetWindowRect(GetDlgItem(kIdcAgentFrame), &frame);
  const INT width = std::max<INT>(0, frame.right - frame.left - 2 * kFrameInsetX);
  const INT height = std::max<INT>(0, frame.bottom - frame.top - 2 * kFrameInsetY);
  int selected = 0;
  for (uint32_t i = 0; i < agents_->GetCountTotal(); ++i) {
    const CAgentRecord& record = (*agents_)[i];
    if (record.enabled != 1 || record.vectors == nullptr ||
        record.vectors->propPageInit == nullptr) {
      continue;
    }
    HWND page = 0;
    record.vectors->propPageInit(hwnd(), record.rootKey, &page);
    if (page == 0 || !IsWindow(page)) continue;
    AddItem(kIdcAgentTabs, record.displayName.str());
    tabs_.push_back(Tab{page, record.vectors->propPageValidate, record.vectors->propPageDestroy,
                        record.vectors->propPageActivate, record.type});
    MoveWindow(page, frame.left + kFrameInsetX, frame.top + kFrameInsetY, width, height, TRUE);
    ShowWindow(page, SW_HIDE);
    if (record.type == select_type) selected = static_cast<int>(tabs_.size() - 1);
  }
  if (!tabs_.empty()) {
    SetSelection(kIdcAgentTabs, selected);
    ShowTab(selected);
  }
}

void APropIdx2::DestroyTabs() {
  std::vector<Tab> tabs;
  tabs.swap(tabs_);
  for (const Tab& t : tabs) {
    if (t.destroy != nullptr) t.destroy();
  }
  ResetItems(kIdcAgentTabs);
}

APropIdx2::Tab* APropIdx2::CurrentTab() {
  const INT t = Selection(kIdcAgentTabs);
  return t >= 0 && static_cast<size_t>(t) < tabs_.size() ? &tabs_[t] : nullptr;
}

bool APropIdx2::TabValid(const Tab& tab, int32_t save) {
  return tab.validate == nullptr || tab.validate(save) != 0;
}

void APropIdx2::ShowTab(int index) {
  const Tab& tab = tabs_[index];
  if (tab.activate != nullptr) tab.activate();
  ShowWindow(tab.page, SW_SHOW);
  SelectLineOf(tab.type);
}

void APropIdx2::SelectLineOf(uint32_t type) {
  const INT lines = static_cast<INT>(Items(kIdcAgentList).size());
  for (INT line = 0; line < lines; ++line) {
    if (static_cast<uint32_t>(ItemData(kIdcAgentList, line)) == type) {
      SetSelection(kIdcAgentList, line);
      return;
    }
  }
}

LRESULT APropIdx2::OnNotify(UINT id, const NMHDR& header) {
  if (id != kIdcAgentTabs) return 0;
  if (header.code == TCN_SELCHANGING) {
    Tab* current = CurrentTab();
    if (current == nullptr) return 0;
    if (!TabValid(*current, 0)) return 1;
    ShowWindow(current->page, SW_HIDE);
    return 0;
  }
  if (header.code == TCN_SELCHANGE && CurrentTab() != nullptr) {
    ShowTab(Selection(kIdcAgentTabs));
  }
  return 0;
}

BOOL APropIdx2::OnCommand(WPARAM wparam, LPARAM lparam) {
  if (LOWORD(wparam) == kIdcAgentList &&
      (HIWORD(wparam) == LBN_SELCHANGE || HIWORD(wparam) == CLBN_CHKCHANGE)) {
    OnListChange();
    return TRUE;
  }
  return CCSPropertyPage::OnCommand(wparam, lparam);
}

// A line's check or selection changed. Agent A is the selected line, T the
// current tab. A toggled agent changes its enable state; an enabled agent
// selected while another's tab is shown gets its tab shown. Before either,
// the shown page must validate: always when A is toggled (its own page
// too, so that unchecking an agent whose page holds bad input keeps it),
// and when T belongs to another agent.
void APropIdx2::OnListChange() {
  const INT line = Selection(kIdcAgentList);
  if (line < 0 || agents_ == nullptr) return;
  const uint32_t type = static_cast<uint32_t>(ItemData(kIdcAgentList, line));
  uint32_t index;
  if (!agents_->GetIndexTotal(type, &index)) return;
  const bool enabled = (*agents_)[index].enabled == 1;
  const int check = ItemCheck(kIdcAgentList, line) != 0 ? 1 : 0;
  const bool toggled = (check == 1) != enabled;
  Tab* current = CurrentTab();
  const bool other_tab = current != nullptr && current->type != type;
  if (!toggled && !(enabled && other_tab)) return;
  if (current != nullptr && (other_tab || toggled) && !TabValid(*current, 0)) {
    SetItemCheck(kIdcAgentList, line, enabled ? 1 : 0);
    SelectLineOf(current->type);
    return;
  }
  DestroyTabs();
  if (toggled) {
    agents_->SetEnable(type, check, host_.AgentCallbacks(), TIVClientIndexer);
    // A library that would not load leaves the agent off.
    SetItemCheck(kIdcAgentList, line, (*agents_)[index].enabled == 1 ? 1 : 0);
  }
  BuildTabs(type);
}

BOOL APropIdx2::OnSetActive() {
  if (!shown_) {
    shown_ = true;  // OnInitDialog showed the first tab
    return TRUE;
  }
  const INT t = Selection(kIdcAgentTabs);
  if (CurrentTab() != nullptr) ShowTab(t);
  return TRUE;
}

BOOL APropIdx2::OnKillActive() {
  Tab* current = CurrentTab();
  return current == nullptr || TabValid(*current, 0) ? TRUE : FALSE;
}

void APropIdx2::OnOK() {
  // Every agent page stores its settings; their answers are not used.
  for (const Tab& t : tabs_) TabValid(t, 1);
  host_.UpdateLoadedAgents();
  DestroyTabs();
  answered_ = true;
}

void APropIdx2::OnCancel() {
  DestroyTabs();
  RestoreEnables();
  answered_ = true;
}

void APropIdx2::RestoreEnables() {
  if (agents_ == nullptr) return;
  const uint32_t n =
      std::min<uint32_t>(agents_->GetCountTotal(), static_cast<uint32_t>(opening_enabled_.size()));
  for (uint32_t i = 0; i < n; ++i) {
    const CAgentRecord& record = (*agents_)[i];
    if (record.enabled != opening_enabled_[i]) {
      agents_->SetEnable(record.type, opening_enabled_[i], host_.AgentCallbacks(),
                         TIVClientIndexer);
    }
  }
}

// A sheet that ends without OK or Cancel (its default answer) is a Cancel.
void APropIdx2::OnDestroy() {
  if (answered_) return;
  DestroyTabs();
  RestoreEnables();
  answered_ = true;
}

}  // namespace indexer
