// The mark of this process's own fetches; see own_fetch.h.
#include "platform/net/own_fetch.h"

#include "platform/kernel/random_bytes.h"
#include "platform/text_case.h"

namespace lumora {

namespace {

constexpr size_t kMarkBytes = 16;

// Compared in time independent of where the texts differ.
bool SameText(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  unsigned char diff = 0;
  for (size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

}  // namespace

const std::string& OwnFetchMark() {
  static const std::string mark = RandomHex(kMarkBytes);
  return mark;
}

std::string OwnFetchHeaderLine() { return std::string(kOwnFetchHeader) + ": " + OwnFetchMark(); }

bool FromOwnFetch(const RequestHead& head) {
  const std::string name = AsciiLower(kOwnFetchHeader);
  for (const auto& [header, value] : head.headers) {
    if (header == name && SameText(value, OwnFetchMark())) return true;
  }
  return false;
}

}  // namespace lumora
