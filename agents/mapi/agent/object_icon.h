// The system image list indexes that getObjectIcon gives the MAPI agent's
// objects.
//
// A message, and an attachment that is a message (embedded, or a ".msg"
// file), has the mail message type ("message/rfc822"), asked of the shell
// once per module; any other attachment the type of its extension. The
// shell is asked about a probe file of the type, made in a new private
// folder (0700) under the runtime folder and removed with it at once, never
// in the current folder.
#pragma once

#include <cstdint>
#include <string>

namespace mapi_agent {

struct ObjectIcons {
  int32_t large = 0;
  int32_t small = 0;
};

// The icons of a message. Until the probe succeeds once, every call tries
// it again and answers 0 and 0.
ObjectIcons MessageIcons();

// The icons of an attachment whose extension (without its dot) is
// `extension`; 0 and 0 when it is empty or cannot end a file name (it holds
// a '/'), or the probe fails.
ObjectIcons AttachmentIcons(const std::string& extension);

}  // namespace mapi_agent
