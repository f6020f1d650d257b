// CBrindoDlg: the indexer's hidden main dialog (template 102), the hub of
// the program. It loads the agents, sets up the converter channel, has its
// supervisor start the servers (brindo_supervisor.h), keeps the schedule,
// starts and stops the runs, answers the process-control messages and has
// the supervisor shut everything down.
//
// Messages. The dialog's window is published under the title "Lumora Trovix
// Indexer", so other programs of the user reach it; a message that must
// carry a check value is ignored without it. The runs do not post to that
// window: their end, low-disk and single-object messages go to a private
// window of the same thread that is never published, so that no other
// program can name a run or a pending object handle (WM_APP+10 carries a
// token of this process, which is meaningless elsewhere).
//
// Quit, exit and log-off stop the runs and wait for them at most
// `quit_wait_ms`, then commit, then stop through the supervisor's one order
// (brindo_supervisor.h). Runs that outlive that bound are not left behind:
// they have been asked to stop, and the supervisor's step of the runs joins
// them before it unloads the agents and ends the converter. That join has no
// bound of its own: a run sees the stop request between two documents, and
// a converter command that does not answer fails within the converter's
// own wait.
//
// All dialog state belongs to the dialog's thread, apart from what the
// stopper shares (see stop_mu_).
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "common/context_help.h"
#include "common/indexer_title.h"
#include "indexer/CIndex.h"
#include "indexer/brindo_dialogs.h"
#include "indexer/brindo_supervisor.h"
#include "indexer/indexer_settings.h"
#include "indexer/ole_date.h"
#include "indexer/options_host.h"
#include "indexer/schedule.h"
#include "platform/controls/dialog.h"
#include "platform/controls/menu.h"

class CAgent;
namespace indexer {
class ConverterClient;
}

namespace brindo {

inline constexpr const char* kAppName = tiv_cmn::kIndexerTitle;

// Messages of the main dialog (WM_APP + n) and their check values.
inline constexpr UINT kBrindoQuit = WM_APP + 1;
inline constexpr UINT kBrindoHide = WM_APP + 2;
inline constexpr UINT kBrindoTrayNotify = WM_APP + 3;
inline constexpr UINT kBrindoPassiveIndex = WM_APP + 11;
inline constexpr UINT kBrindoShowOptions = WM_APP + 15;
inline constexpr UINT kBrindoStopResult = WM_APP + 17;
inline constexpr UINT kBrindoShowAbout = WM_APP + 18;
inline constexpr DWORD kQuitCheck = 0xC0001;
inline constexpr DWORD kHideCheck = 0xC0002;

// Commands (menu 156 and the dialog's buttons).
inline constexpr UINT kCmdShowToolbar = 32782;
inline constexpr UINT kCmdIndexManagement = 32771;
inline constexpr UINT kCmdStopIndexing = 32779;
inline constexpr UINT kCmdOptions = 32776;
inline constexpr UINT kCmdUpdate = 32781;
inline constexpr UINT kCmdHelp = 57670;
inline constexpr UINT kCmdAbout = 32780;
inline constexpr UINT kCmdExit = 32774;
inline constexpr UINT kIdcClose = 1007;
inline constexpr UINT kIdcAdvanced = 1008;
inline constexpr UINT kIdcAnimation = 1003;
inline constexpr UINT kIdcSeparator = 1043;

// The system menu's about item; system commands 16 to 31 open the about box.
inline constexpr UINT kIdmAboutBox = 16;
// The help topic of the dialog itself: the help file's contents.
inline constexpr DWORD kDialogHelpTopic = 131174;
// The sound played when a crawl completes: the default value of this key
// under HKEY_CURRENT_USER, "BadSoundName" when it has none.
inline constexpr char kIndexFinishedSoundKey[] =
    "AppEvents\\Schemes\\Apps\\Lumora Search\\Local Desk\\CurrentVersion\\Index "
    "Finished\\.Current";
inline constexpr char kBadSoundName[] = "BadSoundName";
inline constexpr char kAnimationFile[] = "brindo.avi";

inline constexpr UINT kProgressTimer = 1;
inline constexpr UINT kScheduleTimer = 2;

// Tray icons.
inline constexpr UINT kIconIdle = 162;
inline constexpr UINT kIconIndexing = 164;

// The notification-area icon as a record: nothing is drawn.
struct TrayIcon {
  bool present = false;
  UINT icon = 0;
  std::string tip;  // at most 63 bytes
};

// How the crawl of a crawl_only program ended. Only a crawl that met no
// floor, lost no document and was not stopped is complete.
struct CrawlEnd {
  bool ended = false;    // the crawl ran and has ended
  bool stopped = false;  // a quit stopped it before its end
  // It stopped at the disk floor of the index folder, which then had
  // free_bytes free.
  bool disk_full = false;
  uint64_t free_bytes = 0;
  std::string index_folder;
  // Documents that could not be indexed: the converter was lost on them
  // twice, or the crawl passed over them because an earlier one died on
  // them (each is logged).
  uint32_t failed = 0;
  CIndex::Progress progress;  // the counters at the end
  bool complete() const { return ended && !stopped && !disk_full && failed == 0; }
};

struct BrindoOptions {
  // The program's own switch: "-setup", "-safull", "-sainc" or "".
  std::string command_line;
  // One update crawl at full speed at once, then the program ends; no
  // dispatcher and no search server.
  bool crawl_only = false;
  bool load_agents = true;
  bool start_dispatcher = true;
  bool start_search_server = true;
  // The converter program; empty: TIV_QUILL beside this program.
  std::string converter_program;
  // How long quit, exit and log-off wait for the runs.
  uint32_t quit_wait_ms = 30000;
  // Interval of the progress refresh while runs exist.
  uint32_t progress_ms = 3000;
  // Told the main window once it exists (signals post quit to it).
  std::function<void(HWND)> on_window;
  // Called with the server's address once it answers.
  std::function<void(uint16_t port)> on_serving;
  // The window view (platform/view/) on 127.0.0.1, from the port the
  // "SettingsPort" value names (default 7655) or the next free one, which
  // the value then keeps, so each run tries the port of the last first; not
  // for crawl_only. on_view is told its port once it listens.
  bool start_view = true;
  std::function<void(uint16_t port)> on_view;
  // Called at every progress refresh (crawl_only) and at the end.
  std::function<void(const CIndex::Progress&, bool done)> on_progress;
  // crawl_only: called once the crawl has ended, before the program ends.
  std::function<void(const CrawlEnd&)> on_crawl_end;
  // Called when the options sheet opens, before it runs.
  std::function<void()> on_options;
  // Told each step of the supervisor's stop (SupervisorOptions).
  std::function<void(const char* step)> on_stop_step;
};

class CBrindoDlg : public CContextHelpDialog,
                   private indexer::OptionsHost,
                   private BrindoSupervisor::Host {
 public:
  explicit CBrindoDlg(BrindoOptions options);
  ~CBrindoDlg() override;

  // State, for the program and tests.
  bool running() const { return running_; }
  bool stopping() const { return stopping_; }
  bool exit_allowed() const { return exit_allowed_; }
  bool quit_done() const { return quit_done_; }
  bool HasCrawl() const { return crawl_ != nullptr; }
  size_t ActiveRuns() const { return active_.size(); }
  const TrayIcon& tray() const { return tray_; }
  const indexer::OleDate& next_index() const { return next_; }
  int low_disk_shown() const { return low_disk_shown_; }
  // crawl_only: how the crawl ended (ended stays false until it has).
  const CrawlEnd& crawl_end() const { return crawl_end_; }
  // How many times the options sheet has opened.
  int options_opened() const { return options_opened_; }
  // False when runs outlived the quit's bound: the quit did not commit, and
  // the dialog's end waited for them.
  bool runs_ended_cleanly() const { return runs_ended_cleanly_; }

  // Menu 156 as the tray shows it now (grey items applied).
  std::unique_ptr<lumora::Menu> TrayMenu() const;
  // The tray tip for the current state.
  std::string TrayTip() const;
  // Whether the dialog shows its whole height (runs exist) or is cut at the
  // separator 1043.
  bool expanded() const { return expanded_; }
  // The completion sound's file name, as the settings store names it.
  static std::string IndexFinishedSound();

 protected:
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  void OnDestroy() override;
  BOOL OnCommand(WPARAM wparam, LPARAM lparam) override;
  LRESULT WindowProc(UINT message, WPARAM wparam, LPARAM lparam) override;
  const DWORD* GetHelpIDs() override;

 private:
  // Messages of the private run window.
  LRESULT RunWindowProc(UINT message, WPARAM wparam, LPARAM lparam);

  // The steps of OnInitDialog, in its order.
  // Title, layout and system menu; the dialog then waits out of sight.
  void PlaceWindow();
  // Publishes the dialog and makes the window the runs post to.
  void OpenRunWindow();
  void SetUpAgentsAndConverter();
  // Statistics, schedule and notification as loaded; run fields empty.
  void ShowStartingState();
  void OpenAnimation();

  // BrindoSupervisor::Host, in the supervisor's order.
  // The index folder the settings name, else the default one.
  void UseIndexFolder() override;
  void DispatcherFailed(unsigned rc) override;
  // The dialog is hidden once shown; crawl_only: the crawl at full speed;
  // else the first index the command line asks for and the schedule's
  // timer.
  void StartCrawlOrSchedule() override;
  // Closes the notification, stops and joins the runs, then unloads the
  // agents and ends the converter.
  void EndRuns() override;
  void SaveSchedule() override;
  // Quit and exit end the product's other programs unless the settings
  // turn that off; the session's end and the dialog's own end do not.
  void EndOtherPrograms() override;

  void OnTimer(UINT id);
  void OnPassiveIndex(bool rebuild);
  void StartCrawl(bool rebuild);
  void OnStartActiveIndex(uint32_t agent_type, uint32_t token);
  void OnIndexStopped(uint32_t run_id);
  // `ctrl`: the press was made with Ctrl held.
  void OnAdvancedStop(bool ctrl);
  void OnStop();
  void OnSaveOrContIndex(WPARAM answer);
  void OnLowDisk();
  void OnTrayNotify(LPARAM mouse);
  void OnQuit();
  void OnExit();
  void OnEndSession();
  void ShowAbout();
  // The log switches, opened by Advanced or Stop Indexing with Ctrl held;
  // the runs then log as the switches say.
  void ShowDebug();
  // Expanded: the full recorded size; contracted: cut at the top of 1043.
  // Children outside the window are disabled, those inside enabled, except
  // the Close button, which keeps its state.
  void ExpandDialog(bool expand);
  // The statistics' values: creation and finish times, size, documents.
  void ShowStatistics();
  void AddAboutToSystemMenu();
  // Hidden at the placement saved at start.
  void Hide();
  // The options sheet, once at a time, with the agent-table lock held.
  void ShowOptions();

  // OptionsHost.
  HWND OptionsParent() const override { return hwnd(); }
  std::string IndexFolder() const override { return index_folder_; }
  indexer::ScheduleRecord CurrentSchedule() const override { return schedule_; }
  indexer::Notification CurrentNotification() const override { return notification_; }
  bool RunsExist() const override { return crawl_ != nullptr || !active_.empty(); }
  CAgent* AgentTable() override { return agents_.get(); }
  BrindoIFVectors* AgentCallbacks() override;
  void ApplySchedule(const indexer::ScheduleRecord& schedule) override;
  void ApplyNotification(const indexer::Notification& notification) override;
  void ApplyIndexFolder(const std::string& dir) override;
  void UpdateLoadedAgents() override;

  // Asks before an automatic index; true to start.
  bool AskBeforeIndex();
  void SwitchToRunning();
  void RefreshProgress(bool done);
  void UpdateTray();
  void RemoveTray();
  void RecomputeSchedule();
  // Stops every run, waits at most quit_wait_ms (handling their end
  // messages), and commits what the runs added.
  void StopRunsAndCommit();
  // Waits for the stopper, if one runs, to have stopped its runs.
  void JoinStopper();
  // Asks every run left to stop and waits for each to end, then deletes
  // them all.
  void StopAndJoinRuns();
  // Deletes a run whose thread has ended.
  void DeleteRun(CIndex* run);
  bool EndOtherProgramsEnabled() const;
  bool AnyModalOpen() const;

  BrindoOptions options_;
  HWND run_window_ = 0;

  std::unique_ptr<CAgent> agents_;
  std::unique_ptr<indexer::ConverterClient> converter_;
  // The view, the dispatcher and the search server.
  BrindoSupervisor supervisor_;

  std::unique_ptr<CPassiveIndex> crawl_;
  std::list<std::unique_ptr<CActiveIndex>> active_;
  // Stops the runs of a quit (CIndex::IndexStopReq waits without a bound)
  // while the dialog's thread keeps the quit's bound. Runs are deleted only
  // once it has been joined.
  std::thread stopper_;
  std::mutex stop_mu_;
  std::condition_variable stop_cv_;
  bool runs_stopped_ = false;  // guarded by stop_mu_

  std::string index_folder_;
  indexer::ScheduleRecord schedule_;
  indexer::OleDate next_;
  indexer::OleDate compaction_;
  indexer::Notification notification_;
  indexer::IndexStatistics stats_;
  indexer::OleDate run_start_;
  uint32_t run_items_ = 0;
  // A crawl of the runs since run_start_ ended before its walk was done:
  // their end is no completed update.
  bool crawl_cut_short_ = false;

  bool stopping_ = false;
  bool user_stop_ = false;
  bool options_open_ = false;
  int options_opened_ = 0;
  bool advanced_open_ = false;
  bool about_open_ = false;
  bool shutting_down_ = false;
  bool low_disk_open_ = false;
  bool running_ = false;
  bool exit_allowed_ = false;
  bool quit_done_ = false;
  bool quitting_ = false;
  bool end_other_programs_ = false;
  bool runs_ended_cleanly_ = true;
  int low_disk_shown_ = 0;
  CrawlEnd crawl_end_;

  CNotifyDlg* notify_ = nullptr;
  TrayIcon tray_;

  RECT placement_{};  // as designed, contracted; saved at start
  bool sizes_taken_ = false;
  RECT full_rect_{};
  LONG cut_height_ = 0;
  bool expanded_ = true;
};

}  // namespace brindo
