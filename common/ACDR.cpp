// ACDR: see ACDR.h for the record grammar.
//
// Padding is computed from the cursor's offset from the base: records start
// at the first byte of a block, so the offset stands for the address that
// the format was defined over.
#include "common/ACDR.h"

#include <cstring>
#include <new>

namespace {

uint64_t Swap(uint64_t v, uint32_t width) {
  uint64_t out = 0;
  for (uint32_t i = 0; i < width; ++i) {
    out = (out << 8) | (v & 0xFF);
    v >>= 8;
  }
  return out;
}

}  // namespace

ACDR::ACDR(unsigned char* buffer, uint32_t size, uint32_t offset, int byteOrder, int owns)
    : cursor_(buffer + (buffer != nullptr ? offset : 0)),
      remaining_(offset <= size ? size - offset : 0),
      allocation_(buffer),
      owns_allocation_(owns),
      base_(buffer),
      length_(size),
      swap_on_read_(byteOrder != 1),
      status_(kOk) {}

ACDR::ACDR(const ACDR& other) : swap_on_read_(other.swap_on_read_) {
  const uint64_t front = static_cast<uint64_t>(other.base_ - other.allocation_);
  const uint32_t length = static_cast<uint32_t>(other.length_ + front + 1);
  allocation_ = base_ = new unsigned char[length]();
  owns_allocation_ = 1;
  length_ = length;
  if (other.length_ > 0) std::memcpy(base_, other.base_, other.length_);
  const uint32_t offset = static_cast<uint32_t>(other.cursor_ - other.base_);
  cursor_ = base_ + offset;
  remaining_ = length_ - offset;
}

ACDR& ACDR::operator=(const ACDR& other) {
  if (this == &other) return *this;
  if (length_ < other.length_) {
    const uint64_t front = static_cast<uint64_t>(other.base_ - other.allocation_);
    const uint32_t length = static_cast<uint32_t>(other.length_ + front + 1);
    auto* block = new unsigned char[length]();
    release();
    allocation_ = base_ = block;
    owns_allocation_ = 1;
    length_ = length;
  }
  if (other.length_ > 0) std::memcpy(base_, other.base_, other.length_);
  const uint32_t offset = static_cast<uint32_t>(other.cursor_ - other.base_);
  cursor_ = base_ + offset;
  remaining_ = length_ - offset;
  status_ = other.status_;
  return *this;
}

ACDR::~ACDR() { release(); }

void ACDR::release() {
  if (owns_allocation_) delete[] allocation_;
  allocation_ = nullptr;
  owns_allocation_ = 0;
}

ACDR& ACDR::toHead() {
  cursor_ = base_;
  remaining_ = length_;
  return *this;
}

int ACDR::grow(uint64_t size) {
  uint64_t capacity;
  if (size == 0) {
    capacity = length_ < kGrowStep ? uint64_t{length_} + kGrowStep : uint64_t{length_} * 2;
  } else {
    if (length_ >= size) return 1;
    capacity = size;
  }
  if (capacity > UINT32_MAX) return 0;
  auto* block = new (std::nothrow) unsigned char[capacity];
  if (block == nullptr) return 0;
  const uint32_t used = static_cast<uint32_t>(cursor_ - base_);
  if (used > 0) std::memcpy(block, base_, used);
  std::memset(block + used, 0, capacity - used);
  release();
  allocation_ = base_ = block;
  owns_allocation_ = 1;
  length_ = static_cast<uint32_t>(capacity);
  cursor_ = base_ + used;
  remaining_ = length_ - used;
  status_ = kOk;
  return 1;
}

int ACDR::room(uint32_t need) { return remaining_ >= need || (grow(0) && remaining_ >= need); }

uint32_t ACDR::pad(uint32_t width) const {
  const auto offset = static_cast<uint32_t>(cursor_ - base_);
  return (width - offset % width) % width;
}

int ACDR::put_aligned(uint64_t v, uint32_t width) {
  const uint32_t p = pad(width);
  if (!room(p + width)) return 0;
  std::memset(cursor_, 0, p);
  for (uint32_t i = 0; i < width; ++i) cursor_[p + i] = static_cast<unsigned char>(v >> (8 * i));
  cursor_ += p + width;
  remaining_ -= p + width;
  return 1;
}

int ACDR::get_aligned(uint64_t& v, uint32_t width) {
  const uint32_t p = pad(width);
  if (uint64_t{remaining_} < uint64_t{p} + width) return 0;
  uint64_t out = 0;
  for (uint32_t i = 0; i < width; ++i) out |= uint64_t{cursor_[p + i]} << (8 * i);
  v = swap_on_read_ ? Swap(out, width) : out;
  cursor_ += p + width;
  remaining_ -= p + width;
  return 1;
}

int ACDR::put_byte(uint8_t v) {
  if (!room(1)) return 0;
  *cursor_++ = v;
  --remaining_;
  return 1;
}
int ACDR::put_short(uint16_t v) { return put_aligned(v, 2); }
int ACDR::put_long(uint32_t v) { return put_aligned(v, 4); }
int ACDR::put_longlong(uint64_t v) { return put_aligned(v, 8); }

int ACDR::get_byte(uint8_t& v) {
  if (remaining_ < 1) return 0;
  v = *cursor_++;
  --remaining_;
  return 1;
}
int ACDR::get_short(uint16_t& v) {
  uint64_t x;
  if (!get_aligned(x, 2)) return 0;
  v = static_cast<uint16_t>(x);
  return 1;
}
int ACDR::get_long(uint32_t& v) {
  uint64_t x;
  if (!get_aligned(x, 4)) return 0;
  v = static_cast<uint32_t>(x);
  return 1;
}
int ACDR::get_longlong(uint64_t& v) { return get_aligned(v, 8); }

int ACDR::skip_bytes(uint32_t n) {
  if (remaining_ < n) return 0;
  cursor_ += n;
  remaining_ -= n;
  return 1;
}

int ACDR::skip_string() {
  uint32_t length;
  return get_long(length) && skip_bytes(length);
}

uint32_t ACDR::_tcsBytes(const char* text) { return static_cast<uint32_t>(std::strlen(text) + 1); }

void ACDR::setup_encapsulation(unsigned char* buffer, uint32_t size) {
  release();
  allocation_ = base_ = buffer;
  length_ = size;
  cursor_ = buffer + (size > 0 ? 1 : 0);
  remaining_ = size > 0 ? size - 1 : 0;
  swap_on_read_ = size > 0 && buffer[0] != 1;
  status_ = kOk;
}

void ACDR::fail() {
  status_ = kReadFailed;
  throw ACDR(*this);
}

void ACDR::reserve(uint64_t need) {
  while (remaining_ < need)
    if (!grow(0)) fail();
}

// Writers.

ACDR& ACDR::operator<<(char v) {
  status_ = put_byte(static_cast<uint8_t>(v)) ? kOk : kWriteFailed;
  return *this;
}
ACDR& ACDR::operator<<(unsigned char v) {
  status_ = put_byte(v) ? kOk : kWriteFailed;
  return *this;
}
ACDR& ACDR::operator<<(int v) {
  status_ = put_byte(v != 0 ? 1 : 0) ? kOk : kWriteFailed;
  return *this;
}
ACDR& ACDR::operator<<(short v) {
  status_ = put_short(static_cast<uint16_t>(v)) ? kOk : kWriteFailed;
  return *this;
}
ACDR& ACDR::operator<<(unsigned short v) {
  status_ = put_short(v) ? kOk : kWriteFailed;
  return *this;
}
ACDR& ACDR::operator<<(float v) {
  uint32_t bits;
  std::memcpy(&bits, &v, sizeof(bits));
  return writeULong(bits);
}
ACDR& ACDR::operator<<(const double& v) {
  uint64_t bits;
  std::memcpy(&bits, &v, sizeof(bits));
  return writeULongLong(bits);
}
ACDR& ACDR::writeLong(int32_t v) { return writeULong(static_cast<uint32_t>(v)); }
ACDR& ACDR::writeULong(uint32_t v) {
  status_ = put_long(v) ? kOk : kWriteFailed;
  return *this;
}
ACDR& ACDR::writeLongLong(int64_t v) { return writeULongLong(static_cast<uint64_t>(v)); }
ACDR& ACDR::writeULongLong(uint64_t v) {
  status_ = put_longlong(v) ? kOk : kWriteFailed;
  return *this;
}

void ACDR::write_text(const char* text, uint32_t bytes) {
  status_ = kOk;
  reserve(uint64_t{pad(4)} + 4 + bytes);
  put_long(bytes);
  std::memcpy(cursor_, text, bytes);
  cursor_ += bytes;
  remaining_ -= bytes;
}

ACDR& ACDR::operator<<(const char* text) {
  if (text == nullptr) text = "";
  write_text(text, _tcsBytes(text));
  return *this;
}

ACDR& ACDR::operator<<(const CString& text) {
  // Up to the first NUL, as the text is read back.
  const char* s = text;
  write_text(s, _tcsBytes(s));
  return *this;
}

ACDR& ACDR::operator+=(const ACDR& other) {
  status_ = kOk;
  const uint32_t bytes = other.getUsed();
  reserve(bytes);
  if (bytes > 0) std::memcpy(cursor_, other.base_, bytes);
  cursor_ += bytes;
  remaining_ -= bytes;
  return *this;
}

ACDR ACDR::operator+(const ACDR& other) const {
  ACDR sum(*this);
  sum += other;
  return sum;
}

// Readers. A read that fails leaves its output zero.

ACDR& ACDR::operator>>(char& v) {
  status_ = kOk;
  uint8_t b;
  if (!get_byte(b)) {
    v = 0;
    fail();
  }
  v = static_cast<char>(b);
  return *this;
}
ACDR& ACDR::operator>>(unsigned char& v) {
  status_ = kOk;
  if (!get_byte(v)) {
    v = 0;
    fail();
  }
  return *this;
}
ACDR& ACDR::operator>>(int& v) {
  status_ = kOk;
  uint8_t b;
  if (!get_byte(b)) {
    v = 0;
    fail();
  }
  v = b == 1 ? 1 : 0;
  return *this;
}
ACDR& ACDR::operator>>(short& v) {
  unsigned short u;
  *this >> u;
  v = static_cast<short>(u);
  return *this;
}
ACDR& ACDR::operator>>(unsigned short& v) {
  status_ = kOk;
  if (!get_short(v)) {
    v = 0;
    fail();
  }
  return *this;
}
ACDR& ACDR::operator>>(float& v) {
  v = 0;
  uint32_t bits = 0;
  readULong(bits);
  std::memcpy(&v, &bits, sizeof(v));
  return *this;
}
ACDR& ACDR::operator>>(double& v) {
  v = 0;
  uint64_t bits = 0;
  readULongLong(bits);
  std::memcpy(&v, &bits, sizeof(v));
  return *this;
}
ACDR& ACDR::readLong(int32_t& v) {
  v = 0;
  uint32_t u = 0;
  readULong(u);
  v = static_cast<int32_t>(u);
  return *this;
}
ACDR& ACDR::readULong(uint32_t& v) {
  status_ = kOk;
  if (!get_long(v)) {
    v = 0;
    fail();
  }
  return *this;
}
ACDR& ACDR::readLongLong(int64_t& v) {
  v = 0;
  uint64_t u = 0;
  readULongLong(u);
  v = static_cast<int64_t>(u);
  return *this;
}
ACDR& ACDR::readULongLong(uint64_t& v) {
  status_ = kOk;
  if (!get_longlong(v)) {
    v = 0;
    fail();
  }
  return *this;
}

ACDR& ACDR::readString(char* buffer, size_t capacity) {
  status_ = kOk;
  uint32_t length;
  if (!get_long(length)) fail();
  // The stored length is outside input: it must fit both what remains and
  // the caller's buffer.
  if (length > remaining_ || length > capacity) fail();
  if (length > 0) {
    std::memcpy(buffer, cursor_, length);
    buffer[length - 1] = '\0';
  } else if (capacity > 0) {
    buffer[0] = '\0';
  }
  cursor_ += length;
  remaining_ -= length;
  return *this;
}

ACDR& ACDR::operator>>(CString& text) {
  status_ = kOk;
  uint32_t length;
  if (!get_long(length)) fail();
  if (length > remaining_) fail();
  const char* s = reinterpret_cast<const char*>(cursor_);
  text = CString(s, static_cast<int>(strnlen(s, length)));
  cursor_ += length;
  remaining_ -= length;
  return *this;
}
