// Fingerprints, the stored record's layout, and the time and date words.
#include "index/format/fingerprint.h"

#include <gtest/gtest.h>

#include <random>

#include "index/core/DocList.h"
#include "index/documents/lms_AddDoc.h"
#include "index/format/doc_words.h"
#include "index/tests/test_util.h"

namespace lumora::idx {
namespace {

// The byte rule alone, bit by bit: the reference for the table version.
uint64_t SlowFingerprint(const std::string& s) {
  uint64_t state = kFingerprintStart;
  for (unsigned char b : s) {
    for (int i = 0; i < 8; ++i) state = (state & 1) ? (state >> 1) ^ kFingerprintPoly : state >> 1;
    state ^= uint64_t{b} << 56;
  }
  return state;
}

TEST(Fingerprint, WorkedValues) {
  EXPECT_EQ(fingerprint(kFingerprintStart, "", 0), 0x8000000000000000ull);
  EXPECT_EQ(IdentityWord("", 0), " I8000000000000000");
  EXPECT_EQ(fingerprint(kFingerprintStart, "abc", 3), 0x6362618000000000ull);
  EXPECT_EQ(IdentityWord("abc", 3), " I6362618000000000");
}

TEST(Fingerprint, WordTablesAgreeWithTheByteRule) {
  std::mt19937 rng(7);
  for (size_t len = 0; len < 40; ++len) {
    SCOPED_TRACE(len);
    std::string s;
    for (size_t i = 0; i < len; ++i) s.push_back(static_cast<char>(rng()));
    EXPECT_EQ(fingerprint(kFingerprintStart, s.data(), s.size()), SlowFingerprint(s));
  }
}

TEST(Fingerprint, StoredRecordLayout) {
  std::string dir = testing::NewDir("idx");
  LmsContext* ctx;
  ASSERT_EQ(lms_OpenIndex(dir, "rw", 6, &ctx), kLmsOk);
  ASSERT_EQ(lms_BeginDoc(ctx, "ab", 2, 0x11223344, 0), kLmsOk);
  ASSERT_EQ(lms_SetDocData(ctx, "xyz", 3), kLmsOk);
  ASSERT_EQ(lms_EndDoc(ctx, nullptr), kLmsOk);
  // Without data: a data length of 0 after the padded name.
  ASSERT_EQ(lms_BeginDoc(ctx, "abcde", 5, -2, 0), kLmsOk);
  ASSERT_EQ(lms_EndDoc(ctx, nullptr), kLmsOk);
  Qe4BatchRef b = ctx->batch->TakeBatch();
  ASSERT_EQ(b->docs.size(), 2u);
  EXPECT_EQ(testing::Hex(b->docs[0].data),
            "44 33 22 11 02 00 00 00 61 62 00 00 03 00 00 00 78 79 7a");
  EXPECT_EQ(testing::Hex(b->docs[1].data),
            "fe ff ff ff 05 00 00 00 61 62 63 64 65 00 00 00 00 00 00 00");
  LmsDocRecord r;
  ASSERT_TRUE(DecodeDocRecord(b->docs[0].data, &r));
  EXPECT_EQ(r.time, 0x11223344);
  EXPECT_EQ(r.name, "ab");
  EXPECT_EQ(r.data, "xyz");
  // Lengths beyond the record are refused, never read.
  EXPECT_FALSE(DecodeDocRecord(std::string("\0\0\0\0\xff\0\0\0", 8), &r));
  EXPECT_FALSE(DecodeDocRecord(b->docs[0].data.substr(0, 15), &r));
  lms_CloseIndex(ctx);
}

TEST(DateWords, DayShiftsAndCoveringSets) {
  // Day 5 (t = 5 days): k = 0..15 with 5 >> k; below 2^k the digit is 0.
  auto w = DateWords(5 * 86400 + 100);
  ASSERT_EQ(w.size(), 16u);
  EXPECT_EQ(w[0], " D5_0");
  EXPECT_EQ(w[1], " D2_1");
  EXPECT_EQ(w[2], " D1_2");
  EXPECT_EQ(w[3], " D0_3");
  EXPECT_EQ(w[15], " D0_f");
  EXPECT_EQ(TimeWord(0x1234abcd), " T1234abcd");
  EXPECT_EQ(TimeWord(-1), " Tffffffff");
  EXPECT_EQ(TimeWord(0), " T00000000");

  struct Case {
    int32_t from_day, to_day;
    std::vector<std::string> words;
  } cases[] = {
      {8, 23, {" D1_3", " D2_3"}},         {17, 17, {" D11_0"}}, {10, 9, {}}, {0, 0, {" D0_0"}},
      {3, 8, {" D3_0", " D1_2", " D8_0"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.from_day);
    EXPECT_EQ(lms_DateCover(c.from_day * 86400, c.to_day * 86400 + 86399), c.words);
  }
  // Every day of a range is covered by exactly one word of its set.
  auto cover = lms_DateCover(37 * 86400, 300 * 86400);
  for (int32_t d = 30; d < 310; ++d) {
    int hits = 0;
    for (const auto& dw : DateWords(d * 86400))
      hits += static_cast<int>(std::count(cover.begin(), cover.end(), dw));
    EXPECT_EQ(hits, d >= 37 && d <= 300 ? 1 : 0) << d;
  }
}

TEST(DateWords, DayNumberIsTheLocalJulianDayFrom1970) {
  // Tests run with TZ=UTC.
  EXPECT_EQ(DayNumber(0), 0);
  EXPECT_EQ(DayNumber(86400), 1);
  EXPECT_EQ(DayNumber(86399), 0);
  EXPECT_EQ(DayNumber(951782400), 11016);  // 2000-02-29
  EXPECT_EQ(DayNumber(INT32_MAX), 24855);  // 2038-01-19
  EXPECT_EQ(JulianDay(1970, 1, 1), 2440588);
}

}  // namespace
}  // namespace lumora::idx
