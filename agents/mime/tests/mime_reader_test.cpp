// The MIME reader: shown text by transfer encoding, charset and kind, the
// other leaves, forwarded messages, and header words.
#include "agents/mime/mime_reader.h"

#include <gmime/gmime.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "agents/mime/gmime_owners.h"
#include "agents/mime/tests/fuzz_finds.h"
#include "platform/testing/memory_cap.h"

namespace {

using mime::ReadMimeMessage;

struct TextCase {
  const char* name;
  const char* message;
  const char* text;
};

TEST(MimeReader, ShownTextIsDecoded) {
  static const TextCase kCases[] = {
      {"base64 UTF-8",
       "MIME-Version: 1.0\r\nContent-Type: text/plain; charset=utf-8\r\n"
       "Content-Transfer-Encoding: base64\r\n\r\nQ2Fmw6kgb3BlbnM=\r\n",
       "Caf\xE9 opens"},
      {"quoted-printable Latin-1",
       "MIME-Version: 1.0\nContent-Type: text/plain; charset=iso-8859-1\n"
       "Content-Transfer-Encoding: quoted-printable\n\nna=EFve soft=\nbreak\n",
       "na\xEFve softbreak\n"},
      {"another charset is converted",
       "Content-Type: text/plain; charset=iso-8859-15\n"
       "Content-Transfer-Encoding: quoted-printable\n\nprice 5=A4\n",
       "price 5\x80\n"},
      {"unknown charset keeps the bytes",
       "Content-Type: text/plain; charset=x-nothing\n\nplain words\n", "plain words\n"},
      {"no Content-Type reads as plain text", "Subject: x\n\nhello\n", "hello\n"},
      {"a character Windows-1252 lacks becomes a blank",
       "Content-Type: text/plain; charset=utf-8\n\n\xCE\xB1-beta\n", " -beta\n"},
      {"an envelope line before the header is passed over",
       " Mon Jul 13 10:20:30 1998\r\nContent-Type: text/plain\r\n\r\nbody\r\n", "body\r\n"},
      {"text without a subtype is plain text", "Content-Type: text\n\nbare words\n",
       "bare words\n"},
      {"so with upper case, a blank subtype and a charset",
       "MIME-Version: 1.0\nContent-Type: TEXT/ ; charset=iso-8859-15\n"
       "Content-Transfer-Encoding: quoted-printable\n\n5=A4\n",
       "5\x80\n"},
      {"so as a part of a multipart",
       "MIME-Version: 1.0\nContent-Type: multipart/mixed; boundary=b\n\n"
       "--b\nContent-Type: text; charset=utf-8\n\ncaf\xC3\xA9\n--b--\n",
       "caf\xE9"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const auto read = ReadMimeMessage(c.message);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->text, c.text);
    EXPECT_TRUE(read->parts.empty());
  }
}

// "text" with no subtype is text/plain: shown (above) or, attached, a
// text part with its name.
TEST(MimeReader, AttachedTextWithoutSubtypeKeepsItsName) {
  const auto read = ReadMimeMessage(
      "MIME-Version: 1.0\nContent-Type: multipart/mixed; boundary=b\n\n"
      "--b\nContent-Type: text/plain\n\nshown\n"
      "--b\nContent-Type: text; name=\"notes.txt\"\n\nnoted\n--b--\n");
  ASSERT_TRUE(read.has_value());
  ASSERT_EQ(read->parts.size(), 1u);
  EXPECT_EQ(read->parts[0].media_type, "text/plain");
  EXPECT_EQ(read->parts[0].name, "notes.txt");
  EXPECT_EQ(read->parts[0].bytes, "noted");
}

// A forwarded message is a part of its own and, for a reader that takes the
// message as one text, its header lines and text, then those of the
// messages inside it.
TEST(MimeReader, ForwardedMessagesGiveTheirHeaderWordsAndText) {
  const auto read = ReadMimeMessage(
      "MIME-Version: 1.0\nContent-Type: multipart/mixed; boundary=b\n\n"
      "--b\nContent-Type: text/plain\n\nSee below.\n"
      "--b\nContent-Type: message/rfc822\n\n"
      "From: =?utf-8?q?Bj=C3=B6rn?= <b@x>\nTo: Ann <a@x>\nSubject: Inner\n"
      "MIME-Version: 1.0\nContent-Type: multipart/mixed; boundary=c\n\n"
      "--c\nContent-Type: text/plain\n\ninner words\n"
      "--c\nContent-Type: application/pdf\n\n%PDF\n"
      "--c\nContent-Type: message/rfc822\n\nSubject: Deepest\n\ndeep words\n"
      "--c--\n"
      "--b--\n");
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->text, "See below.");
  ASSERT_EQ(read->parts.size(), 1u);
  EXPECT_EQ(read->parts[0].media_type, "message/rfc822");
  EXPECT_EQ(read->forwarded,
            "From: Bj\xF6rn <b@x>\nTo: Ann <a@x>\nSubject: Inner\n\ninner words\n"
            "Subject: Deepest\n\ndeep words\n");
}

// Messages forwarded inside one another past any mail program's depth
// are read to the bound, quickly, without running out of stack.
TEST(MimeReader, DeeplyForwardedMessagesAreReadToTheBound) {
  constexpr int kLevels = 100000;
  std::string message;
  for (int i = 0; i < kLevels; ++i) message += "Subject: level\nContent-Type: message/rfc822\n\n";
  message += "Subject: bottom\n\nbottom words\n";
  const auto read = ReadMimeMessage(message);
  ASSERT_TRUE(read.has_value());
  size_t levels = 0;
  for (size_t at = 0; (at = read->forwarded.find("Subject: level\n", at)) != std::string::npos;
       ++at) {
    ++levels;
  }
  EXPECT_EQ(levels, static_cast<size_t>(mime::kMaxDepth));
  EXPECT_EQ(read->forwarded.find("bottom"), std::string::npos);
}

// Multiparts nested inside one another are walked to the bound: a leaf at
// depth kMaxDepth is read, one deeper is not.
TEST(MimeReader, NestedMultipartsAreReadToTheBound) {
  constexpr int kLevels = mime::kMaxDepth + 3;
  std::string message = "Subject: nested\n";
  for (int i = 1; i <= kLevels; ++i) {
    const std::string b = "b" + std::to_string(i);
    message += "Content-Type: multipart/mixed; boundary=" + b + "\n\n--" + b +
               "\nContent-Type: application/pdf; name=d" + std::to_string(i) + ".pdf\n\n%PDF\n--" +
               b + "\n";
  }
  message += "Content-Type: application/pdf; name=bottom.pdf\n\n%PDF\n";
  for (int i = kLevels; i >= 1; --i) message += "--b" + std::to_string(i) + "--\n";
  const auto read = ReadMimeMessage(message);
  ASSERT_TRUE(read.has_value());
  std::vector<std::string> names;
  for (const auto& part : read->parts) names.push_back(part.name);
  // The message's own part is at depth 0: the leaf of level i at depth i.
  std::vector<std::string> expected;
  for (int i = 1; i <= mime::kMaxDepth; ++i) expected.push_back("d" + std::to_string(i) + ".pdf");
  EXPECT_EQ(names, expected);
}

TEST(MimeReader, HtmlOnlyMessageGivesItsWords) {
  const auto read = ReadMimeMessage(
      "MIME-Version: 1.0\nContent-Type: text/html; charset=utf-8\n\n"
      "<html><head><style>p{}</style></head><body><p>Fish &amp; caf\xC3\xA9</p>"
      "<script>hidden()</script></body></html>\n");
  ASSERT_TRUE(read.has_value());
  EXPECT_NE(read->text.find("Fish & caf\xE9"), std::string::npos) << read->text;
  EXPECT_EQ(read->text.find('<'), std::string::npos);
  EXPECT_EQ(read->text.find("hidden"), std::string::npos);
}

TEST(MimeReader, AlternativeShowsPlainTextAndOtherLeavesAreKept) {
  const auto read = ReadMimeMessage(
      "MIME-Version: 1.0\n"
      "Content-Type: multipart/mixed; boundary=\"outer\"\n\n"
      "--outer\n"
      "Content-Type: multipart/alternative; boundary=\"inner\"\n\n"
      "--inner\nContent-Type: text/html\n\n<p>html rendition</p>\n"
      "--inner\nContent-Type: text/plain\n\nplain rendition\n"
      "--inner--\n"
      "--outer\n"
      "Content-Type: application/pdf; name=\"=?utf-8?q?r=C3=A9sum=C3=A9?=.pdf\"\n"
      "Content-Disposition: attachment; filename*=utf-8''r%C3%A9sum%C3%A9.pdf\n"
      "Content-Transfer-Encoding: base64\n\nJVBERi0xLjQK\n"
      "--outer\n"
      "Content-Type: text/plain\nContent-Disposition: attachment; filename=notes.txt\n\n"
      "attached text\n"
      "--outer--\n");
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->text, "plain rendition");
  ASSERT_EQ(read->parts.size(), 2u);
  EXPECT_EQ(read->parts[0].media_type, "application/pdf");
  EXPECT_EQ(read->parts[0].name, "r\xE9sum\xE9.pdf");
  EXPECT_EQ(read->parts[0].bytes, "%PDF-1.4\n");
  EXPECT_EQ(read->parts[1].name, "notes.txt");
  EXPECT_EQ(read->parts[1].bytes, "attached text");
}

// A reader of the text alone gets the same text and forwarded words, and
// no part read.
TEST(MimeReader, AReaderOfTheTextAloneReadsNoPart) {
  const std::string message =
      "MIME-Version: 1.0\nContent-Type: multipart/mixed; boundary=b\n\n"
      "--b\nContent-Type: text/plain\n\nshown words\n"
      "--b\nContent-Type: application/pdf\nContent-Transfer-Encoding: base64\n\nJVBERi0xLjQK\n"
      "--b\nContent-Type: message/rfc822\n\nSubject: inner\n\ninner words\n"
      "--b--\n";
  const auto whole = ReadMimeMessage(message);
  const auto text = ReadMimeMessage(message, /*parts=*/false);
  ASSERT_TRUE(whole.has_value() && text.has_value());
  EXPECT_EQ(whole->parts.size(), 2u);
  EXPECT_TRUE(text->parts.empty());
  EXPECT_EQ(text->text, "shown words");
  EXPECT_EQ(text->text, whole->text);
  EXPECT_EQ(text->forwarded, "Subject: inner\n\ninner words\n");
  EXPECT_EQ(text->forwarded, whole->forwarded);
}

// The leaves past the bound are counted, not read; the shown text is one
// of the leaves.
TEST(MimeReader, LeavesPastTheBoundAreCountedNotRead) {
  for (const size_t unread : {size_t{0}, size_t{3}}) {
    SCOPED_TRACE(unread);
    std::string message =
        "MIME-Version: 1.0\nContent-Type: multipart/mixed; boundary=\"b\"\n\n"
        "--b\nContent-Type: text/plain\n\nshown\n";
    for (size_t i = 1; i < mime::kMaxParts + unread; ++i) {
      message += "--b\nContent-Type: text/plain\nContent-Disposition: attachment; filename=p" +
                 std::to_string(i) + ".txt\n\nleaf\n";
    }
    message += "--b--\n";
    const auto read = ReadMimeMessage(message);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->text, "shown");
    ASSERT_EQ(read->parts.size(), mime::kMaxParts - 1);
    EXPECT_EQ(read->parts.back().name, "p" + std::to_string(mime::kMaxParts - 1) + ".txt");
    EXPECT_EQ(read->unread_parts, unread);
  }
}

// The sender left out the empty line after the header: its first line of
// text starts the text, and fields after it are text too.
TEST(MimeReader, ALineOfTextInTheHeaderStartsTheText) {
  const auto read = ReadMimeMessage("From: a@b\nSubject: s\nthornquill words\nTo: c@d\n\nmore\n");
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->text, "thornquill words\nTo: c@d\n\nmore\n");
}

// Inputs the fuzz targets broke on are read, quickly, within the bounds.
TEST(MimeReader, FuzzFindsAreRead) {
  for (const auto& find : mime_test::kFuzzFinds) {
    SCOPED_TRACE(find.name);
    ReadMimeMessage(find.bytes);
    mime::DecodeHeaderText(find.bytes);
  }
}

// A bare "text" type is mended to text/plain with only the parameters a
// reader takes, each cut short: GMime writes the mended type back, and its
// encoder never ended on a long parameter name.
TEST(MimeReader, MendedTextTypeKeepsOnlyBoundedReaderParameters) {
  const std::string long_name(2000, 'n');
  const std::string message =
      "MIME-Version: 1.0\nContent-Type: multipart/mixed; boundary=b\n\n"
      "--b\nContent-Type: text/plain\n\nshown\n"
      "--b\nContent-Type: text; " +
      std::string(70, 'p') +
      "=\"caf\xC3\xA9 au lait\"; "
      "charset=utf-8; name=\"" +
      long_name + ".txt\"\n\nnoted\n--b--\n";
  const auto read = ReadMimeMessage(message);
  ASSERT_TRUE(read.has_value());
  ASSERT_EQ(read->parts.size(), 1u);
  EXPECT_EQ(read->parts[0].media_type, "text/plain");
  EXPECT_EQ(read->parts[0].name, std::string(1024, 'n'));
  EXPECT_EQ(read->parts[0].bytes, "noted");
}

// Of its memory, a reading child may take this much more than it held when
// it was forked: a small message needs a few MiB.
constexpr size_t kReadingMemory = size_t{256} << 20;

// Reads `message` with its memory capped, and ends the process: 0 when its
// shown text starts with `text` and it has `parts` other leaves.
[[noreturn]] void ReadWithMemoryCapped(std::string_view message, std::string_view text,
                                       size_t parts) {
  if (!lumora::testing::CapDataGrowth(kReadingMemory)) std::_Exit(2);
  const auto read = ReadMimeMessage(message);
  std::_Exit(read && read->text.starts_with(text) && read->parts.size() == parts ? 0 : 1);
}

// A part declared "text" is read, its type mended, whatever its parameter
// list: GMime's encoder of a mended type never ends on a parameter whose
// name leaves no room on a folded line for a piece of its encoded value,
// and its memory grows until an allocation fails. Each message is read in
// a child whose memory is capped, so that such growth fails the test at
// once.
TEST(MimeReader, BareTextWithAnyParameterListIsReadWithinAMemoryCap) {
  struct Case {
    std::string name;
    std::string message;
    std::string text;
    size_t parts;
  };
  std::vector<Case> cases;
  for (size_t length = 66; length <= 76; ++length) {
    cases.push_back({"a parameter name of " + std::to_string(length) + " bytes",
                     "MIME-Version: 1.0\nContent-Type: multipart/mixed; boundary=b\n\n"
                     "--b\nContent-Type: text; " +
                         std::string(length, 'p') +
                         "=\"caf\xC3\xA9 au lait\"; charset=utf-8\n\n"
                         "brackenmoth words\n--b--\n",
                     "brackenmoth words", 0});
  }
  // A mangled list whose name of 8-bit bytes, decoded, is 72 bytes long:
  // its first part reads as text, the second as a leaf of its own type.
  cases.push_back(
      {"a mangled list",
       std::string(std::begin(mime_test::kParamGrowth), std::end(mime_test::kParamGrowth) - 1),
       "--b\177|\013 \220a", 1});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EXIT(ReadWithMemoryCapped(c.message, c.text, c.parts), ::testing::ExitedWithCode(0), "");
  }
}

// Of a message, the first kMaxMessageBytes are read; the parts past them
// are not seen, and the message says it was cut.
TEST(MimeReader, AMessagePastTheByteBoundIsReadToIt) {
  std::string message =
      "MIME-Version: 1.0\nContent-Type: multipart/mixed; boundary=b\n\n"
      "--b\nContent-Type: text/plain\n\nshown\n"
      "--b\nContent-Type: application/octet-stream\n\n";
  message.append(mime::kMaxMessageBytes - message.size(), 'x');
  message += "\n--b\nContent-Type: text/plain; name=late.txt\n\nlate\n--b--\n";
  auto read = ReadMimeMessage(message);
  ASSERT_TRUE(read.has_value());
  EXPECT_TRUE(read->cut);
  EXPECT_EQ(read->text, "shown");
  ASSERT_EQ(read->parts.size(), 1u);
  EXPECT_EQ(read->parts[0].media_type, "application/octet-stream");
  message.resize(1000);
  read = ReadMimeMessage(message);
  ASSERT_TRUE(read.has_value());
  EXPECT_FALSE(read->cut);
}

TEST(MimeReader, BytesWithoutHeaderFieldAreNoMessage) {
  for (const char* bytes : {"", "\n\n", "no header here\nnor here"}) {
    SCOPED_TRACE(bytes);
    EXPECT_FALSE(ReadMimeMessage(bytes).has_value());
  }
}

TEST(MimeReader, HeaderWordsAreDecoded) {
  static const struct {
    const char* raw;
    const char* text;
  } kCases[] = {
      {"plain subject", "plain subject"},
      {"=?utf-8?q?Caf=C3=A9_au_lait?=", "Caf\xE9 au lait"},
      {"=?iso-8859-1?b?bmHvdmU=?= reader", "na\xEFve reader"},
      // U+03A9 has no Windows-1252 byte.
      {"=?utf-8?b?zqkgb2htcw==?=", "  ohms"},
      {"=?utf-8?q?a?= =?utf-8?q?b?=", "ab"},
      {"raw UTF-8 caf\xC3\xA9", "raw UTF-8 caf\xE9"},
      {"raw Windows-1252 caf\xE9", "raw Windows-1252 caf\xE9"},
      {"=?broken", "=?broken"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.raw);
    EXPECT_EQ(mime::DecodeHeaderText(c.raw), c.text);
  }
  // Of a long value, the first kMaxHeaderBytes.
  EXPECT_EQ(mime::DecodeHeaderText(std::string(mime::kMaxHeaderBytes + 9, 'w') + "=?utf-8?q?a?="),
            std::string(mime::kMaxHeaderBytes, 'w'));
}

// A header of tens of thousands of encoded words (each may name a charset
// whose converter costs milliseconds to set up) is decoded to its first
// kMaxHeaderWords, wherever it stands: a value, the message's own Subject,
// a forwarded message's.
TEST(MimeReader, AHeaderOfManyEncodedWordsIsDecodedToItsBound) {
  std::string subject;
  for (int i = 0; i < 90000; ++i) subject += "=?utf-8?q?a?=";
  const std::string bounded(mime::kMaxHeaderWords, 'a');
  EXPECT_EQ(mime::DecodeHeaderText(subject), bounded);

  const std::string message = "Subject: " + subject +
                              "\nMIME-Version: 1.0\nContent-Type: multipart/mixed; boundary=b\n\n"
                              "--b\nContent-Type: text/plain\n\nshown\n"
                              "--b\nContent-Type: message/rfc822\n\nSubject: " +
                              subject + "\n\ninner\n--b--\n";
  auto parsed = mime::ParseMessage(message);
  ASSERT_TRUE(parsed);
  EXPECT_EQ(g_mime_message_get_subject(parsed.get()), bounded);
  const auto read = ReadMimeMessage(message);
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->text, "shown");
  EXPECT_EQ(read->forwarded, "Subject: " + bounded + "\n\ninner\n");
}

}  // namespace
