#include "applib/AAgentDocHandle.h"

#include <algorithm>
#include <cstring>

#include "common/object_string.h"
#include "platform/hex_digit.h"

namespace {

constexpr uint64_t kSpareBytes = 512;

// A character that is no hexadecimal digit counts as 0.
int DigitValue(char c) { return std::max(lumora::HexDigitValue(c), 0); }

// Reads up to four bytes of a 32-bit word from the digits at `at`, least
// significant byte first; a byte whose two digits are not both in the text
// keeps its byte from `initial`.
uint32_t ReadWord(const std::string& text, size_t at, uint32_t initial) {
  uint32_t word = initial;
  for (int i = 0; i < 4; ++i) {
    const size_t p = at + 2 * static_cast<size_t>(i);
    if (p + 1 >= text.size()) break;
    const uint32_t byte = static_cast<uint32_t>(DigitValue(text[p]) * 16 + DigitValue(text[p + 1]));
    word = (word & ~(0xFFu << (8 * i))) | (byte << (8 * i));
  }
  return word;
}

}  // namespace

AAgentDocHandle::AAgentDocHandle() { Reserve(kSpareBytes); }

AAgentDocHandle::AAgentDocHandle(const CString& object_string) : text_(object_string) {
  const std::string& text = text_.str();
  agent_id_ = ReadWord(text, 0, kNoAgent);
  const uint64_t claimed = ReadWord(text, 8, 0);
  // Whole bytes that the text holds after the two words.
  const uint64_t present = text.size() > 16 ? (text.size() - 16) / 2 : 0;
  const uint64_t size = std::min(claimed, present);
  Reserve(size);
  OBJECT_HANDLE* h = mutable_handle();
  h->size = static_cast<uint32_t>(size);
  for (uint64_t i = 0; i < size; ++i) {
    const size_t p = 16 + 2 * static_cast<size_t>(i);
    h->data[i] = static_cast<unsigned char>(DigitValue(text[p]) * 16 + DigitValue(text[p + 1]));
  }
}

AAgentDocHandle::AAgentDocHandle(uint32_t agent_id, const void* data, uint32_t count) {
  SetDocHandle(agent_id, data, count);
}

AAgentDocHandle::AAgentDocHandle(const AAgentDocHandle& other)
    : text_(other.text_), agent_id_(other.agent_id_) {
  const OBJECT_HANDLE* h = other.handle();
  Reserve(h->size);
  std::memcpy(mutable_handle(), h, 4 + static_cast<size_t>(h->size));
}

AAgentDocHandle& AAgentDocHandle::operator=(const AAgentDocHandle& other) {
  if (this != &other) {
    text_ = other.text_;
    agent_id_ = other.agent_id_;
    const OBJECT_HANDLE* h = other.handle();
    Reserve(h->size);
    std::memcpy(mutable_handle(), h, 4 + static_cast<size_t>(h->size));
  }
  return *this;
}

bool AAgentDocHandle::SetDocHandle(uint32_t agent_id, const void* data, uint32_t count) {
  Reserve(count);
  OBJECT_HANDLE* h = mutable_handle();
  h->size = count;
  if (count > 0) std::memcpy(h->data, data, count);
  agent_id_ = agent_id;
  text_.Empty();
  ObjectToObjectString(agent_id_, h, text_);
  return true;
}

const OBJECT_HANDLE* AAgentDocHandle::handle() const {
  return reinterpret_cast<const OBJECT_HANDLE*>(buffer_.get());
}

OBJECT_HANDLE* AAgentDocHandle::mutable_handle() {
  return reinterpret_cast<OBJECT_HANDLE*>(buffer_.get());
}

void AAgentDocHandle::Reserve(uint64_t count) {
  if (buffer_ && capacity_ >= count + 4) return;
  const uint64_t bytes = count + kSpareBytes;
  buffer_.reset(new uint32_t[(bytes + 3) / 4]());
  capacity_ = bytes;
  mutable_handle()->size = 0;
}
