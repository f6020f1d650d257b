// GMime streams over bytes of ours, neither copied: GMime's own memory
// stream copies what it reads from and grows what it writes to by
// doubling, so a message of 64 MiB would be held twice while it is parsed
// and a decoded part for a while beside a buffer twice its size.
#pragma once

#include <gmime/gmime.h>

#include <string>
#include <string_view>

#include "agents/mime/gmime_owners.h"

namespace mime {

// A stream that reads `bytes` where they lie; its substreams (what the
// parser gives a part's content) read them too. The bytes must outlive the
// stream and everything made from it (a message parsed from it).
GObjectPtr<GMimeStream> NewReadingStream(std::string_view bytes);

// When `stream` is a reading stream or one of its substreams, the bytes
// it reads (its bounds' share of them); else a view whose data() is null.
std::string_view ReadStreamBytes(GMimeStream* stream);

// A stream that appends what is written to it to `*sink`, which must
// outlive it. When the sink cannot grow, the write fails and
// SinkOutOfMemory(stream) says so.
GObjectPtr<GMimeStream> NewSinkStream(std::string* sink);
bool SinkOutOfMemory(GMimeStream* stream);

}  // namespace mime
