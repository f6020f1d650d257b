#include "converters/quill/text_access.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "common/redirected_io.h"

namespace quill {
namespace {

// A reading handle over a string, with the redirected procedures at its
// start, as rIoConnect makes them.
struct FakeReading {
  RIO_HANDLE rio{};
  std::string data;
  size_t pos = 0;
  int32_t fail_with = 0;  // the read result once pos passes 4 bytes, when set
  int closes = 0;

  explicit FakeReading(std::string d) : data(std::move(d)) {
    rio.read = [](void* h, uint8_t* buffer, uint32_t length, uint32_t* read) -> int32_t {
      auto* f = static_cast<FakeReading*>(h);
      if (f->fail_with != 0 && f->pos >= 4) return f->fail_with;
      const size_t n = std::min<size_t>(std::min<size_t>(length, 4), f->data.size() - f->pos);
      std::copy_n(f->data.data() + f->pos, n, buffer);
      f->pos += n;
      *read = static_cast<uint32_t>(n);
      return n == 0 ? kRioEndOfData : 0;
    };
    rio.close = [](void* h) -> int32_t {
      ++static_cast<FakeReading*>(h)->closes;
      return 0;
    };
  }
};

class TextAccessTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(DAInit(), 0); }
  void TearDown() override { DADeInit(); }
};

TEST_F(TextAccessTest, FallbackDecidesWhetherUnknownInputFails) {
  static const struct {
    const char* name;
    bool set_fallback;
    int32_t open_text;
  } kCases[] = {
      {"without fallback", false, kDaErrUnknownFormat},
      {"with fallback", true, 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    FakeReading reading(std::string("\0\1\2\3binary", 10));
    DAHDOC doc = 0;
    ASSERT_EQ(DAOpenDocument(&doc, kDaSpecRedirected, &reading, 0), 0);
    if (c.set_fallback) {
      const uint16_t v = kFallbackNoText;
      ASSERT_EQ(DASetOption(doc, kDaOptFallbackFormat, &v, 2), 0);
    }
    TAHTEXT text = 0;
    EXPECT_EQ(TAOpenText(doc, &text), c.open_text);
    if (c.open_text == 0) {
      uint8_t buffer[8];
      uint32_t count = 99;
      EXPECT_EQ(TAReadFirst(text, buffer, sizeof buffer, &count), kTaLastBlock);
      EXPECT_EQ(count, 0u);
    }
    EXPECT_EQ(DACloseDocument(doc), 0);
    EXPECT_EQ(reading.closes, 1);
    // The text went with its document.
    uint8_t b[4];
    uint32_t n = 0;
    EXPECT_EQ(TAReadNext(text, b, sizeof b, &n), kDaErrBadHandle);
  }
}

TEST_F(TextAccessTest, RefusesWhatItCannotUse) {
  FakeReading failing("abcdefgh");
  DAHDOC doc = 0;
  EXPECT_EQ(DAOpenDocument(&doc, 3, &failing, 0), kDaErrBadSpec);
  EXPECT_EQ(failing.closes, 0);  // a failed open leaves the handle to the caller
  EXPECT_EQ(DAOpenDocument(&doc, kDaSpecRedirected, RIO_CONNECT_FAILED, 0), kDaErrBadSpec);

  FakeReading reading("text");
  ASSERT_EQ(DAOpenDocument(&doc, kDaSpecRedirected, &reading, 0), 0);
  const uint16_t other = 4000;
  EXPECT_EQ(DASetOption(doc, kDaOptFallbackFormat, &other, 2), kDaErrBadOption);
  EXPECT_EQ(DASetOption(doc, 7, &other, 2), kDaErrBadOption);
  EXPECT_EQ(DASetOption(doc + 100, kDaOptFallbackFormat, &other, 2), kDaErrBadHandle);
  TAHTEXT text = 0;
  EXPECT_EQ(TAOpenText(doc + 100, &text), kDaErrBadHandle);
  EXPECT_EQ(DACloseDocument(doc), 0);
  EXPECT_EQ(DACloseDocument(doc), kDaErrBadHandle);
  EXPECT_EQ(reading.closes, 1);
}

// A document opened and closed unread (the indexer finds it stored with the
// same time) costs no reading and no conversion; a reading that fails is
// answered by the read that needed it, and by every read after it.
TEST_F(TextAccessTest, NothingIsReadBeforeTheFirstRead) {
  static const struct {
    const char* name;
    int32_t fail_with;
    bool read;
    int32_t first, next;
    uint64_t converted, bytes;
  } kCases[] = {
      {"closed unread", 0, false, 0, 0, 0, 0},
      {"read", 0, true, 0, kTaLastBlock, 1, 10},
      {"failing reading", -7, true, kDaErrRead, kDaErrRead, 0, 4},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    FakeReading reading("alpha beta");
    reading.fail_with = c.fail_with;
    const LayerCounts before = Counts();
    DAHDOC doc = 0;
    ASSERT_EQ(DAOpenDocument(&doc, kDaSpecRedirected, &reading, 0), 0);
    const uint16_t v = kFallbackNoText;
    ASSERT_EQ(DASetOption(doc, kDaOptFallbackFormat, &v, 2), 0);
    TAHTEXT text = 0;
    ASSERT_EQ(TAOpenText(doc, &text), 0);
    EXPECT_EQ(reading.pos, 0u);
    if (c.read) {
      uint8_t buffer[6];
      uint32_t count = 99;
      EXPECT_EQ(TAReadFirst(text, buffer, sizeof buffer, &count), c.first);
      if (c.first != 0) {
        EXPECT_EQ(count, 0u);
      }
      EXPECT_EQ(TAReadNext(text, buffer, sizeof buffer, &count), c.next);
    }
    EXPECT_EQ(TACloseText(text), 0);
    EXPECT_EQ(DACloseDocument(doc), 0);
    EXPECT_EQ(reading.closes, 1);
    EXPECT_EQ(Counts().documents_converted - before.documents_converted, c.converted);
    EXPECT_EQ(Counts().bytes_read - before.bytes_read, c.bytes);
  }
}

TEST_F(TextAccessTest, BlocksEndAtABlankAndRereadFromTheStart) {
  std::string words;
  while (words.size() < 3000) words += "alpha beta ";
  FakeReading reading(words);
  DAHDOC doc = 0;
  ASSERT_EQ(DAOpenDocument(&doc, kDaSpecRedirected, &reading, 0), 0);
  TAHTEXT text = 0;
  ASSERT_EQ(TAOpenText(doc, &text), 0);
  std::string got;
  uint8_t buffer[1000];
  uint32_t count = 0;
  int32_t rc = TAReadFirst(text, buffer, sizeof buffer, &count);
  for (;;) {
    ASSERT_TRUE(rc == 0 || rc == kTaLastBlock);
    ASSERT_LE(count, sizeof buffer);
    if (rc == 0) {
      EXPECT_EQ(buffer[count - 1], ' ');
    }
    got.append(reinterpret_cast<char*>(buffer), count);
    if (rc == kTaLastBlock) break;
    rc = TAReadNext(text, buffer, sizeof buffer, &count);
  }
  EXPECT_EQ(got, words);
  ASSERT_EQ(TAReadFirst(text, buffer, 5, &count), 0);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), count), "alpha");
  EXPECT_EQ(TACloseText(text), 0);
  EXPECT_EQ(DACloseDocument(doc), 0);
}

}  // namespace
}  // namespace quill
