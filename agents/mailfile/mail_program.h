// The four mail programs the agent serves. Their mailbox layers are in
// mail_programs.h, their texts in mail_texts.h.
#pragma once

namespace mailfile {

enum class MailProgram { kEudora, kInternetMail, kNetscape, kPegasus };

}  // namespace mailfile
