// Attachments of one message made again in another, as a forward carries
// them: each one's method, file name, media type, charset and bytes, byte
// for byte (an embedded message as its own RFC 822 bytes). An attachment
// that is neither bytes nor a message is left out.
#pragma once

#include "agents/mapi/mapi_interfaces.h"

namespace mapi {

// Every attachment of `from`, in its table's order, made again in `to`
// (IMessage::CreateAttach) and saved into it; the first failure is
// returned, with the attachments before it made.
HRESULT CopyAttachments(IMessage* from, IMessage* to);

}  // namespace mapi
