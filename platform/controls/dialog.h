// Dialogs as headless models. A dialog is a top-level window (class
// "#32770") whose controls are child windows made from its template, each
// with an id, a class, a text, a check state, list items and a selection,
// an enabled and a visible state (platform/windows/window.h). Its handlers are
// virtual members, as on a dialog class, plus command handlers by control
// id that a caller can add.
//
// DoModal waits on nobody by itself: after OnInitDialog the process's modal
// driver (a test) may act on the dialog; then the dialog's queue is run
// until it is empty, and a dialog that has not ended by then ends with its
// default answer (IDCANCEL unless set otherwise), unless a person watches
// (platform/windows/person.h): then it waits for the person. A dialog without a
// default answer (a program's main dialog) runs its message loop until
// EndDialog or WM_QUIT.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/controls/controls.h"
#include "platform/export.h"
#include "platform/win_types.h"
#include "platform/windows/window.h"
#include "platform/windows/window_messages.h"

namespace lumora {

class PLATFORM_EXPORT DialogModel {
 public:
  // `template_id` names the dialog for drivers and logs; `title` is its
  // window text.
  explicit DialogModel(UINT template_id, std::string title = {});
  virtual ~DialogModel();
  DialogModel(const DialogModel&) = delete;
  DialogModel& operator=(const DialogModel&) = delete;

  // Declares a control; one declared after the window exists is made at once.
  void AddControl(UINT id, const char* class_name, const char* text = "", DWORD style = 0);

  // Runs the dialog modally (see above) and returns its result; -1 when
  // WM_QUIT ended it (the quit is posted again for the outer loop) or the
  // window could not be made.
  INT DoModal(HWND parent = 0);
  // Makes the window without a modal loop (modeless, or a child page).
  bool Create(HWND parent = 0, bool child = false);
  void EndDialog(INT result);

  // The answer DoModal gives when nothing ended the dialog; nullopt runs
  // the loop until EndDialog or WM_QUIT.
  void SetDefaultAnswer(std::optional<INT> answer) { default_answer_ = answer; }
  // The parent DoModal takes when it is given none (a dialog class's
  // constructor argument).
  void SetDefaultParent(HWND parent) { default_parent_ = parent; }
  HWND default_parent() const { return default_parent_; }

  HWND hwnd() const { return hwnd_; }
  UINT template_id() const { return template_id_; }
  const std::string& title() const { return title_; }
  bool ended() const { return ended_; }
  INT result() const { return result_; }

  // Controls by id. Calls on an unknown id do nothing and read as empty.
  HWND GetDlgItem(UINT id) const;
  void SetDlgItemText(UINT id, const std::string& text);
  std::string GetDlgItemText(UINT id) const;
  void SetDlgItemInt(UINT id, INT value);
  // *ok (may be null) is false when the text is no decimal number.
  INT GetDlgItemInt(UINT id, bool* ok = nullptr) const;
  void CheckDlgButton(UINT id, INT check);
  INT IsDlgButtonChecked(UINT id) const;
  void EnableControl(UINT id, bool enable);
  bool IsControlEnabled(UINT id) const;
  void ShowControl(UINT id, bool show);
  bool IsControlVisible(UINT id) const;
  INT AddItem(UINT id, const std::string& item);
  std::vector<std::string> Items(UINT id) const;
  void ResetItems(UINT id);
  bool SetSelection(UINT id, INT index);
  INT Selection(UINT id) const;
  // Spin, slider and check-list controls (platform/windows/window.h).
  void SetRange(UINT id, const RangeState& state);
  RangeState Range(UINT id) const;
  bool SetItemCheck(UINT id, INT index, INT check);
  INT ItemCheck(UINT id, INT index) const;
  bool SetItemData(UINT id, INT index, LONG data);
  LONG ItemData(UINT id, INT index) const;

  // What a person does: presses the control `id` (a WM_COMMAND with
  // BN_CLICKED). IDOK and IDCANCEL can always be pressed (Enter, Escape);
  // any other id only when it is an enabled, visible control. Returns
  // whether the press happened.
  bool Click(UINT id);
  // Further things a person does to an enabled, visible control; each
  // returns whether it happened. Selects a list line (LBN_SELCHANGE).
  bool SelectLine(UINT id, INT index);
  // Selects a check-list line and flips its check (LBN_SELCHANGE when the
  // selection moved, then CLBN_CHKCHANGE).
  bool ToggleLineCheck(UINT id, INT index);
  // Picks a tab: TCN_SELCHANGING, whose non-zero answer refuses (false);
  // then the selection moves and TCN_SELCHANGE follows.
  bool PickTab(UINT id, INT index);
  // Clicks item `item` of tree control `id` on the part `where` (a TVHT_
  // value, platform/controls/tree_control.h): the tree's pointer moves there, then
  // NM_CLICK. The tree's owner changes what the click changes.
  bool ClickTreeItem(UINT id, uint32_t item, UINT where);
  // Types `text` into an edit and leaves it (EN_KILLFOCUS).
  bool TypeAndLeave(UINT id, const std::string& text);
  // F1 over the control (WM_HELP), or a right click on it (WM_CONTEXTMENU).
  bool PressF1(UINT id);
  bool RightClick(UINT id);

  // Extra handlers, run before the virtual ones.
  void OnCommandId(UINT id, std::function<void()> handler);
  void OnMessage(UINT message, std::function<LRESULT(WPARAM, LPARAM)> handler);

 protected:
  virtual BOOL OnInitDialog() { return TRUE; }
  virtual void OnOK() { EndDialog(IDOK); }
  virtual void OnCancel() { EndDialog(IDCANCEL); }
  // Default: the command handler of the id, else IDOK -> OnOK, IDCANCEL ->
  // OnCancel. TRUE when handled.
  virtual BOOL OnCommand(WPARAM wparam, LPARAM lparam);
  virtual void OnDestroy() {}
  // WM_NOTIFY from control `id`; the result goes back to the control.
  virtual LRESULT OnNotify(UINT id, const NMHDR& header) { return 0; }
  // Every message of the dialog's window comes here first.
  virtual LRESULT WindowProc(UINT message, WPARAM wparam, LPARAM lparam);

  // The modal loop, after initialisation; for sheets that drive pages.
  INT RunModalLoop();

 private:
  struct Control {
    UINT id;
    std::string class_name;
    std::string text;
    DWORD style;
  };

  void MakeControl(const Control& c);
  // The enabled, visible control `id`, or 0.
  HWND UsableControl(UINT id) const;
  LRESULT Notify(UINT id, UINT code);

  UINT template_id_;
  std::string title_;
  std::vector<Control> controls_;
  HWND hwnd_ = 0;
  bool ended_ = false;
  INT result_ = 0;
  bool published_ = false;  // for views of other processes while it waits
  std::optional<INT> default_answer_ = IDCANCEL;
  HWND default_parent_ = 0;
  std::map<UINT, std::function<void()>> command_handlers_;
  std::map<UINT, std::function<LRESULT(WPARAM, LPARAM)>> message_handlers_;
};

// The process's modal driver: called in every DoModal after OnInitDialog,
// on the dialog's thread. Empty: no driver.
using ModalDriver = std::function<void(DialogModel&)>;
PLATFORM_EXPORT void SetModalDriver(ModalDriver driver);

// Sets a driver for a scope and restores the one before.
class PLATFORM_EXPORT ScopedModalDriver {
 public:
  explicit ScopedModalDriver(ModalDriver driver);
  ~ScopedModalDriver();
  ScopedModalDriver(const ScopedModalDriver&) = delete;
  ScopedModalDriver& operator=(const ScopedModalDriver&) = delete;

 private:
  ModalDriver previous_;
};

}  // namespace lumora
