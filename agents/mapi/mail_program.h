// Handing a message to the user's own mail program, and an attachment to
// the program of its type, through private copies (platform/shell/show_copy.h).
//
// A message is written, as its RFC 822 bytes, to a new "message.eml" in a
// private folder of its own under MailViewFolder() and opened with
// `xdg-open`, which is given the one absolute path.
#pragma once

#include <string>

#include "agents/mapi/mapi_interfaces.h"
#include "platform/shell/show_copy.h"

namespace mapi {

using lumora::NewFileIn;
using lumora::NewShowFolder;
inline std::string MailViewFolder() { return lumora::ShowingsFolder(); }

// Writes the message as above and opens it: S_OK once the opener started;
// MAPI_E_NO_SUPPORT for a message without RFC 822 bytes, E_FAIL otherwise.
HRESULT OpenInMailProgram(IMessage* message);

// Opens the attachment written at `path` (a file of NewShowFolder()) with
// the program of its type. A type no program opens is opened as text: a
// copy named `path` + ".txt" beside it goes to the opener. False when
// neither opened.
bool OpenWithApplication(const std::string& path);

}  // namespace mapi
