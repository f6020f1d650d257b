// An agent's attribute record cut to fit the command block: a message of a
// huge subject has a record past the block, and a document whose record
// cannot be answered is not stored at all.
#pragma once

#include <cstdint>
#include <string>

namespace quill {

// The most bytes of attribute record the converter asks an agent for.
inline constexpr uint32_t kMaxAttributeRecord = 16u << 20;

// Sets *out to the record of `count` attributes (layout of
// common/agent_attributes.h) with every value longer than one common
// length cut to it, at the last blank in its second half where there is
// one, so that no word is cut through; that length is the largest that
// lets the record take at most `room` bytes. Names, types and order stay.
// False when the record does not hold `count` attributes, or does not fit
// even with every value cut to nothing.
bool FitAttributeRecord(const std::string& record, uint32_t count, uint32_t room, std::string* out);

}  // namespace quill
