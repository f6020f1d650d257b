#include "foundry/ABitField.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/mfc/CArchive.h"
#include "platform/mfc/CException.h"
#include "platform/mfc/CMemFile.h"

namespace {

std::string Hex(const std::string& bytes) {
  std::string out;
  char buf[4];
  for (unsigned char c : bytes) {
    snprintf(buf, sizeof buf, "%02x ", c);
    out += buf;
  }
  if (!out.empty()) out.pop_back();
  return out;
}

std::string Archive(const ABitField& f) {
  CMemFile file;
  CArchive ar(&file, CArchive::store);
  f.archive_write(ar);
  ar.Close();
  return file.data();
}

TEST(ABitFieldTest, CountIsClampedAndBitsLieMostSignificantFirst) {
  EXPECT_EQ(16u, ABitField(5).BLENGTH());
  EXPECT_EQ(32u, ABitField().BLENGTH());
  ABitField big(70000);
  EXPECT_EQ(65535u, big.BLENGTH());
  big.BSET(65534);
  EXPECT_EQ(1, big.BTEST(65534));
  EXPECT_EQ(0x02, big.bytes()[8191]);  // 8192 bytes; bit 65534 is 0x80 >> 6

  ABitField f(16);
  f.BSET(0).BSET(9);
  EXPECT_EQ(0x80, f.bytes()[0]);
  EXPECT_EQ(0x40, f.bytes()[1]);
  f.BRESET(0);
  EXPECT_EQ(0, f.bytes()[0]);
  EXPECT_EQ(1, f[9]);
  EXPECT_EQ(0, f[-1]);
}

TEST(ABitFieldTest, BitsBeyondTheCountAreIgnored) {
  ABitField f;
  f.BSET(40);
  EXPECT_EQ(0, f.BTEST(40));
  EXPECT_FALSE(static_cast<const void*>(f));
  f.BSET(31);
  EXPECT_TRUE(static_cast<const void*>(f));
}

TEST(ABitFieldTest, CombiningKeepsTheSmallerCount) {
  ABitField a(32), b(16);
  a.BSET(1).BSET(3).BSET(20);
  b.BSET(1).BSET(2);
  ABitField and_ = a, or_ = a, xor_ = a;
  and_ &= b;
  or_ |= b;
  xor_ ^= b;
  EXPECT_EQ(16u, and_.BLENGTH());
  EXPECT_EQ(0x40, and_.bytes()[0]);
  EXPECT_EQ(0x70, or_.bytes()[0]);
  EXPECT_EQ(0x30, xor_.bytes()[0]);
  EXPECT_EQ(0, or_.BTEST(20));  // now beyond the count
}

TEST(ABitFieldTest, EqualityIsIdentity) {
  ABitField a, b;
  EXPECT_TRUE(a == a);
  EXPECT_FALSE(a == b);
}

TEST(ABitFieldTest, ForEachWalksFromTheHighestBitDown) {
  ABitField f(24);
  f.BSET(3).BSET(17);
  std::vector<unsigned> set, reset;
  f.ForEachSet(
      [](unsigned bit, void* c) { static_cast<std::vector<unsigned>*>(c)->push_back(bit); }, &set);
  f.ForEachReset(
      [](unsigned bit, void* c) { static_cast<std::vector<unsigned>*>(c)->push_back(bit); },
      &reset);
  EXPECT_EQ((std::vector<unsigned>{17, 3}), set);
  EXPECT_EQ(22u, reset.size());
  EXPECT_EQ(23u, reset.front());
  EXPECT_EQ(0u, reset.back());
}

TEST(ABitFieldTest, ArchiveFormMatchesWorkedBytes) {
  ABitField f(16);
  f.BSET(0).BSET(15);
  EXPECT_EQ("10 00 80 01", Hex(Archive(f)));
  ABitField g(20);
  g.BSET(19);
  EXPECT_EQ("14 00 00 00 10", Hex(Archive(g)));
}

TEST(ABitFieldTest, ArchiveReadRoundTripsAndHandlesShortInput) {
  struct Case {
    const char* name;
    std::string bytes;
    unsigned count;  // after reading
    int bit_19;      // after reading
    bool throws;
  } cases[] = {
      {"round trip", std::string("\x14\x00\x00\x00\x10", 5), 20, 1, false},
      {"zero count leaves field", std::string("\x00\x00", 2), 32, 0, false},
      {"short bytes zero the field", std::string("\x14\x00\xff", 3), 20, 0, false},
      {"unclamped count", std::string("\x08\x00\xff", 3), 8, 0, false},
      {"truncated count", std::string("\x14", 1), 32, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ABitField f;
    f.BSET(31);
    CMemFile file(c.bytes);
    CArchive ar(&file, CArchive::load);
    if (c.throws) {
      EXPECT_THROW(f.archive_read(ar), CArchiveException);
      continue;
    }
    f.archive_read(ar);
    EXPECT_EQ(c.count, f.BLENGTH());
    EXPECT_EQ(c.bit_19, f.BTEST(19));
  }
  // The short read left no stray bits behind.
  CMemFile file(std::string("\x14\x00\xff", 3));
  CArchive ar(&file, CArchive::load);
  ABitField f;
  f.archive_read(ar);
  EXPECT_FALSE(static_cast<const void*>(f));
}

}  // namespace
