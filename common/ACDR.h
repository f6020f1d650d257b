// ACDR: the record encoder, the one binary record format of the system. A
// writer streams scalars and strings into a growable buffer; a reader
// streams them back in the same order. The bytes carry no tags: only a reader
// that knows the writer's order can read them.
//
// Record grammar (little-endian; padding is relative to the record's base and
// written as zero bytes; readers skip it):
//
//   char, unsigned char   1 byte
//   int                   1 byte boolean: 1 for non-zero, else 0; reads
//                         back as 1 only for the byte 1
//   short, unsigned short pad to 2, 2 bytes
//   long (writeLong...)   pad to 4, 4 bytes
//   float                 pad to 4, its 4-byte IEEE pattern
//   long long, double     pad to 8, 8 bytes
//   string                pad to 4, u32 L = strlen + 1, then L bytes with
//                         the terminating NUL
//
// Widths: the system's `long` is 4 bytes, but on Linux both int32_t and
// uint32_t are `int`s and `long` is 8 bytes. So the 4- and 8-byte scalars are
// written and read only through the named members writeLong/readULong/...;
// `operator<<(int)` is the one-byte boolean, and the overloads that would
// pick a wrong width (unsigned, long, long long) are deleted.
//
// Failures: scalar writes that cannot get room set flags() to 3 and write
// nothing. String writes, += and + throw when they cannot grow (status 5);
// every read throws when too few bytes remain (status 5). The thrown object
// is a copy of the record (type ACDR, its own status 0); the status 5 stands
// in the record that threw.
//
// A record belongs to one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/export.h"
#include "platform/mfc/CString.h"

class TIV_CMN_EXPORT ACDR {
 public:
  // Results of the last operation, as flags() returns them.
  static constexpr uint32_t kOk = 0;
  static constexpr uint32_t kWriteFailed = 3;
  static constexpr uint32_t kReadFailed = 5;
  // The first growth of a record takes this many bytes, later ones double.
  static constexpr uint32_t kGrowStep = 4096;

  // Over `buffer` (not owned unless `owns`), cursor at `offset`. byteOrder 1
  // is native (little-endian) order; any other value swaps on reading.
  explicit ACDR(unsigned char* buffer = nullptr, uint32_t size = 0, uint32_t offset = 0,
                int byteOrder = 1, int owns = 0);
  ACDR(const ACDR& other);
  ACDR& operator=(const ACDR& other);
  ~ACDR();

  // Bytes written (or read) so far, counting an offset given at
  // construction and all padding.
  uint32_t getUsed() const { return length_ - remaining_; }
  operator const unsigned char*() const { return base_; }                        // NOLINT
  operator const char*() const { return reinterpret_cast<const char*>(base_); }  // NOLINT
  ACDR& toHead();
  uint32_t flags() const { return status_; }
  uint32_t flags(uint32_t value) { return status_ = value; }
  uint32_t bytes_remaining() const { return remaining_; }

  // Appends other's used bytes at the cursor, without realignment.
  ACDR& operator+=(const ACDR& other);
  ACDR operator+(const ACDR& other) const;

  // Writers.
  ACDR& operator<<(char v);
  ACDR& operator<<(unsigned char v);
  ACDR& operator<<(int v);  // one boolean byte, not a 4-byte integer
  ACDR& operator<<(short v);
  ACDR& operator<<(unsigned short v);
  ACDR& operator<<(float v);
  ACDR& operator<<(const double& v);
  ACDR& operator<<(const char* text);
  ACDR& operator<<(const CString& text);
  ACDR& writeLong(int32_t v);
  ACDR& writeULong(uint32_t v);
  ACDR& writeLongLong(int64_t v);
  ACDR& writeULongLong(uint64_t v);
  ACDR& operator<<(unsigned int) = delete;
  ACDR& operator<<(long) = delete;
  ACDR& operator<<(unsigned long) = delete;
  ACDR& operator<<(long long) = delete;
  ACDR& operator<<(unsigned long long) = delete;

  // Readers. A failed scalar read zeroes its target; a failed string read
  // leaves it untouched.
  ACDR& operator>>(char& v);
  ACDR& operator>>(unsigned char& v);
  ACDR& operator>>(int& v);  // one boolean byte
  ACDR& operator>>(short& v);
  ACDR& operator>>(unsigned short& v);
  ACDR& operator>>(float& v);
  ACDR& operator>>(double& v);
  ACDR& operator>>(CString& text);
  ACDR& readLong(int32_t& v);
  ACDR& readULong(uint32_t& v);
  ACDR& readLongLong(int64_t& v);
  ACDR& readULongLong(uint64_t& v);
  // A string into a caller's buffer of `capacity` bytes. Fails (status 5,
  // thrown, buffer untouched) when the stored length exceeds what remains or
  // the buffer; the text copied is always NUL-terminated.
  ACDR& readString(char* buffer, size_t capacity);
  template <size_t N>
  ACDR& operator>>(char (&buffer)[N]) {
    return readString(buffer, N);
  }

  // Width primitives: 1 on success, 0 when there is no room (writers) or too
  // few bytes (readers); nothing moves on failure.
  int put_byte(uint8_t v);
  int put_short(uint16_t v);
  int put_long(uint32_t v);
  int put_longlong(uint64_t v);
  int get_byte(uint8_t& v);
  int get_short(uint16_t& v);
  int get_long(uint32_t& v);
  int get_longlong(uint64_t& v);
  // Advances by n when n bytes remain; else 0.
  int skip_bytes(uint32_t n);
  // Reads a length word and skips that many bytes; 0 when they are not there.
  int skip_string();
  static uint32_t _tcsBytes(const char* text);
  // Reads an encapsulation: byte 0 gives the byte order (1 native), the data
  // follows. Does not own the buffer.
  void setup_encapsulation(unsigned char* buffer, uint32_t size);

 private:
  // Gives the record room for `size` bytes in all (0: one growth step).
  // Returns 0 and leaves the record as it was when no memory is had.
  int grow(uint64_t size);
  // Makes room for `need` bytes at the cursor, growing once.
  int room(uint32_t need);
  uint32_t pad(uint32_t width) const;
  int put_aligned(uint64_t v, uint32_t width);
  int get_aligned(uint64_t& v, uint32_t width);
  void write_text(const char* text, uint32_t bytes);
  // Grows until `need` bytes fit at the cursor; throws as fail() does when
  // no more memory is had.
  void reserve(uint64_t need);
  // Sets status 5 and throws the copy of the record described above.
  [[noreturn]] void fail();
  void release();

  unsigned char* cursor_ = nullptr;
  uint32_t remaining_ = 0;
  unsigned char* allocation_ = nullptr;
  int owns_allocation_ = 0;
  unsigned char* base_ = nullptr;
  uint32_t length_ = 0;
  int swap_on_read_ = 0;
  uint32_t status_ = kOk;
};
