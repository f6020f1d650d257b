// The window of a message form, a dialog model that the window view shows
// while a person watches. A shown message's form has read-only From, To,
// Cc, Date, Subject and text fields, the attachments' names, and the
// buttons Reply, Forward, Open in Mail Program and Close; a composed
// message's form has editable To, Cc, Subject and text fields, the names of
// the attachments it carries (a forward's) and the buttons Send and Close. A status line tells what
// went wrong.
//
// The dialog decides nothing: each button (Close and Escape included)
// goes to the form's handler.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/controls/dialog.h"

namespace mapi {

struct FormFields {
  std::string from;
  std::string to;
  std::string cc;
  std::string date;
  std::string subject;
  std::string text;
  std::vector<std::string> attachments;
};

class MessageFormDialog final : public lumora::DialogModel {
 public:
  static constexpr UINT kTemplate = 3100;
  static constexpr UINT kFrom = 1001;
  static constexpr UINT kTo = 1002;
  static constexpr UINT kCc = 1003;
  static constexpr UINT kDate = 1004;
  static constexpr UINT kSubject = 1005;
  static constexpr UINT kText = 1006;
  static constexpr UINT kAttachments = 1007;
  static constexpr UINT kReply = 1010;
  static constexpr UINT kForward = 1011;
  static constexpr UINT kOpenInMail = 1012;
  static constexpr UINT kSend = 1013;
  static constexpr UINT kStatus = 1014;
  static constexpr UINT kClose = IDCANCEL;

  MessageFormDialog(bool composed, FormFields fields, std::function<void(UINT)> on_button);

  // The composed message's fields as the person left them.
  FormFields Edited() const;
  void SetStatus(const std::string& text) { SetDlgItemText(kStatus, text); }
  // What Close does.
  void Close() { on_button_(kClose); }

 protected:
  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wparam, LPARAM lparam) override;
  void OnOK() override {}
  void OnCancel() override { on_button_(kClose); }

 private:
  const bool composed_;
  FormFields fields_;
  const std::function<void(UINT)> on_button_;
};

}  // namespace mapi
