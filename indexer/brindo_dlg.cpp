// The indexer's main dialog (see brindo_dlg.h).
#include "indexer/brindo_dlg.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <vector>

#include "applib/ADisk.h"
#include "applib/AProcessControl.h"
#include "common/CAgent.h"
#include "common/TIVLog.h"
#include "common/common_library.h"
#include "common/reg_helpers.h"
#include "index/AIdxException.h"
#include "index/idx_api.h"
#include "indexer/APropSheet.h"
#include "indexer/brindo_strings.h"
#include "indexer/converter_client.h"
#include "indexer/progress.h"
#include "indexer/update_offer.h"
#include "platform/controls/animation.h"
#include "platform/controls/controls.h"
#include "platform/controls/help.h"
#include "platform/controls/menu.h"
#include "platform/controls/message_box.h"
#include "platform/controls/notify_icon.h"
#include "platform/controls/sound.h"
#include "platform/files/fs.h"
#include "platform/files/paths.h"
#include "platform/windows/keyboard.h"
#include "platform/windows/message.h"
#include "platform/windows/message_param.h"
#include "platform/windows/window.h"
#include "platform/windows/window_endpoint.h"

namespace brindo {

namespace {

// Static texts and controls of template 102.
constexpr UINT kIdcNewWords = 1042;
constexpr UINT kIdcNextLabel = 1044;
constexpr UINT kIdcNextDate = 1013;
constexpr UINT kIdcStartDate = 1038;
constexpr UINT kIdcCurrent = 1029;
constexpr UINT kIdcItems = 1015;
constexpr UINT kIdcIndexSize = 1012;
constexpr UINT kIdcCreated = 1117;
constexpr UINT kIdcObjects = 1011;
constexpr UINT kIdcCompleted = 1031;
// Beside the items added: the objects a crawl has looked at, so that an
// update that adds little still shows how far it has come.
constexpr UINT kIdcCheckedLabel = 1063;
constexpr UINT kIdcChecked = 1064;

constexpr IndexerText kTipPrefix{kStrTipPrefix};
constexpr IndexerText kIndexingText{kStrIndexing};
constexpr IndexerText kLastIndexText{kStrLastIndex};
constexpr IndexerText kDispatcherFailed{kStrDispatcherFailed};
constexpr IndexerText kExitQuestion{kStrExitQuestion};
constexpr size_t kTipMax = 63;  // the tip field holds 64 bytes with its NUL
constexpr uint32_t kScheduleMs = 10000;
constexpr UINT kMouseRightUp = 517;
constexpr UINT kMouseLeftDoubleClick = 515;
constexpr UINT kFirstAboutSysCommand = 16;
constexpr UINT kLastAboutSysCommand = 31;
// Whether quit, exit and log-off end the product's other programs; on by
// default, off for a test that must not touch the user's other programs.
constexpr char kEndOtherProgramsValue[] = "EndOtherPrograms";
constexpr UINT kTrayIconId = 0;
// Where the dialog waits, 1 x 1, between its creation and its first hide.
constexpr INT kOutOfSight = -200;
// Advanced or Stop Indexing pressed (wParam 1: with Ctrl held).
constexpr UINT kBrindoAdvancedStop = WM_APP + 40;
// The system menu's about item.
constexpr IndexerText kAboutItemFormat{kStrAboutItem};

// The labels of template 102: each stands before the value it names, and
// the group boxes head the statistics and the progress.
struct Label {
  UINT id;
  unsigned text;  // string id
};
constexpr UINT kIdcStatisticsGroup = 1051;
constexpr UINT kIdcProgressGroup = 1052;
constexpr Label kLabels[] = {
    {kIdcStatisticsGroup, kStrManagementLabels},
    {1056, kStrManagementLabels + 1},
    {1057, kStrManagementLabels + 2},
    {1058, kStrManagementLabels + 3},
    {1059, kStrManagementLabels + 4},
    {kIdcNextLabel, kStrManagementLabels + 5},
    {kIdcProgressGroup, kStrManagementLabels + 6},
    {1037, kStrManagementLabels + 7},
    {1061, kStrManagementLabels + 8},
    {1062, kStrManagementLabels + 9},
    {kIdcCheckedLabel, kStrManagementLabels + 10},
    {104, kStrManagementLabels + 11},
};
const char* LabelOf(UINT id) {
  for (const Label& l : kLabels) {
    if (l.id == id) return IndexerString(l.text);
  }
  return "";
}

// Template 102's layout, in dialog units from its top left. Above the
// separator 1043: the statistics, the next index and the two buttons; below
// it what only a run shows. A label and its value share a row.
struct Place {
  UINT id;
  INT x, y, width, height;
};
constexpr INT kDialogWidth = 380;
constexpr INT kDialogHeight = 290;
constexpr INT kLabelX = 10, kLabelWidth = 140, kValueX = 150, kValueWidth = 220;
constexpr Place kLayout[] = {
    {kIdcStatisticsGroup, 5, 0, 370, 125},
    {1056, kLabelX, 15, kLabelWidth, 16},
    {kIdcCreated, kValueX, 15, kValueWidth, 16},
    {1057, kLabelX, 35, kLabelWidth, 16},
    {kIdcCompleted, kValueX, 35, kValueWidth, 16},
    {1058, kLabelX, 55, kLabelWidth, 16},
    {kIdcIndexSize, kValueX, 55, kValueWidth, 16},
    {1059, kLabelX, 75, kLabelWidth, 16},
    {kIdcObjects, kValueX, 75, kValueWidth, 16},
    {kIdcNextLabel, kLabelX, 100, kLabelWidth, 16},
    {kIdcNextDate, kValueX, 100, kValueWidth, 16},
    {kIdcClose, 180, 135, 90, 24},
    {kIdcAdvanced, 280, 135, 90, 24},
    {kIdcSeparator, 10, 170, 360, 2},
    {kIdcProgressGroup, 5, 175, 370, 110},
    {1037, kLabelX, 190, kLabelWidth, 16},
    {kIdcStartDate, kValueX, 190, 170, 16},
    {kIdcAnimation, 330, 190, 40, 40},
    {1061, kLabelX, 210, kLabelWidth, 16},
    {kIdcNewWords, kValueX, 210, 170, 16},
    {1062, kLabelX, 230, kLabelWidth, 16},
    {kIdcItems, kValueX, 230, 170, 16},
    {kIdcCheckedLabel, kLabelX, 250, kLabelWidth, 16},
    {kIdcChecked, kValueX, 250, 170, 16},
    {104, kLabelX, 270, kLabelWidth, 16},
    {kIdcCurrent, kValueX, 270, kValueWidth, 16},
};

// F1 and right-click topics of the dialog's controls.
constexpr DWORD kHelpIds[] = {
    kIdcClose, 1503, kIdcAdvanced, 1536, 1051, 1501, 1060, 1501, 1117, 1501, 1059, 1501, 1058,
    1501,      1057, 1501,         1056, 1501, 1031, 1501, 1032, 1501, 1034, 1501, 1011, 1501,
    1012,      1501, 1052,         1502, 1037, 1502, 1062, 1502, 1061, 1502, 104,  1502, 1038,
    1502,      1042, 1502,         1015, 1502, 1029, 1502, 1044, 1537, 1013, 1537, 0,    0};

void DialogLog(const char* text) {
  if (Logs().dialog) TIVLog(0, __FILE__, __LINE__, "%s", text);
}

uint32_t Clamp32(uint64_t v) { return v > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(v); }

bool IsSilentSwitch(const std::string& cmd) { return cmd == "-safull" || cmd == "-sainc"; }

// The converter program in the folder of the running program; its bare
// name when that folder is unknown.
std::string ConverterBesideProgram() {
  std::string self = lumora::ModuleFileName(nullptr);
  const size_t slash = self.rfind('/');
  return slash == std::string::npos
             ? std::string(indexer::ConverterClient::kProgramName)
             : self.substr(0, slash + 1) + indexer::ConverterClient::kProgramName;
}

// The servers the options ask for; none when only crawling.
SupervisorOptions ServersOf(const BrindoOptions& options) {
  SupervisorOptions servers;
  servers.start_view = options.start_view && !options.crawl_only;
  servers.on_view = options.on_view;
  servers.start_dispatcher = options.start_dispatcher && !options.crawl_only;
  servers.on_serving = options.on_serving;
  servers.start_search_server = options.start_search_server && !options.crawl_only;
  servers.on_stop_step = options.on_stop_step;
  return servers;
}

}  // namespace

CBrindoDlg::CBrindoDlg(BrindoOptions options)
    : CContextHelpDialog(102, 0, kAppName),
      options_(std::move(options)),
      supervisor_(ServersOf(options_)) {
  // In reading order, each label just before its value.
  auto group = [this](UINT id) { AddControl(id, "Button", LabelOf(id), BS_GROUPBOX); };
  auto value = [this](UINT label, UINT id) {
    AddControl(label, "Static", LabelOf(label));
    AddControl(id, "Static");
  };
  group(kIdcStatisticsGroup);
  value(1056, kIdcCreated);
  value(1057, kIdcCompleted);
  value(1058, kIdcIndexSize);
  value(1059, kIdcObjects);
  value(kIdcNextLabel, kIdcNextDate);
  AddControl(kIdcClose, "Button", IndexerString(kStrClose));
  AddControl(kIdcAdvanced, "Button", IndexerString(kStrAdvanced));
  AddControl(kIdcSeparator, "Static");
  group(kIdcProgressGroup);
  value(1037, kIdcStartDate);
  AddControl(kIdcAnimation, "SysAnimate32");
  value(1061, kIdcNewWords);
  value(1062, kIdcItems);
  value(kIdcCheckedLabel, kIdcChecked);
  value(104, kIdcCurrent);
  // The main dialog runs until it is ended.
  SetDefaultAnswer(std::nullopt);
}

// The supervisor's end then joins its probe and ends the search server.
CBrindoDlg::~CBrindoDlg() { StopAndJoinRuns(); }

BOOL CBrindoDlg::OnInitDialog() {
  CContextHelpDialog::OnInitDialog();
  PlaceWindow();
  OpenRunWindow();
  SetUpAgentsAndConverter();
  ShowStartingState();
  tray_.present = true;
  UpdateTray();
  OpenAnimation();
  supervisor_.Start(*this);
  return TRUE;
}

void CBrindoDlg::PlaceWindow() {
  SetWindowText(hwnd(), kAppName);
  MoveWindow(hwnd(), 0, 0, kDialogWidth, kDialogHeight, FALSE);
  for (const Place& p : kLayout) MoveWindow(GetDlgItem(p.id), p.x, p.y, p.width, p.height, FALSE);
  ExpandDialog(false);
  // The modal loop shows the dialog before its BrindoHide is handled: until
  // then it waits out of sight, and the hide gives it back this placement.
  GetWindowRect(hwnd(), &placement_);
  MoveWindow(hwnd(), kOutOfSight, kOutOfSight, 1, 1, FALSE);
  AddAboutToSystemMenu();
}

void CBrindoDlg::OpenRunWindow() {
  lumora::PublishWindow(hwnd());
  if (options_.on_window) options_.on_window(hwnd());
  run_window_ = lumora::CreateWindowWithHandler(
      "BrindoRuns", "", 0, 0, 0,
      [this](HWND, UINT m, WPARAM w, LPARAM l) { return RunWindowProc(m, w, l); });
}

void CBrindoDlg::SetUpAgentsAndConverter() {
  // Agents, then the converter channel; the runs find both through CIndex.
  CIndex::SetCallbackWindow(run_window_);
  CIndex::SetIndexLog(Logs().index);
  if (options_.load_agents) {
    agents_ = std::make_unique<CAgent>();
    agents_->Load(CIndex::Callbacks(), TIVClientIndexer);
    CIndex::SetAgents(agents_.get());
  }
  indexer::ConverterClient::Options converter;
  converter.program = options_.converter_program;
  if (converter.program.empty()) converter.program = ConverterBesideProgram();
  converter.log = Logs().index;
  converter_ = std::make_unique<indexer::ConverterClient>(converter);
  if (!converter_->SetUp()) DialogLog("Could not set up the converter channel");
  CIndex::SetConverter(converter_.get());
}

void CBrindoDlg::ShowStartingState() {
  SetDlgItemText(kIdcAdvanced, IndexerString(kStrAdvanced));

  const indexer::OleDate now = indexer::OleDate::Now();
  stats_ = indexer::IndexStatistics::Load();
  ShowStatistics();
  indexer::LoadedSchedule loaded = indexer::LoadScheduleAtStart(now, Logs().index);
  schedule_ = loaded.schedule;
  next_ = loaded.next;
  compaction_ = now;
  SetDlgItemText(kIdcNextDate, indexer::ScheduleText(schedule_, next_));
  notification_ = indexer::LoadNotification();
  for (UINT id : {kIdcStartDate, kIdcNewWords, kIdcItems, kIdcChecked, kIdcCurrent}) {
    SetDlgItemText(id, "");
  }
}

void CBrindoDlg::OpenAnimation() {
  CString app_path;
  GetRegValue(kProductRoot, "AppPath", app_path);
  const std::string folder = app_path.IsEmpty() ? lumora::DefaultAppDir() : app_path.str();
  Animate_Open(GetDlgItem(kIdcAnimation), (folder + "/" + kAnimationFile).c_str());
}

void CBrindoDlg::UseIndexFolder() {
  index_folder_ = indexer::GetIndexDirectory();
  if (index_folder_.empty()) index_folder_ = lumora::DefaultIndexDir();
  IdxSetDefaultDirectory(index_folder_.c_str());
}

void CBrindoDlg::DispatcherFailed(unsigned rc) {
  const std::string text = std::string(kDispatcherFailed) + std::to_string(rc);
  MessageBox(hwnd(), text.c_str(), IndexerString(kStrAppName), MB_OK | MB_ICONEXCLAMATION);
}

void CBrindoDlg::StartCrawlOrSchedule() {
  // Hidden once the modal loop has shown it (see PlaceWindow).
  PostMessage(hwnd(), kBrindoHide, kHideCheck, kHideCheck);
  if (options_.crawl_only) {
    CPassiveIndex::SetTimesliceForTest(0);  // full speed
    StartCrawl(false);
    return;
  }
  // Setup or a silent start indexes at once when the user agrees; the
  // schedule's timer runs either way.
  const std::string& cmd = options_.command_line;
  if ((cmd == "-setup" || IsSilentSwitch(cmd)) && AskBeforeIndex()) StartCrawl(false);
  SetTimer(hwnd(), kScheduleTimer, kScheduleMs, nullptr);
}

LRESULT CBrindoDlg::RunWindowProc(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case kBrindoIndexEnded:
      if (lparam == kIndexEndedCheck) OnIndexStopped(static_cast<uint32_t>(wparam));
      return 0;
    case kBrindoActiveIndex:
      if (Logs().dialog) TIVLog(0, __FILE__, __LINE__, "OnActiveIndex called\n");
      OnStartActiveIndex(static_cast<uint32_t>(wparam), static_cast<uint32_t>(lparam));
      return 0;
    case kBrindoLowDiskSpace:
      if (wparam == kLowDiskSpaceParam) OnLowDisk();
      return 0;
  }
  return DefWindowProc(run_window_, message, wparam, lparam);
}

LRESULT CBrindoDlg::WindowProc(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case kBrindoIndexEnded:
      if (lparam == kIndexEndedCheck) OnIndexStopped(static_cast<uint32_t>(wparam));
      return 0;
    case kBrindoQuit:
      if (wparam == kQuitCheck && lparam == kQuitCheck) OnQuit();
      return 0;
    case kBrindoHide:
      if (wparam == kHideCheck && lparam == kHideCheck) Hide();
      return 0;
    case kBrindoTrayNotify:
      if (wparam == 0 && (lparam == kMouseRightUp || lparam == kMouseLeftDoubleClick)) {
        OnTrayNotify(lparam);
      }
      return 0;
    case kBrindoActiveIndex:
      // Only the private run window takes object requests: this window is
      // published, and the token would come from another program.
      DialogLog("BrindoActiveIndex refused on the published window");
      return 0;
    case kBrindoPassiveIndex:
      OnPassiveIndex(wparam == 1);
      return 0;
    case kBrindoShowOptions:
      ShowOptions();
      return 0;
    case kBrindoStopResult:
      OnSaveOrContIndex(wparam);
      return 0;
    case kBrindoShowAbout:
      ShowAbout();
      return 0;
    case kBrindoAdvancedStop:
      OnAdvancedStop(wparam != 0);
      return 0;
    case kBrindoLowDiskSpace:
      if (wparam == kLowDiskSpaceParam) OnLowDisk();
      return 0;
    case WM_TIMER:
      OnTimer(static_cast<UINT>(wparam));
      return 0;
    case WM_ENDSESSION:
      if (wparam != 0) OnEndSession();
      return 0;
    case WM_CLOSE:
      ShowWindow(hwnd(), SW_HIDE);
      return 0;
    case WM_HELP: {
      const auto* info = static_cast<const HELPINFO*>(lumora::ParamToPointer(lparam));
      if (info != nullptr && info->hItemHandle == hwnd()) {
        WinHelpTopic(hwnd(), GetHelpFilePath(), HELP_FINDER, kDialogHelpTopic);
        return 0;
      }
      break;
    }
    case WM_SYSCOMMAND:
      if (wparam >= kFirstAboutSysCommand && wparam <= kLastAboutSysCommand) {
        ShowAbout();
        return 0;
      }
      break;
  }
  return CContextHelpDialog::WindowProc(message, wparam, lparam);
}

const DWORD* CBrindoDlg::GetHelpIDs() { return kHelpIds; }

BOOL CBrindoDlg::OnCommand(WPARAM wparam, LPARAM lparam) {
  switch (LOWORD(wparam)) {
    case kCmdShowToolbar: {
      AProcessControl control;
      if (!control.showZB()) control.startZB();
      return TRUE;
    }
    case kCmdIndexManagement:
      ShowWindow(hwnd(), IsIconic(hwnd()) ? SW_RESTORE : SW_SHOWNORMAL);
      return TRUE;
    case kCmdStopIndexing:
    case kIdcAdvanced:
      // The press is taken with the keys held now, and acted on from the
      // queue, so that what it opens never runs inside a sender's call.
      PostMessage(hwnd(), kBrindoAdvancedStop, GetKeyState(VK_CONTROL) < 0 ? 1 : 0, 0);
      return TRUE;
    case kCmdOptions:
      ShowOptions();
      return TRUE;
    case kCmdUpdate:
      // No push engine fetches updates: the offer shows what waits in the
      // kit folder.
      OfferUpdate(hwnd());
      return TRUE;
    case kCmdHelp:
      WinHelp(hwnd(), GetHelpFilePath(), HELP_FINDER, nullptr);
      return TRUE;
    case kCmdAbout:
      ShowAbout();
      return TRUE;
    case kCmdExit:
      OnExit();
      return TRUE;
    case kIdcClose:
      ShowWindow(hwnd(), SW_HIDE);
      return TRUE;
  }
  return CContextHelpDialog::OnCommand(wparam, lparam);
}

void CBrindoDlg::OnOK() {
  if (!exit_allowed_) return;
  // While a stopper still holds the runs they wait for the dialog's end.
  if (!stopper_.joinable()) {
    active_.remove_if([](const std::unique_ptr<CActiveIndex>& run) { return run->Finished(); });
  }
  EndDialog(IDOK);
}

void CBrindoDlg::OnCancel() { ShowWindow(hwnd(), SW_HIDE); }

void CBrindoDlg::OnDestroy() {
  KillTimer(hwnd(), kProgressTimer);
  KillTimer(hwnd(), kScheduleTimer);
  RemoveTray();
  Animate_Close(GetDlgItem(kIdcAnimation));
  supervisor_.Stop(*this);
  if (run_window_ != 0) {
    CIndex::SetCallbackWindow(0);
    DestroyWindow(run_window_);
    run_window_ = 0;
  }
}

void CBrindoDlg::EndRuns() {
  if (notify_ != nullptr) {
    // Closing deletes it and clears notify_.
    SendMessage(notify_->hwnd(), WM_CLOSE, 0, 0);
  }
  // No run may outlive what it uses: each is asked to stop and joined
  // before the agents and the converter go.
  StopAndJoinRuns();
  CIndex::SetAgents(nullptr);
  agents_.reset();
  CIndex::SetConverter(nullptr);
  if (converter_) converter_->TearDown();
  converter_.reset();
}

// --- Timers and schedule ------------------------------------------------------

void CBrindoDlg::OnTimer(UINT id) {
  if (id == kProgressTimer) {
    KillTimer(hwnd(), kProgressTimer);
    if (crawl_ != nullptr || !active_.empty()) {
      RefreshProgress(false);
      SetTimer(hwnd(), kProgressTimer, options_.progress_ms, nullptr);
    }
    return;
  }
  if (id != kScheduleTimer) return;
  KillTimer(hwnd(), kScheduleTimer);
  const indexer::OleDate now = indexer::OleDate::Now();
  if (crawl_ == nullptr && !AnyModalOpen() && !stopping_ && !shutting_down_ && next_.valid() &&
      next_ < now) {
    if (AskBeforeIndex()) {
      StartCrawl(false);
    } else {
      next_ = indexer::OleDate();
      RecomputeSchedule();
    }
  }
  SetTimer(hwnd(), kScheduleTimer, kScheduleMs, nullptr);
}

bool CBrindoDlg::AnyModalOpen() const {
  return options_open_ || about_open_ || low_disk_open_ || advanced_open_;
}

bool CBrindoDlg::AskBeforeIndex() {
  if (CPassiveIndex::IndexIsEmpty(CString(index_folder_))) {
    AFirstIndexDlg dlg;
    return dlg.DoModal(hwnd()) == IDOK;
  }
  return AIndexTimeDlg::Ask(hwnd()) == IDOK;
}

void CBrindoDlg::RecomputeSchedule() {
  const indexer::OleDate now = indexer::OleDate::Now();
  next_ = indexer::ComputeNextIndex(schedule_, now, stats_.last_finish, next_);
  compaction_ = indexer::NextCompaction(compaction_, now);
  SaveSchedule();
  SetDlgItemText(kIdcNextDate, indexer::ScheduleText(schedule_, next_));
}

void CBrindoDlg::SaveSchedule() {
  indexer::SaveSchedule(schedule_, next_);
  if (Logs().index && next_.valid()) {
    TIVLog(0, __FILE__, __LINE__, "Next scheduled index: %s", next_.Format().c_str());
  }
}

// --- Runs ---------------------------------------------------------------------

void CBrindoDlg::OnPassiveIndex(bool rebuild) {
  if (Logs().dialog) {
    TIVLog(0, __FILE__, __LINE__,
           "OnPassiveIndex called: m_pPassiveIndex = 0x%lx, m_configureDlg = %d, m_aboutDlg = %d, "
           "m_indexStopping = %d m_bLowDiskSpaceDlg = %d",
           static_cast<unsigned long>(crawl_ != nullptr ? crawl_->id() : 0), options_open_,
           about_open_, stopping_, low_disk_open_);
  }
  if (crawl_ != nullptr || options_open_ || about_open_ || low_disk_open_ || stopping_ ||
      shutting_down_) {
    return;
  }
  StartCrawl(rebuild);
}

void CBrindoDlg::StartCrawl(bool rebuild) {
  const indexer::OleDate now = indexer::OleDate::Now();
  // A --crawl run only brings the index up to date; compaction is left to
  // the resident indexer's schedule.
  const bool compact = !options_.crawl_only && compaction_.valid() && !(now < compaction_);
  if (compact) DialogLog("Compact will be done");
  crawl_ = std::make_unique<CPassiveIndex>(run_window_, rebuild, CString(index_folder_), compact);
  if (active_.empty()) SwitchToRunning();
  SetTimer(hwnd(), kProgressTimer, options_.progress_ms, nullptr);
  UpdateTray();
}

void CBrindoDlg::OnStartActiveIndex(uint32_t agent_type, uint32_t token) {
  if (Logs().dialog) TIVLog(0, __FILE__, __LINE__, "OnStartActiveIndex called.\n");
  // Taken even while shutting down, so that the pending copy is freed.
  std::vector<uint8_t> bytes = CIndex::TakeObjectHandle(token);
  if (bytes.size() < sizeof(uint32_t) || shutting_down_) return;
  const bool first = crawl_ == nullptr && active_.empty() && !options_open_;
  active_.push_back(std::make_unique<CActiveIndex>(
      agent_type, reinterpret_cast<const OBJECT_HANDLE*>(bytes.data()), run_window_,
      CString(index_folder_)));
  if (first) {
    SwitchToRunning();
    UpdateTray();
  }
}

void CBrindoDlg::SwitchToRunning() {
  SetDlgItemText(kIdcAdvanced, IndexerString(kStrStopIndexing));
  running_ = true;
  crawl_cut_short_ = false;
  run_start_ = indexer::OleDate::Now();
  ShowControl(kIdcNextLabel, false);
  ShowControl(kIdcNextDate, false);
  SetDlgItemText(kIdcStartDate, run_start_.Format());
  SetDlgItemText(kIdcNewWords, "");
  SetDlgItemText(kIdcItems, "");
  SetDlgItemText(kIdcChecked, "");
  SetDlgItemText(kIdcCurrent, IndexerString(kStrSearching));
  Animate_Play(GetDlgItem(kIdcAnimation), 0, kAnimateAllFrames, kAnimateForever);
  ExpandDialog(true);
}

void CBrindoDlg::RefreshProgress(bool done) {
  const CIndex::Progress p = CIndex::ReadProgress();
  const indexer::ProgressTexts texts =
      indexer::MakeProgressTexts(p.title, p.documents, p.words, p.checked);
  SetDlgItemText(kIdcStartDate, run_start_.Format());
  SetDlgItemText(kIdcNewWords, texts.words);
  SetDlgItemText(kIdcItems, texts.documents);
  SetDlgItemText(kIdcChecked, texts.checked);
  SetDlgItemText(kIdcCurrent, texts.title);
  run_items_ = p.documents;
  if (options_.on_progress) options_.on_progress(p, done);
}

void CBrindoDlg::DeleteRun(CIndex* run) {
  // A stopper may still be waiting on this run.
  JoinStopper();
  if (run == crawl_.get()) {
    crawl_.reset();
  } else {
    active_.remove_if([run](const std::unique_ptr<CActiveIndex>& a) { return a.get() == run; });
  }
}

void CBrindoDlg::JoinStopper() {
  if (stopper_.joinable()) stopper_.join();
}

void CBrindoDlg::StopAndJoinRuns() {
  JoinStopper();
  // IndexStopReq sets the stop request and waits for the run; one that has
  // ended is only joined.
  if (crawl_) CIndex::IndexStopReq(crawl_.get());
  for (const auto& run : active_) CIndex::IndexStopReq(run.get());
  crawl_.reset();
  active_.clear();
}

void CBrindoDlg::OnIndexStopped(uint32_t run_id) {
  CIndex* run = CIndex::FromId(run_id);
  // Only a run of ours whose thread has ended may be deleted.
  if (run == nullptr || !run->Finished()) return;
  const bool is_crawl = run == crawl_.get();
  // Compared as runs: the crawl is no CActiveIndex to cast to.
  const bool is_active =
      std::any_of(active_.begin(), active_.end(), [run](const std::unique_ptr<CActiveIndex>& a) {
        return static_cast<CIndex*>(a.get()) == run;
      });
  if (!is_crawl && !is_active) return;
  const bool last = (is_crawl && active_.empty()) || (crawl_ == nullptr && active_.size() == 1);
  const bool new_index = is_crawl && crawl_->NewIndex();
  const bool compacted = is_crawl && crawl_->Compacted();
  if (is_crawl) crawl_end_.failed += crawl_->Failed();
  if (is_crawl && !crawl_->Complete()) crawl_cut_short_ = true;
  const indexer::OleDate now = indexer::OleDate::Now();

  if (last) {
    Animate_Stop(GetDlgItem(kIdcAnimation));
    SetDlgItemText(kIdcAdvanced, IndexerString(kStrAdvanced));
    running_ = false;
    RefreshProgress(true);
    // Read before the run goes: the counters are cleared with the last run.
    crawl_end_.progress = CIndex::ReadProgress();
    // A stopped update keeps the last completed one's finish, which the
    // statistics and the tray tip show.
    stats_.RecordRunEnd(run_start_, now, new_index, crawl_end_.progress.index_documents,
                        !crawl_cut_short_);
    stats_.index_size = crawl_end_.progress.index_size;
    stats_.Save();
    ShowStatistics();
  }
  if (is_crawl) {
    next_ = indexer::OleDate();
    if (compacted) compaction_ = indexer::OleDate();
    RecomputeSchedule();
  }
  DeleteRun(run);
  if (Logs().dialog) {
    TIVLog(0, __FILE__, __LINE__, "OnIndexStopped - bLastIndexingThread = %d\n", last ? 1 : 0);
  }
  if (!last) return;

  ExpandDialog(false);
  ShowControl(kIdcNextLabel, true);
  ShowControl(kIdcNextDate, true);
  KillTimer(hwnd(), kProgressTimer);
  stopping_ = false;
  DialogLog("OnIndexStopped - Set m_indexStopping to FALSE");
  if (options_.crawl_only) {
    crawl_end_.ended = true;
    crawl_end_.stopped = quitting_;
    crawl_end_.index_folder = index_folder_;
    if (options_.on_crawl_end) options_.on_crawl_end(crawl_end_);
  }
  if (quitting_) return;
  if (options_.crawl_only || IsSilentSwitch(options_.command_line)) {
    // A silent index ends the program with its last run.
    exit_allowed_ = true;
    PostQuitMessage(0);
  } else if (is_crawl && !user_stop_) {
    // A sound that cannot be played changes nothing.
    if (notification_.sound != 0) {
      PlaySound(IndexFinishedSound().c_str(), nullptr, SND_ASYNC | SND_FILENAME);
    }
    if (notification_.show != 0) {
      if (notify_ != nullptr) SendMessage(notify_->hwnd(), WM_CLOSE, 0, 0);
      CNotifyDlg::Figures f{run_start_, now, now.seconds() - run_start_.seconds(), run_items_,
                            CIndex::ReadProgress().words};
      notify_ = new CNotifyDlg(f, [this] { notify_ = nullptr; });
      notify_->Show(hwnd());
    }
  }
  user_stop_ = false;
  UpdateTray();
}

// --- Stopping -----------------------------------------------------------------

void CBrindoDlg::OnAdvancedStop(bool ctrl) {
  if (advanced_open_) return;
  if (ctrl) {
    ShowDebug();
    return;
  }
  const bool busy = running_ || crawl_ != nullptr || options_open_ || low_disk_open_ || about_open_;
  if (busy) {
    if (running_ && (crawl_ != nullptr || !active_.empty())) {
      user_stop_ = true;
      DialogLog("OnAdvancedStop - Calling OnStop\n");
      OnStop();
    }
    return;
  }
  advanced_open_ = true;
  CNewIndexDlg choice;
  const INT answer = choice.DoModal(hwnd());
  advanced_open_ = false;
  if (answer == 1) {
    CRebuildDlg note;
    if (note.DoModal(hwnd()) == 1) PostMessage(hwnd(), kBrindoPassiveIndex, 1, 0);
  } else if (answer == 2) {
    PostMessage(hwnd(), kBrindoPassiveIndex, 0, 0);
  }
}

void CBrindoDlg::OnStop() {
  DialogLog("OnStop called\n");
  if (stopping_) return;
  stopping_ = true;
  CStopDlg dlg;
  const INT answer = dlg.DoModal(hwnd());
  PostMessage(hwnd(), kBrindoStopResult, static_cast<WPARAM>(answer), 0);
}

void CBrindoDlg::OnSaveOrContIndex(WPARAM answer) {
  DialogLog("OnSaveOrContIndex called");
  if (crawl_ == nullptr && active_.empty()) return;
  if (answer == 1) {
    if (crawl_ != nullptr) CIndex::IndexStopReq(crawl_.get());
  } else if (answer == 2) {
    stopping_ = false;
  }
}

void CBrindoDlg::OnLowDisk() {
  if (stopping_) return;
  if (options_.crawl_only) {
    // Nobody sees a dialog: the crawl stops and the program's end reports
    // the full disk.
    stopping_ = true;
    crawl_end_.disk_full = true;
    crawl_end_.index_folder = index_folder_;
    crawl_end_.free_bytes = ADisk(index_folder_.c_str()).GetTotalFreeSpace();
    PostMessage(hwnd(), kBrindoStopResult, 1, 0);
    return;
  }
  low_disk_open_ = true;
  stopping_ = true;
  PostMessage(hwnd(), kBrindoStopResult, 1, 0);
  ADisk disk(index_folder_.c_str());
  ALowDiskSpaceDlg dlg(index_folder_, Clamp32(disk.GetTotalFreeSpace()), kDiskFloorBytes);
  ++low_disk_shown_;
  dlg.DoModal(hwnd());
  low_disk_open_ = false;
}

void CBrindoDlg::StopRunsAndCommit() {
  if (crawl_ == nullptr && active_.empty()) return;
  quitting_ = true;
  user_stop_ = true;
  if (stopper_.joinable()) {
    // An earlier quit's stopper still waits for these runs.
    DialogLog("Runs did not end in time");
    return;
  }
  std::vector<CIndex*> runs;
  if (crawl_ != nullptr) runs.push_back(crawl_.get());
  for (const auto& run : active_) runs.push_back(run.get());
  {
    std::lock_guard<std::mutex> lock(stop_mu_);
    runs_stopped_ = false;
  }
  // The runs are not deleted before the stopper is joined.
  stopper_ = std::thread([this, runs] {
    for (CIndex* run : runs) CIndex::IndexStopReq(run);
    std::lock_guard<std::mutex> lock(stop_mu_);
    runs_stopped_ = true;
    stop_cv_.notify_all();
  });
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(options_.quit_wait_ms);
  bool stopped = false;
  {
    std::unique_lock<std::mutex> lock(stop_mu_);
    stopped = stop_cv_.wait_until(lock, deadline, [this] { return runs_stopped_; });
  }
  if (!stopped) {
    // Left to the stopper; the dialog's end joins it and the runs.
    runs_ended_cleanly_ = false;
    DialogLog("Runs did not end in time");
    return;
  }
  JoinStopper();
  // Their end messages wait in the run window's queue.
  MSG msg;
  while ((crawl_ != nullptr || !active_.empty()) &&
         PeekMessage(&msg, run_window_, 0, 0, PM_REMOVE)) {
    DispatchMessage(&msg);
  }
  std::vector<CIndex*> ended;
  for (const auto& run : active_) {
    if (run->Finished()) ended.push_back(run.get());
  }
  for (CIndex* run : ended) DeleteRun(run);
  if (crawl_ != nullptr && crawl_->Finished()) DeleteRun(crawl_.get());
  // Make what the runs added durable, whatever the last run did.
  try {
    IdxHandle h = nullptr;
    if (IdxOpen(kIdxOpenOrCreate, index_folder_.c_str(), &h) == IDX_OK) {
      IdxCommit(h);
      IdxClose(h, nullptr);
    }
  } catch (AIdxException* e) {
    TIVLog(0, __FILE__, __LINE__, "Commit at quit failed: %s", e->what());
  }
}

// --- Tray -----------------------------------------------------------------------

std::string CBrindoDlg::TrayTip() const {
  std::string tip(kTipPrefix);
  if (running_) {
    tip += kIndexingText;
  } else {
    tip += kLastIndexText;
    if (stats_.last_finish.valid()) tip += stats_.last_finish.Format();
  }
  if (tip.size() > kTipMax) tip.resize(kTipMax);
  return tip;
}

void CBrindoDlg::UpdateTray() {
  if (!tray_.present) return;
  tray_.icon = running_ ? kIconIndexing : kIconIdle;
  tray_.tip = TrayTip();
  NOTIFYICONDATA data;
  data.hWnd = hwnd();
  data.uID = kTrayIconId;
  data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
  data.uCallbackMessage = kBrindoTrayNotify;
  data.hIcon = tray_.icon;
  snprintf(data.szTip, sizeof data.szTip, "%s", tray_.tip.c_str());
  if (!Shell_NotifyIcon(NIM_MODIFY, &data)) Shell_NotifyIcon(NIM_ADD, &data);
}

void CBrindoDlg::RemoveTray() {
  tray_.present = false;
  NOTIFYICONDATA data;
  data.hWnd = hwnd();
  data.uID = kTrayIconId;
  Shell_NotifyIcon(NIM_DELETE, &data);
}

std::unique_ptr<lumora::Menu> CBrindoDlg::TrayMenu() const {
  auto menu = std::make_unique<lumora::Menu>();
  lumora::Menu* popup = menu->AppendPopup(IndexerString(kStrTrayMenu));
  popup->AppendMenu(MF_STRING, kCmdShowToolbar, IndexerString(kStrTrayMenu + 1));
  popup->AppendMenu(MF_STRING, kCmdIndexManagement, IndexerString(kStrTrayMenu + 2));
  popup->AppendMenu(MF_STRING, kCmdStopIndexing, IndexerString(kStrTrayMenu + 3));
  popup->AppendMenu(MF_SEPARATOR, 0, nullptr);
  popup->AppendMenu(MF_STRING, kCmdOptions, IndexerString(kStrTrayMenu + 4));
  popup->AppendMenu(MF_STRING, kCmdUpdate, IndexerString(kStrTrayMenu + 5));
  popup->AppendMenu(MF_SEPARATOR, 0, nullptr);
  popup->AppendMenu(MF_STRING, kCmdHelp, IndexerString(kStrTrayMenu + 6));
  popup->AppendMenu(MF_STRING, kCmdAbout, IndexerString(kStrTrayMenu + 7));
  popup->AppendMenu(MF_SEPARATOR, 0, nullptr);
  popup->AppendMenu(MF_STRING, kCmdExit, IndexerString(kStrTrayMenu + 8));
  if (options_open_ || about_open_ || advanced_open_ || low_disk_open_ || shutting_down_ ||
      running_) {
    popup->EnableMenuItem(kCmdExit, MF_BYCOMMAND | MF_GRAYED);
  }
  if (!running_ || stopping_ || low_disk_open_) {
    popup->EnableMenuItem(kCmdStopIndexing, MF_BYCOMMAND | MF_GRAYED);
  }
  return menu;
}

void CBrindoDlg::OnTrayNotify(LPARAM mouse) {
  if (mouse == kMouseLeftDoubleClick) {
    // Opening the icon shows the toolbar, its first item; a bar already
    // shown changes nothing to see, so the indexer's window opens as well.
    SendMessage(hwnd(), WM_COMMAND, MAKEWPARAM(kCmdShowToolbar, 0), 0);
    SendMessage(hwnd(), WM_COMMAND, MAKEWPARAM(kCmdIndexManagement, 0), 0);
    return;
  }
  std::unique_ptr<lumora::Menu> menu = TrayMenu();
  lumora::Menu* popup = menu->GetSubMenu(0);
  popup->SetDefaultItem(0, TRUE);
  popup->TrackPopupMenu(TPM_LEFTBUTTON, 0, 0, hwnd());
}

// --- Quitting -------------------------------------------------------------------

bool CBrindoDlg::EndOtherProgramsEnabled() const {
  uint32_t on = 1;
  const std::string key = indexer::IndexerKey();
  if (!GetRegValue(key.c_str(), kEndOtherProgramsValue, &on)) return true;
  return on != 0;
}

void CBrindoDlg::EndOtherPrograms() {
  if (end_other_programs_ && EndOtherProgramsEnabled()) AProcessControl().terminateProcs();
}

void CBrindoDlg::OnQuit() {
  if (quit_done_) return;
  shutting_down_ = true;
  StopRunsAndCommit();
  end_other_programs_ = true;
  supervisor_.Stop(*this);
  RemoveTray();
  exit_allowed_ = true;
  quit_done_ = true;
  OnOK();
}

void CBrindoDlg::OnExit() {
  if (shutting_down_) return;
  shutting_down_ = true;
  if (MessageBox(hwnd(), kExitQuestion, IndexerString(kStrAppName), MB_YESNO | MB_ICONQUESTION) !=
      IDYES) {
    shutting_down_ = false;
    return;
  }
  exit_allowed_ = true;
  StopRunsAndCommit();
  end_other_programs_ = true;
  supervisor_.Stop(*this);
  quit_done_ = true;
  OnOK();
}

void CBrindoDlg::OnEndSession() {
  exit_allowed_ = true;
  shutting_down_ = true;
  StopRunsAndCommit();
  // The session's end ends the other programs itself.
  supervisor_.Stop(*this);
}

// --- Options sheet ------------------------------------------------------------

void CBrindoDlg::ShowOptions() {
  if (options_open_) return;
  // Single-object runs wait for this lock before they look up their agent,
  // so none uses an agent that the documents page loads or unloads.
  std::unique_lock<std::mutex> agents_lock(CIndex::AgentsLock());
  options_open_ = true;
  ++options_opened_;
  DialogLog("Options sheet opened");
  if (options_.on_options) options_.on_options();
  {
    indexer::APropSheet sheet(*this);
    sheet.DoModal(hwnd());
  }
  options_open_ = false;
  agents_lock.unlock();
  if (!active_.empty()) {
    SwitchToRunning();
    UpdateTray();
  }
}

BrindoIFVectors* CBrindoDlg::AgentCallbacks() { return CIndex::Callbacks(); }

void CBrindoDlg::ApplySchedule(const indexer::ScheduleRecord& schedule) {
  schedule_ = schedule;
  next_ = indexer::ApplySchedule(schedule_, indexer::OleDate::Now(), stats_.last_finish, next_,
                                 Logs().index);
  SetDlgItemText(kIdcNextDate, indexer::ScheduleText(schedule_, next_));
}

void CBrindoDlg::ApplyNotification(const indexer::Notification& notification) {
  notification_ = notification;
  indexer::SaveNotification(notification_);
}

void CBrindoDlg::ApplyIndexFolder(const std::string& dir) {
  class LibraryInfo : public indexer::IndexInfo {
   public:
    void SetDefaultDirectory(const std::string& d) override { IdxSetDefaultDirectory(d.c_str()); }
    uint32_t GetIndexSize(const std::string& d) override {
      uint32_t size = 0;
      // 1: the whole folder was walked (not a status).
      return IdxGetIndexSize(d.c_str(), &size) == 1 ? size : 0;
    }
  } info;
  if (indexer::SetIndexDirectory(index_folder_, dir, &info, &stats_)) ShowStatistics();
  index_folder_ = dir;
}

void CBrindoDlg::ShowStatistics() {
  SetDlgItemText(kIdcCreated, stats_.CreatedText());
  SetDlgItemText(kIdcCompleted, stats_.FinishedText());
  SetDlgItemText(kIdcIndexSize, stats_.SizeText());
  SetDlgItemText(kIdcObjects, stats_.DocumentsText());
}

void CBrindoDlg::UpdateLoadedAgents() { supervisor_.UpdateLoadedAgents(); }

void CBrindoDlg::ShowDebug() {
  CDebugDlg dlg(agents_.get());
  dlg.DoModal(hwnd());
  CIndex::SetIndexLog(Logs().index);
  if (converter_) converter_->SetLog(Logs().index);
}

void CBrindoDlg::AddAboutToSystemMenu() {
  char text[256];
  const int n = snprintf(text, sizeof text, kAboutItemFormat, IndexerString(kStrAppName));
  if (n <= 0) return;
  lumora::Menu* menu = lumora::GetSystemMenu(hwnd(), FALSE);
  if (menu == nullptr) return;
  menu->AppendMenu(MF_SEPARATOR, 0, nullptr);
  menu->AppendMenu(MF_STRING, kIdmAboutBox, text);
}

void CBrindoDlg::Hide() {
  ShowWindow(hwnd(), SW_HIDE);
  MoveWindow(hwnd(), placement_.left, placement_.top, placement_.right - placement_.left,
             placement_.bottom - placement_.top, FALSE);
  // The placement is the contracted one; a run may have begun meanwhile.
  if (expanded_) ExpandDialog(true);
}

void CBrindoDlg::ExpandDialog(bool expand) {
  if (!sizes_taken_) {
    RECT separator{};
    GetWindowRect(hwnd(), &full_rect_);
    GetWindowRect(GetDlgItem(kIdcSeparator), &separator);
    cut_height_ = separator.top;
    sizes_taken_ = true;
  }
  RECT now{};
  GetWindowRect(hwnd(), &now);
  const LONG width = full_rect_.right - full_rect_.left;
  const LONG height = expand ? full_rect_.bottom - full_rect_.top : cut_height_;
  MoveWindow(hwnd(), now.left, now.top, width, height, TRUE);
  // Children are placed from the dialog's top left.
  for (HWND child : lumora::ListWindows(hwnd())) {
    if (static_cast<UINT>(GetDlgCtrlID(child)) == kIdcClose) continue;
    RECT r{};
    GetWindowRect(child, &r);
    const bool inside = r.left < width && r.right > 0 && r.top < height && r.bottom > 0;
    EnableWindow(child, inside ? TRUE : FALSE);
  }
  expanded_ = expand;
  DialogLog(expand ? "Expanding dialog" : "Contracting dialog");
}

std::string CBrindoDlg::IndexFinishedSound() {
  CString sound;
  if (!GetRegValue(HKEY_CURRENT_USER, kIndexFinishedSoundKey, "", sound) || sound.IsEmpty()) {
    return kBadSoundName;
  }
  return sound.str();
}

void CBrindoDlg::ShowAbout() {
  if (about_open_) return;
  about_open_ = true;
  CAboutDlg dlg;
  dlg.DoModal(hwnd());
  about_open_ = false;
}

}  // namespace brindo
