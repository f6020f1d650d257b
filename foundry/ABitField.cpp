#include "foundry/ABitField.h"

#include <algorithm>
#include <cstring>

#include "platform/mfc/CArchive.h"

ABitField::ABitField() : ABitField(32) {}

ABitField::ABitField(unsigned bits)
    : count_(static_cast<uint16_t>(std::clamp(bits, kMinBits, kMaxBits))),
      bits_(new uint8_t[Bytes(count_)]()) {}

ABitField::ABitField(const ABitField& other)
    : count_(other.count_), bits_(new uint8_t[Bytes(count_)]) {
  memcpy(bits_.get(), other.bits_.get(), Bytes(count_));
}

ABitField& ABitField::operator=(const ABitField& other) {
  if (this == &other) return *this;
  std::unique_ptr<uint8_t[]> copy(new uint8_t[Bytes(other.count_)]);
  memcpy(copy.get(), other.bits_.get(), Bytes(other.count_));
  bits_ = std::move(copy);
  count_ = other.count_;
  return *this;
}

ABitField::~ABitField() = default;

int ABitField::BTEST(unsigned i) const {
  if (i >= count_) return 0;
  return (bits_[i / 8] & (0x80 >> (i % 8))) ? 1 : 0;
}

ABitField& ABitField::BSET(unsigned i) {
  if (i < count_) bits_[i / 8] |= static_cast<uint8_t>(0x80 >> (i % 8));
  return *this;
}

ABitField& ABitField::BRESET(unsigned i) {
  if (i < count_) bits_[i / 8] &= static_cast<uint8_t>(~(0x80 >> (i % 8)));
  return *this;
}

ABitField::operator const void*() const {
  for (unsigned b = 0; b < Bytes(count_); ++b)
    if (bits_[b]) return this;
  return nullptr;
}

template <typename Op>
ABitField& ABitField::Combine(const ABitField& other, Op op) {
  count_ = std::min(count_, other.count_);
  for (unsigned b = 0; b < Bytes(count_); ++b) bits_[b] = op(bits_[b], other.bits_[b]);
  return *this;
}

ABitField& ABitField::operator&=(const ABitField& other) {
  return Combine(other, [](uint8_t a, uint8_t b) { return static_cast<uint8_t>(a & b); });
}

ABitField& ABitField::operator|=(const ABitField& other) {
  return Combine(other, [](uint8_t a, uint8_t b) { return static_cast<uint8_t>(a | b); });
}

ABitField& ABitField::operator^=(const ABitField& other) {
  return Combine(other, [](uint8_t a, uint8_t b) { return static_cast<uint8_t>(a ^ b); });
}

void ABitField::ForEachSet(void (*fn)(unsigned, void*), void* context) const {
  for (unsigned i = count_; i-- > 0;)
    if (BTEST(i)) fn(i, context);
}

void ABitField::ForEachReset(void (*fn)(unsigned, void*), void* context) const {
  for (unsigned i = count_; i-- > 0;)
    if (!BTEST(i)) fn(i, context);
}

void ABitField::archive_write(CArchive& ar) const {
  ar << static_cast<WORD>(count_);
  ar.Write(bits_.get(), Bytes(count_));
}

void ABitField::archive_read(CArchive& ar) {
  WORD count;
  ar >> count;
  unsigned n = Bytes(count);
  if (n == 0) return;
  std::unique_ptr<uint8_t[]> bits(new uint8_t[n]);
  if (ar.Read(bits.get(), n) != n) memset(bits.get(), 0, n);
  bits_ = std::move(bits);
  count_ = count;
}
