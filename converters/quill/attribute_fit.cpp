// An agent's attribute record cut to fit the command block.
#include "converters/quill/attribute_fit.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "common/ACDR.h"
#include "common/agent_attributes.h"

namespace quill {
namespace {

// `value` cut to at most `cap` bytes, at its last blank past cap / 2 where
// there is one. A larger cap never gives a shorter text.
std::string_view Cut(std::string_view value, size_t cap) {
  if (value.size() <= cap) return value;
  const size_t blank = value.substr(0, cap + 1).rfind(' ');
  if (blank != std::string_view::npos && blank > cap / 2) return value.substr(0, blank);
  return value.substr(0, cap);
}

uint64_t Align4(uint64_t at) { return (at + 3) & ~uint64_t{3}; }

// The bytes the record takes with its values cut to `cap`, as ACDR writes
// it: the count word, then per attribute two strings (padded to 4, a
// length word, the bytes and a NUL) and the type word.
uint64_t EncodedSize(const std::vector<AgentAttribute>& attributes, size_t cap) {
  uint64_t at = 4;
  for (const AgentAttribute& a : attributes) {
    at = Align4(at) + 4 + a.name.size() + 1;
    at = Align4(at) + 4 + Cut(a.value, cap).size() + 1;
    at = Align4(at) + 4;
  }
  return at;
}

}  // namespace

bool FitAttributeRecord(const std::string& record, uint32_t count, uint32_t room,
                        std::string* out) {
  std::vector<AgentAttribute> attributes;
  try {
    attributes = ReadAttributeRecord(record, count);
  } catch (const ACDR&) {
    return false;
  }
  size_t longest = 0;
  for (const AgentAttribute& a : attributes) longest = std::max(longest, a.value.size());
  if (EncodedSize(attributes, 0) > room) return false;
  // The largest cap that fits: EncodedSize grows with it.
  size_t low = 0, high = longest;
  while (low < high) {
    const size_t mid = low + (high - low + 1) / 2;
    if (EncodedSize(attributes, mid) <= room) {
      low = mid;
    } else {
      high = mid - 1;
    }
  }
  try {
    ACDR written;
    written.writeULong(count);
    for (const AgentAttribute& a : attributes) {
      written << CString(a.name) << CString(Cut(a.value, low));
      written.writeULong(a.type);
    }
    if (written.getUsed() > room) return false;
    out->assign(static_cast<const char*>(written), written.getUsed());
  } catch (const ACDR&) {
    return false;
  }
  return true;
}

}  // namespace quill
