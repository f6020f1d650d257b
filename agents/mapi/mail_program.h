// Handing a message to the user's own mail program, and the private
// folders that showings are written to.
//
// A message is written, as its RFC 822 bytes, to a new "message.eml" in a
// private folder of its own under MailViewFolder() (folders 0700, files
// 0600) and opened with `xdg-open`, which is given the one absolute path.
#pragma once

#include <optional>
#include <string>

#include "agents/mapi/mapi_interfaces.h"
#include "platform/dir_walk.h"

namespace mapi {

// <runtime>/mail-view as an absolute path; "" when the working folder
// cannot be read to make it one.
std::string MailViewFolder();

// A new private folder under MailViewFolder() for one showing; "" when it
// cannot be made.
std::string NewShowFolder();

// A new file `name` (mode 0600) inside `folder`, a new, empty folder of
// NewShowFolder().
std::optional<lumora::TempFile> NewFileIn(const std::string& folder, const std::string& name);

// Writes the message as above and opens it: S_OK once the opener started;
// MAPI_E_NO_SUPPORT for a message without RFC 822 bytes, E_FAIL otherwise.
HRESULT OpenInMailProgram(IMessage* message);

}  // namespace mapi
