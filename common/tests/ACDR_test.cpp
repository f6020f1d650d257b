#include "common/ACDR.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

std::string Hex(const ACDR& rec) {
  static const char kDigits[] = "0123456789abcdef";
  const unsigned char* p = rec;
  std::string out;
  for (uint32_t i = 0; i < rec.getUsed(); ++i) {
    if (i > 0) out += ' ';
    out += kDigits[p[i] >> 4];
    out += kDigits[p[i] & 15];
  }
  return out;
}

uint32_t Capacity(const ACDR& rec) { return rec.getUsed() + rec.bytes_remaining(); }

TEST(ACDR, WorkedLayoutMatchesBytes) {
  ACDR rec;
  rec << static_cast<unsigned short>(48);
  rec.writeULong(7);
  rec << "ab";
  EXPECT_EQ(rec.flags(), ACDR::kOk);
  EXPECT_EQ(rec.getUsed(), 15u);
  EXPECT_EQ(Hex(rec), "30 00 00 00 07 00 00 00 03 00 00 00 61 62 00");
  EXPECT_EQ(Capacity(rec), 4096u);

  rec.toHead();
  unsigned short version = 0;
  uint32_t id = 0;
  CString text;
  rec >> version;
  rec.readULong(id);
  rec >> text;
  EXPECT_EQ(version, 48);
  EXPECT_EQ(id, 7u);
  EXPECT_EQ(text, "ab");
}

TEST(ACDR, ScalarEncodings) {
  struct Case {
    const char* name;
    void (*write)(ACDR&);
    const char* hex;
  };
  static const Case kCases[] = {
      {"empty text", [](ACDR& r) { r << ""; }, "01 00 00 00 00"},
      {"null text", [](ACDR& r) { r << static_cast<const char*>(nullptr); }, "01 00 00 00 00"},
      {"CString", [](ACDR& r) { r << CString("xy"); }, "03 00 00 00 78 79 00"},
      {"int is a boolean byte", [](ACDR& r) { r << 2 << 0; }, "01 00"},
      {"char then short pads", [](ACDR& r) { r << 'a' << static_cast<short>(-2); }, "61 00 fe ff"},
      {"byte then long pads to 4",
       [](ACDR& r) {
         r << 'a';
         r.writeLong(-1);
       },
       "61 00 00 00 ff ff ff ff"},
      {"byte then long long pads to 8",
       [](ACDR& r) {
         r << 'a';
         r.writeULongLong(0x0102030405060708ull);
       },
       "61 00 00 00 00 00 00 00 08 07 06 05 04 03 02 01"},
      {"float", [](ACDR& r) { r << 1.0f; }, "00 00 80 3f"},
      {"double", [](ACDR& r) { r << 2.0; }, "00 00 00 00 00 00 00 40"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    ACDR rec;
    c.write(rec);
    EXPECT_EQ(Hex(rec), c.hex);
  }
}

TEST(ACDR, BooleanReadsOneOnlyForByteOne) {
  unsigned char bytes[] = {1, 2, 0};
  ACDR rec(bytes, sizeof(bytes));
  int a = -1, b = -1, c = -1;
  rec >> a >> b >> c;
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 0);
  EXPECT_EQ(c, 0);
}

TEST(ACDR, OtherByteOrderSwapsOnRead) {
  unsigned char bytes[] = {7, 0, 0, 0, 1, 2};
  ACDR rec(bytes, sizeof(bytes), 0, 0);
  uint32_t v = 0;
  unsigned short s = 0;
  rec.readULong(v);
  rec >> s;
  EXPECT_EQ(v, 0x07000000u);
  EXPECT_EQ(s, 0x0102);

  unsigned char encapsulated[] = {0, 0, 0, 0, 5, 0, 0, 0};
  ACDR enc;
  enc.setup_encapsulation(encapsulated, sizeof(encapsulated));
  enc.readULong(v);
  EXPECT_EQ(v, 0x05000000u);
}

TEST(ACDR, GrowthCases) {
  // Over a caller's 16-byte buffer: the record moves to 16 + 4096 bytes,
  // keeps what was written and leaves the caller's buffer alone.
  unsigned char small[16];
  std::memset(small, 0xEE, sizeof(small));
  ACDR rec(small, sizeof(small));
  for (uint32_t i = 0; i < 4; ++i) rec.writeULong(i);
  ASSERT_EQ(static_cast<const unsigned char*>(rec), small);
  rec.writeULong(4);
  EXPECT_EQ(Capacity(rec), 16u + 4096u);
  EXPECT_NE(static_cast<const unsigned char*>(rec), small);
  EXPECT_EQ(rec.getUsed(), 20u);
  rec.toHead();
  for (uint32_t i = 0; i < 5; ++i) {
    uint32_t v = 99;
    rec.readULong(v);
    EXPECT_EQ(v, i);
  }
  EXPECT_EQ(small[15], 0);

  // A full 4096-byte record doubles.
  ACDR full;
  for (int i = 0; i < 1024; ++i) full.writeULong(i);
  EXPECT_EQ(Capacity(full), 4096u);
  full << 'x';
  EXPECT_EQ(Capacity(full), 8192u);

  // A long string grows as often as needed.
  ACDR text;
  std::string big(10000, 'q');
  text << big.c_str();
  EXPECT_EQ(text.getUsed(), 4u + 10001u);
  text.toHead();
  CString back;
  text >> back;
  EXPECT_EQ(back.str(), big);
}

TEST(ACDR, AssignmentReusesLargeEnoughBuffers) {
  ACDR source;
  for (int i = 0; i < 25; ++i) source.writeULong(i);
  ACDR hundred(nullptr, 0);
  hundred = ACDR(const_cast<unsigned char*>(static_cast<const unsigned char*>(source)), 100, 100);
  ASSERT_EQ(Capacity(hundred), 101u);

  struct Case {
    uint32_t caller_size;
    bool reuses;
  };
  static const Case kCases[] = {{200, true}, {50, false}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.caller_size);
    std::vector<unsigned char> caller(c.caller_size, 0xAB);
    ACDR target(caller.data(), c.caller_size);
    target = hundred;
    const unsigned char* base = target;
    EXPECT_EQ(base == caller.data(), c.reuses);
    EXPECT_GE(Capacity(target), 101u);
    EXPECT_EQ(target.getUsed(), 100u);
    EXPECT_EQ(std::memcmp(base, static_cast<const unsigned char*>(hundred), 100), 0);
    if (!c.reuses) {
      EXPECT_EQ(caller[0], 0xAB);
    }
  }
}

TEST(ACDR, AppendAndSum) {
  ACDR a, b;
  a << 'a';
  b << static_cast<unsigned short>(0x0102);
  ACDR sum = a + b;
  EXPECT_EQ(Hex(sum), "61 02 01");  // appended as is, not realigned
  a += b;
  EXPECT_EQ(Hex(a), "61 02 01");
}

TEST(ACDR, FailedScalarReadZeroesTargetAndThrows) {
  // Cursor at offset 1 with 6 bytes left: 3 padding bytes + 4 do not fit.
  unsigned char bytes[7] = {1, 2, 3, 4, 5, 6, 7};
  ACDR rec(bytes, sizeof(bytes), 1);
  uint32_t v = 42;
  try {
    rec.readULong(v);
    FAIL() << "no throw";
  } catch (const ACDR& thrown) {
    EXPECT_EQ(thrown.flags(), ACDR::kOk);
  }
  EXPECT_EQ(v, 0u);
  EXPECT_EQ(rec.flags(), ACDR::kReadFailed);
  EXPECT_EQ(rec.bytes_remaining(), 6u);  // did not move
}

TEST(ACDR, TruncatedStringReadsThrowWithoutWriting) {
  struct Case {
    const char* name;
    std::vector<unsigned char> bytes;
    size_t buffer;
  };
  static const Case kCases[] = {
      {"no length word", {3, 0}, 8},
      {"length beyond the record", {3, 0, 0, 0, 'a'}, 8},
      {"huge length", {0xFF, 0xFF, 0xFF, 0xFF, 'a', 'b', 0}, 8},
      {"length beyond the caller's buffer",
       {9, 0, 0, 0, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 0},
       4},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    std::vector<unsigned char> bytes = c.bytes;
    char guard[16];
    std::memset(guard, 'Z', sizeof(guard));
    ACDR rec(bytes.data(), static_cast<uint32_t>(bytes.size()));
    EXPECT_THROW(rec.readString(guard, c.buffer), ACDR);
    EXPECT_EQ(rec.flags(), ACDR::kReadFailed);
    for (char g : guard) EXPECT_EQ(g, 'Z');

    CString text("keep");
    rec.toHead();
    if (c.buffer < 8) continue;  // that one fits a CString
    EXPECT_THROW(rec >> text, ACDR);
    EXPECT_EQ(text, "keep");
  }
}

TEST(ACDR, EveryTruncationOfARecordThrows) {
  ACDR full;
  full << static_cast<unsigned short>(48);
  full.writeULong(1);
  full << "title" << CString("location");
  full.writeULongLong(5);
  const std::vector<unsigned char> bytes(static_cast<const unsigned char*>(full),
                                         static_cast<const unsigned char*>(full) + full.getUsed());
  for (size_t n = 0; n < bytes.size(); ++n) {
    SCOPED_TRACE(n);
    std::vector<unsigned char> cut(bytes.begin(), bytes.begin() + n);
    ACDR rec(cut.data(), static_cast<uint32_t>(n));
    unsigned short version;
    uint32_t id;
    char title[8];
    CString location;
    uint64_t tail;
    EXPECT_THROW(
        {
          rec >> version;
          rec.readULong(id);
          rec >> title >> location;
          rec.readULongLong(tail);
        },
        ACDR);
  }
}

TEST(ACDR, CallerBufferStringIsTerminated) {
  unsigned char bytes[] = {3, 0, 0, 0, 'a', 'b', 'c'};  // no NUL stored
  ACDR rec(bytes, sizeof(bytes));
  char out[3];
  rec >> out;
  EXPECT_STREQ(out, "ab");
}

}  // namespace
