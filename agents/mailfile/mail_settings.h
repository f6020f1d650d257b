// What a mail agent's settings page shows and a save writes. The agent
// (CMHAgent.h) reads and writes them; its page (CPropPage.h) edits them.
#pragma once

#include <string>

namespace mailfile {

struct MailSettings {
  std::string mail_path;
  std::string exe_path;
  int attach = 0;             // Eudora: index the attachment folder
  std::string attach_folder;  // Eudora: that folder
};

}  // namespace mailfile
