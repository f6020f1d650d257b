// CMailDialog: "View Email" (dialog 133), one message shown read-only: to,
// from, cc, date (as written), subject, location (the mailbox path) and the
// body, with a Done button.
//
// Resizing (WM_SIZE, except minimising) moves the layout by the change in
// size: the six one-line fields widen with the window, the body widens and
// grows taller, Done moves right. Once initialised, the window is never
// smaller than it opened: a smaller size is put back to the opening size.
//
// Given a hand-over, the dialog follows the one rule for windows a click
// opens (platform/view/show_or_hand_over.h): once its modal loop runs, it
// stays only when a page takes it up; otherwise it closes unseen and the
// hand-over gives the message to the person's mail program.
#pragma once

#include <functional>
#include <string>

#include "platform/controls/dialog.h"
#include "platform/view/show_or_hand_over.h"
#include "platform/win_geometry.h"

namespace mailfile {

class CMailDialog : public lumora::DialogModel {
 public:
  static constexpr UINT kDialog = 133;
  static constexpr UINT kDone = 1008;
  static constexpr UINT kTo = 1009;
  static constexpr UINT kCc = 1010;
  static constexpr UINT kFrom = 1011;
  static constexpr UINT kDate = 1012;
  static constexpr UINT kLocation = 1013;
  static constexpr UINT kSubject = 1014;
  static constexpr UINT kBody = 1015;

  struct Texts {
    std::string subject, location, from, date, cc, body, to;
  };

  // `hand_over` (may be empty: the dialog just shows) gives the message to
  // the person's own program; true once that program started.
  explicit CMailDialog(Texts texts, std::function<bool()> hand_over = {});

  // How the message reached the person: on a page (also when the dialog
  // ended before its loop ran), or through the hand-over.
  lumora::view::Reached reached() const { return reached_; }

 protected:
  BOOL OnInitDialog() override;
  LRESULT WindowProc(UINT message, WPARAM wparam, LPARAM lparam) override;

 private:
  // Posted from OnInitDialog, so that the rule runs in the modal loop,
  // after whatever acted on the dialog before it.
  static constexpr UINT kShowToPerson = WM_APP + 1;

  void Resized();
  void Move(UINT id, LONG dx, LONG dy, bool move_right);

  Texts texts_;
  std::function<bool()> hand_over_;
  lumora::view::Reached reached_ = lumora::view::Reached::kPage;
  bool sized_ = false;
  SIZE min_track_{0, 0};
  SIZE last_{0, 0};
};

}  // namespace mailfile
