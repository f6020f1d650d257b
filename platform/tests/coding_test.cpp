#include "platform/coding.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>

namespace lumora {
namespace {

TEST(CodingTest, FixedWidthsAreLittleEndian) {
  std::string s;
  PutFixed16(&s, 0x0102);
  PutFixed32(&s, 0x03040506);
  PutFixed64(&s, 0x0708090A0B0C0D0EULL);
  ASSERT_EQ(std::string("\x02\x01\x06\x05\x04\x03\x0E\x0D\x0C\x0B\x0A\x09\x08\x07", 14), s);
  Decoder d(s);
  uint16_t a;
  uint32_t b;
  uint64_t c;
  ASSERT_TRUE(d.GetFixed16(&a) && d.GetFixed32(&b) && d.GetFixed64(&c));
  EXPECT_EQ(0x0102, a);
  EXPECT_EQ(0x03040506u, b);
  EXPECT_EQ(0x0708090A0B0C0D0EULL, c);
  EXPECT_TRUE(d.empty());
}

TEST(CodingTest, VarintRoundTripsAndLengths) {
  static const struct {
    uint64_t value;
    int length;
  } kCases[] = {{0, 1},          {127, 1},        {128, 2},
                {300, 2},        {16383, 2},      {16384, 3},
                {0xFFFFFFFF, 5}, {1ULL << 35, 6}, {std::numeric_limits<uint64_t>::max(), 10}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.value);
    std::string s;
    PutVarint64(&s, c.value);
    EXPECT_EQ(c.length, static_cast<int>(s.size()));
    EXPECT_EQ(c.length, VarintLength(c.value));
    uint64_t back = 0;
    EXPECT_EQ(s.data() + s.size(), GetVarint64Ptr(s.data(), s.data() + s.size(), &back));
    EXPECT_EQ(c.value, back);
    if (c.value <= 0xFFFFFFFF) {
      uint32_t back32 = 0;
      Decoder d(s);
      EXPECT_TRUE(d.GetVarint32(&back32));
      EXPECT_EQ(c.value, back32);
    }
  }
}

TEST(CodingTest, Varint32RejectsOverlongAndOverflow) {
  std::string big;
  PutVarint64(&big, 1ULL << 32);
  uint32_t v = 7;
  EXPECT_EQ(nullptr, GetVarint32Ptr(big.data(), big.data() + big.size(), &v));
  EXPECT_EQ(7u, v);
  const char endless[] = "\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff";
  uint64_t v64;
  EXPECT_EQ(nullptr, GetVarint64Ptr(endless, endless + 11, &v64));
}

// Each truncation of a valid buffer must fail without touching a byte past
// the limit: the buffer is copied into an exact-size heap block so that the
// sanitizer build catches any over-read.
TEST(CodingTest, TruncatedInputFailsWithoutReadingPastLimit) {
  std::string s;
  PutFixed32(&s, 1);
  PutVarint32(&s, 300);
  PutLengthPrefixed(&s, "hello");
  PutFixed64(&s, 9);
  for (size_t n = 0; n < s.size(); ++n) {
    SCOPED_TRACE(n);
    std::unique_ptr<char[]> copy(new char[n == 0 ? 1 : n]);
    memcpy(copy.get(), s.data(), n);
    Decoder d(copy.get(), copy.get() + n);
    uint32_t a = 0, b = 0;
    uint64_t c = 0;
    std::string_view text;
    bool ok =
        d.GetFixed32(&a) && d.GetVarint32(&b) && d.GetLengthPrefixed(&text) && d.GetFixed64(&c);
    EXPECT_FALSE(ok);
  }
}

TEST(CodingTest, LengthPrefixedHonoursCap) {
  std::string s;
  PutLengthPrefixed(&s, "abcdef");
  Decoder d(s);
  std::string_view v;
  EXPECT_FALSE(d.GetLengthPrefixed(&v, 5));
  EXPECT_EQ(s.size(), d.remaining());
  EXPECT_TRUE(d.GetLengthPrefixed(&v, 6));
  EXPECT_EQ("abcdef", v);
}

TEST(CodingTest, HexLowerWritesEachByteHighDigitFirst) {
  EXPECT_EQ(HexLower(std::string_view("\x00\x0f\xa5\xff\x10", 5)), "000fa5ff10");
  EXPECT_EQ(HexLower(""), "");
  // AppendHex32 writes what "%08x" prints.
  for (const uint32_t v : {0u, 0xfu, 0x10u, 0x1234abcdu, 0x80000000u, 0xffffffffu}) {
    SCOPED_TRACE(v);
    char printed[16];
    std::snprintf(printed, sizeof printed, "%08x", v);
    std::string out = "x";
    AppendHex32(&out, v);
    EXPECT_EQ(out, std::string("x") + printed);
  }
}

}  // namespace
}  // namespace lumora
