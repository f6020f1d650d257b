// ABitField: a fixed-size set of 16 .. 65535 bits (the count may be outside
// that range only after archive_read, which takes the stored count as it
// is). Bit i lies in byte i / 8 under the mask 0x80 >> (i % 8): bit 0 is the
// most significant bit of the first byte.
//
// Archive form (the search tree archive):
//   WORD  bit count n, little-endian
//   BYTE  (n + 7) / 8 bytes of bits, as they lie in memory
#pragma once

#include <cstdint>
#include <memory>

#include "foundry/export.h"

class CArchive;

class FOUNDRY_EXPORT ABitField {
 public:
  static constexpr unsigned kMinBits = 16;
  static constexpr unsigned kMaxBits = 65535;

  ABitField();  // 32 bits
  explicit ABitField(unsigned bits);
  ABitField(const ABitField& other);
  ABitField& operator=(const ABitField& other);
  ~ABitField();

  unsigned BLENGTH() const { return count_; }
  int BTEST(unsigned i) const;
  int operator[](int i) const { return i < 0 ? 0 : BTEST(static_cast<unsigned>(i)); }
  ABitField& BSET(unsigned i);
  ABitField& BRESET(unsigned i);

  // Non-null when any bit is set.
  operator const void*() const;  // NOLINT: the class's own test form
  // Identity, not value: true only for the same object.
  bool operator==(const ABitField& other) const { return this == &other; }

  // The count becomes the smaller of the two; the bytes below it combine.
  ABitField& operator&=(const ABitField& other);
  ABitField& operator|=(const ABitField& other);
  ABitField& operator^=(const ABitField& other);

  // From the highest bit down to bit 0.
  void ForEachSet(void (*fn)(unsigned bit, void* context), void* context) const;
  void ForEachReset(void (*fn)(unsigned bit, void* context), void* context) const;

  void archive_write(CArchive& ar) const;
  // A count of 0 leaves the field unchanged. When fewer bytes than the count
  // needs can be read, all bits of the new field are 0.
  void archive_read(CArchive& ar);

  // The bytes, (BLENGTH() + 7) / 8 of them.
  const uint8_t* bytes() const { return bits_.get(); }

 private:
  static unsigned Bytes(unsigned count) { return (count + 7) / 8; }
  template <typename Op>
  ABitField& Combine(const ABitField& other, Op op);

  uint16_t count_;
  std::unique_ptr<uint8_t[]> bits_;
};
