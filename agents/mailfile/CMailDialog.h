// CMailDialog: "View Email" (dialog 133), one message shown read-only: to,
// from, cc, date (as written), subject, location (the mailbox path) and the
// body, with a Done button.
//
// Resizing (WM_SIZE, except minimising) moves the layout by the change in
// size: the six one-line fields widen with the window, the body widens and
// grows taller, Done moves right. Once initialised, the window is never
// smaller than it opened: a smaller size is put back to the opening size.
#pragma once

#include <string>

#include "platform/controls/dialog.h"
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

  explicit CMailDialog(Texts texts);

 protected:
  BOOL OnInitDialog() override;
  LRESULT WindowProc(UINT message, WPARAM wparam, LPARAM lparam) override;

 private:
  void Resized();
  void Move(UINT id, LONG dx, LONG dy, bool move_right);

  Texts texts_;
  bool sized_ = false;
  SIZE min_track_{0, 0};
  SIZE last_{0, 0};
};

}  // namespace mailfile
