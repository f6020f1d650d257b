// Showing a found message or attachment.
//
// A message is shown in its form (agents/mapi/message_form.h), loaded
// through the layer's form manager and hosted by the agent's message site,
// view context and view advise sink; with nobody watching, the form hands
// the message to the user's mail program (agents/mapi/mail_program.h). An
// attachment shows its message first; an embedded message then shows the
// same way, and an attachment by value is written under its base name
// (never over a file) through the progress dialog (Cdlfile: 256-byte
// pieces, Cancel) into a private folder and opened, unless it is a
// program, script or launcher, which is written and not opened. Failures
// are told in message boxes; nothing else is started.
#pragma once

#include <cstdint>
#include <string>

#include "agents/mapi/agent/object_identity.h"
#include "agents/mapi/mail_program.h"
#include "platform/controls/dialog.h"
#include "platform/shell/show_copy.h"

namespace mapi_agent {

class CFindObjectHandle;

// The progress dialog while an attachment is written (resource 140).
class Cdlfile final : public lumora::DialogModel {
 public:
  static constexpr UINT kProgress = 1009;
  explicit Cdlfile(uint32_t total);
  // Written `bytes` more; the bar goes to written * 100 / total.
  void Advance(uint32_t bytes);
  bool cancelled() const { return cancelled_; }

 protected:
  void OnCancel() override { cancelled_ = true; }

 private:
  uint32_t written_ = 0;
  uint32_t total_;
  bool cancelled_ = false;
};

// The folder under which showings are written (mail_program.h).
using mapi::MailViewFolder;

// An attachment's file name as it is written and handed to the opener
// (platform/shell/show_copy.h): the local server's quick viewer names its
// copies the same way.
using lumora::SafeAttachmentName;

// True for a file that must not be opened (platform/shell/show_copy.h):
// the quick viewer of the local server refuses the same files.
using lumora::IsRunnable;

// RunObject for a parsed handle: 0 shown, 2 gone, 13 another kind, or an
// error; boxes as above.
int32_t ShowIdentity(CFindObjectHandle* worker, const ObjectIdentity& identity);

}  // namespace mapi_agent
