// One message: header fields, header end, reading, checksum and the
// attribute record.
#include "agents/mailfile/CMailMsg.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "agents/mime/tests/fuzz_finds.h"
#include "agents/mime/tests/message_bound.h"
#include "common/ACDR.h"

namespace mailfile {
namespace {

TEST(CMailMsg, HeaderFieldsAsTheSearchFindsThem) {
  static const struct {
    const char* name;
    const char* message;
    const char* subject;
    const char* from;
  } kCases[] = {
      {"no blank after the colon loses a character", "X: 1\nSubject:Hello\n\nbody", "ello", ""},
      {"a header on the first line is found", "Subject: First\nFrom: a@b\n\n", "First", "a@b"},
      {"a sender on the first line is found", "From: Ann <a@b>\nSubject: s\n\n", "s", "Ann <a@b>"},
      {"a folded subject is joined", "X: 1\r\nSubject: one\r\n two\r\n\r\nb", "one two", ""},
      {"a folded encoded subject is decoded whole",
       "Subject: =?utf-8?q?Caf=C3=A9?=\n =?utf-8?q?_au?=\n lait\nX: 1\n\n", "Caf\xE9 au lait", ""},
      {"a folded sender is joined", "From: Ann\r\n\t<a@b>\r\nX: 1\r\n\r\n c", "", "Ann\t<a@b>"},
      {"a folded encoded name is decoded whole",
       "From: =?utf-8?q?Bj=C3=B6rn?=\n =?utf-8?q?_Gr=C3=B6=C3=9Fentrup?= <bg@x.org>\n\n", "",
       "Bj\xF6rn Gr\xF6\xDF\x65ntrup <bg@x.org>"},
      {"folding stops at the header's end", "From: a@b\n\n more\n", "", "a@b"},
      {"keys compare without case", "X: 1\nSUBJECT: loud\nfrom: a@b\n\n", "loud", "a@b"},
      {"the first match wins", "X: 1\nSubject: a\nSubject: b\n\n", "a", ""},
      {"a header in the body is not found", "X: 1\n\nSubject: body\n", "", ""},
      {"a key ending at the header's end gives nothing", "X: 1\nSubject:", "", ""},
      {"a key reaching into the body gives nothing", "X: 1\n\nSubject: b", "", ""},
      {"encoded words are decoded", "X: 1\nSubject: =?utf-8?q?caf=C3=A9?=\n\n", "caf\xE9", ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    CMailMsg m;
    ASSERT_EQ(m.parse(c.message, "/m/In.mbx"), 0);
    EXPECT_EQ(m.subject(), c.subject);
    EXPECT_EQ(m.from(), c.from);
    EXPECT_EQ(m.location(), "/m/In.mbx");
  }
}

TEST(CMailMsg, HeaderEndsAtTheFirstPairOfLineEnds) {
  static const struct {
    const char* data;
    uint32_t end;
  } kCases[] = {
      {"A: 1\r\n\r\nbody", 8},  // CR LF CR LF
      {"A: 1\n\nbody", 6},      // LF LF
      {"A: 1\r\rbody", 6},      // CR CR
      {"A: 1\n\r\nbody", 7},    // a CR does not reset the line feeds
      {"A: 1\r\n\rbody", 7},    // nor an LF the returns
      {"A: 1\nB: 2\n", 10},     // no pair: all header
      {"", 0},
      {"A: 1\nwords\nB: 2\n\nbody", 5},   // a line of text ends it before itself
      {" Mon Jul 13\nA: 1\n\nbody", 18},  // not a line before the first field
  };
  CMailMsg m;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.data);
    EXPECT_EQ(m.findHeaderEnd(c.data), c.end);
  }
}

// The sender left out the empty line: the header's first line of text
// starts the body, plain or MIME, and fields below it are the body's.
TEST(CMailMsg, ALineOfTextInTheHeaderStartsTheBody) {
  static const struct {
    const char* name;
    const char* message;
    const char* body;
  } kCases[] = {
      {"plain", "From: a@b\nSubject: s\nthornquill words\nmore\n\nrest\n",
       "thornquill words\nmore\n\nrest\n"},
      {"to the end", "From: a@b\nSubject: s\nthornquill words\n", "thornquill words\n"},
      {"MIME", "From: a@b\nMIME-Version: 1.0\nContent-Type: text/plain\nthornquill words\n\n",
       "thornquill words\n\n"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    CMailMsg m;
    ASSERT_EQ(m.parse(c.message, "/m"), 0);
    EXPECT_EQ(m.bodyText(), c.body);
    EXPECT_EQ(m.subject(), std::string(c.name) == "MIME" ? "" : "s");
  }
  CMailMsg m;
  ASSERT_EQ(m.parse("From: a@b\nwords\nSubject: s\n\n", "/m"), 0);
  EXPECT_EQ(m.subject(), "");
}

// Inputs the mail readers' fuzz targets broke on are read, quickly.
TEST(CMailMsg, FuzzFindsAreRead) {
  for (const auto& find : mime_test::kFuzzFinds) {
    SCOPED_TRACE(find.name);
    CMailMsg m;
    EXPECT_EQ(m.parse(find.bytes, "/m"), 0);
  }
}

// A stored body is kept to the message bound, a MIME one read to it.
TEST(CMailMsg, TextIsKeptToTheMessageBound) {
  const mime_test::ScopedMessageBound bound(1000);
  const std::string header = "Subject: s\n\n";
  for (const std::string& start : {header, "MIME-Version: 1.0\n" + header}) {
    SCOPED_TRACE(start);
    CMailMsg m;
    ASSERT_EQ(m.parse(start + std::string(5000, 'x'), "/m"), 0);
    EXPECT_EQ(m.bodyText(), std::string(1000 - start.size(), 'x'));
  }
}

TEST(CMailMsg, HeaderOnlyMessageHasNoText) {
  CMailMsg m;
  ASSERT_EQ(m.parse("X: 1\nSubject: s\n", "/m"), 0);
  char buffer[8];
  uint32_t got = 99;
  EXPECT_EQ(m.read(buffer, sizeof buffer, &got), kRioEndOfData);
  EXPECT_EQ(got, 0u);
  EXPECT_EQ(m.seek(0, 0), kRioBadSeek);
  EXPECT_EQ(m.seek(2, 0), kRioBadSeek);
}

TEST(CMailMsg, SeekTellAndReadOverTheText) {
  static const struct {
    int origin;
    int32_t offset;
    int result;
    uint32_t position;  // after the seek
  } kCases[] = {
      {0, 3, 0, 3},    {0, 9, 0, 9},   {0, 10, -8, 5}, {0, -1, -8, 5}, {1, 2, 0, 7},
      {1, -5, 0, 0},   {1, -6, -8, 5}, {1, 5, -8, 5},  {2, 0, 0, 9},   {2, -9, 0, 0},
      {2, -10, -8, 5}, {2, 1, -8, 5},  {7, 3, 0, 5},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.origin << " " << c.offset);
    CMailMsg m;
    ASSERT_EQ(m.parse("X: 1\n\n0123456789", "/m"), 0);
    ASSERT_EQ(m.seek(0, 5), 0);
    EXPECT_EQ(m.seek(c.origin, c.offset), c.result);
    uint32_t position = 0;
    EXPECT_EQ(m.tell(&position), 0);
    EXPECT_EQ(position, c.position);
    char buffer[16] = {};
    uint32_t got = 0;
    EXPECT_EQ(m.read(buffer, sizeof buffer, &got), 0);
    EXPECT_EQ(std::string(buffer, got), std::string("0123456789").substr(c.position));
    EXPECT_EQ(m.read(buffer, sizeof buffer, &got), kRioEndOfData);
  }
}

// A message opened for its date and closed unread never makes its text; when
// read, the text is what parse makes at once.
TEST(CMailMsg, TextMadeAtTheFirstReadIsTheTextParseMakes) {
  static const char* const kMessages[] = {
      ("X: 1\nMIME-Version: 1.0\nContent-Type: text/plain\n"
       "Content-Transfer-Encoding: base64\n\naGFyYm91cg==\n"),
      "Subject: plain\nDate: Tue, 14 Jul 1998 10:20:30 +0000\n\nstored body\n",
      "X: 1\nSubject: s\n",
  };
  const HeaderKeys keys = CurrentHeaderKeys();
  for (const char* text : kMessages) {
    SCOPED_TRACE(text);
    CMailMsg now, later;
    ASSERT_EQ(now.parse(text, "/m"), 0);
    ASSERT_EQ(later.parseTextLater(text, "/m", keys), 0);
    EXPECT_EQ(later.bodyText(), "");
    EXPECT_EQ(later.checksum(), now.checksum());
    EXPECT_EQ(later.date(), now.date());
    EXPECT_EQ(later.subject(), now.subject());
    std::string read;
    char buffer[4];
    uint32_t got = 0;
    while (later.read(buffer, sizeof buffer, &got) == 0) read.append(buffer, got);
    EXPECT_EQ(read, now.bodyText());
  }
}

TEST(CMailMsg, ChecksumIsTheXorOfLittleEndianWords) {
  EXPECT_EQ(CMailMsg::Checksum(std::string_view("\x01\x02\x03\x04\x05", 5)), 0x04030204u);
  EXPECT_EQ(CMailMsg::Checksum(""), 0u);
  CMailMsg m;
  ASSERT_EQ(m.parse(std::string_view("\x01\x02\x03\x04\x05", 5), "/m"), 0);
  EXPECT_EQ(m.verifyChecksum(0x04030204u), 1);
  EXPECT_EQ(m.verifyChecksum(0x04030205u), 0);
}

TEST(CMailMsg, MimeMessageReadsAsItsShownTextOthersAsStored) {
  const std::string mime =
      "X: 1\nMIME-Version: 1.0\nContent-Type: text/plain\n"
      "Content-Transfer-Encoding: base64\n\naGFyYm91cg==\n";
  CMailMsg m;
  ASSERT_EQ(m.parse(mime, "/m"), 0);
  EXPECT_EQ(m.bodyText(), "harbour");
  EXPECT_EQ(m.checksum(), CMailMsg::Checksum(mime));  // over the stored bytes

  // Forwarded messages read on after the shown text.
  CMailMsg forward;
  ASSERT_EQ(forward.parse("X: 1\nMIME-Version: 1.0\nContent-Type: multipart/mixed; boundary=b\n\n"
                          "--b\nContent-Type: text/plain\n\nSee below.\n"
                          "--b\nContent-Type: message/rfc822\n\nSubject: Inner\n\ninner words\n"
                          "--b--\n",
                          "/m"),
            0);
  EXPECT_EQ(forward.bodyText(), "See below.\n\nSubject: Inner\n\ninner words\n");

  CMailMsg stored;
  ASSERT_EQ(stored.parse("X: 1\n\naGFyYm91cg==\n", "/m"), 0);
  EXPECT_EQ(stored.bodyText(), "aGFyYm91cg==\n");
}

TEST(CMailMsg, AttributeRecordAsTheRecordEncoderLaysItOut) {
  CMailMsg m;
  ASSERT_EQ(m.parse("X: 1\nSubject: Hi\nTo: a@b\nFrom: c@d\n\n", "/m/In.mbx"), 0);
  std::vector<unsigned char> buffer(176);
  uint32_t used = 0, count = 0;
  ASSERT_EQ(m.writeAttributes(buffer.data(), 176, &used, &count), 0);
  EXPECT_EQ(used, 176u);
  EXPECT_EQ(count, 7u);

  ACDR record(buffer.data(), 176);
  int32_t n = 0;
  record.readLong(n);
  EXPECT_EQ(n, 7);
  const char* kExpected[7][2] = {{"subject", "Hi"}, {"title", "Hi"}, {"location", "/m/In.mbx"},
                                 {"to", "a@b"},     {"from", "c@d"}, {"cc", ""},
                                 {"author", "c@d"}};
  const uint32_t kKinds[7] = {1, 2, 2, 1, 1, 1, 1};
  for (int i = 0; i < 7; ++i) {
    char name[16], value[16];
    uint32_t kind = 0;
    record >> name >> value;
    record.readULong(kind);
    EXPECT_STREQ(name, kExpected[i][0]);
    EXPECT_STREQ(value, kExpected[i][1]);
    EXPECT_EQ(kind, kKinds[i]);
  }
  EXPECT_EQ(record.getUsed(), 176u);
  // The first triple, byte for byte: count, then "subject" at 4, "Hi" at 16,
  // the kind padded to 24.
  const unsigned char kHead[] = {7,   0, 0, 0, 8, 0, 0,   0,   's', 'u', 'b', 'j', 'e', 'c',
                                 't', 0, 3, 0, 0, 0, 'H', 'i', 0,   0,   1,   0,   0,   0};
  EXPECT_EQ(std::memcmp(buffer.data(), kHead, sizeof kHead), 0);

  std::vector<unsigned char> small(175);
  EXPECT_EQ(m.writeAttributes(small.data(), 175, &used, &count), kRioBufferTooSmall);
  EXPECT_EQ(used, 176u);
}

}  // namespace
}  // namespace mailfile
