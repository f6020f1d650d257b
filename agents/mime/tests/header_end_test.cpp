// The end of a message's header: at an empty line, or before a line of text
// that follows a header field.
#include "agents/mime/header_end.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "agents/mime/mail_bounds.h"

namespace {

constexpr size_t kNone = std::string_view::npos;

TEST(HeaderEnd, ALineOfTextAfterAFieldStartsTheText) {
  static const struct {
    const char* message;
    size_t text;
  } kCases[] = {
      {"A: 1\nB: 2\n\nbody\n", kNone},
      {"A: 1\nB: 2\n", kNone},
      {"A: 1\nwords without a colon\nB: 2\n\nbody\n", 5},
      {"A: 1\r\nwords\r\n\r\n", 6},
      {"A: 1\rwords\r\r", 5},  // lone CR line ends
      {"A: 1\n folded on\n\tand on\nwords\n", 24},
      {"Subject : spaced\nwords\n", 17},  // blanks before the colon
      {"A: 1\n\nwords\nB: 2\n", kNone},   // past the empty line: the text anyway
      {" Mon Jul 13 10:20:30 1998\nFrom ann\nA: 1\n\nbody\n", kNone},  // before the first field
      {"A: 1\nFrom ann@x Mon Jul 13\n", 5},
      {"A: 1\n:no name\n", 5},
      {"A: 1\nX\xE9: 8-bit name\nwords\n", 20},  // an 8-bit name is still a field
      {"", kNone},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.message);
    EXPECT_EQ(mime::TextLineInHeader(c.message), c.text);
  }
}

// Each field is cut before anything decodes it: the header's to its bytes
// and encoded words, a part's or a forwarded message's to its encoded words,
// all of them to the message's changes of charset; text is never cut.
TEST(HeaderEnd, LongHeaderFieldsAreCutToTheirBounds) {
  std::string words;  // kMaxHeaderWords encoded words
  for (size_t i = 0; i < mime::kMaxHeaderWords; ++i) words += "=?utf-8?q?a?=";
  const std::string past = words + "=?utf-8?q?b?=";
  const std::string wide(mime::kMaxHeaderBytes + 10, 'w');
  const std::string part = "--b\nContent-Type: text/plain; name=\"" + past + "\"\n";
  // Words in changing charsets, over fields and parts: each change counts.
  std::string changing;  // kMaxCharsetChanges changes, each field 10 words
  std::string changing_cut;
  for (size_t i = 0; i < mime::kMaxCharsetChanges / 10 + 1; ++i) {
    std::string field = "To: ";
    for (size_t w = 0; w < 10; ++w) field += "=?cs" + std::to_string(w % 2) + "?q?a?= ";
    const bool last = i == mime::kMaxCharsetChanges / 10;
    changing += (last ? "--b\n" : "") + field + "\n";
    changing_cut += (last ? "--b\nTo:" : field) + "\n";
  }
  std::string same;  // twice as many words in one charset: one change
  for (size_t i = 0; i < mime::kMaxCharsetChanges / 10 + 1; ++i) {
    same += "To:";
    for (size_t w = 0; w < 10; ++w) same += " =?CS?q?a?= =?cs?q?a?=";
    same += "\n";
  }
  static const std::string kNoCut = "<no cut>";
  const struct {
    const char* name;
    std::string message;
    std::string cut;
  } kCases[] = {
      {"words to the bound", "Subject: " + words + "\n\nbody\n", kNoCut},
      {"a word past it", "Subject: " + past + " tail\nTo: t\n\nbody\n",
       "Subject: " + words + "\nTo: t\n\nbody\n"},
      {"folded: no empty line is made", "Subject: " + words + "\r\n =?x?q?b?=\r\nTo: t\r\n\r\n",
       "Subject: " + words + "\r\nTo: t\r\n\r\n"},
      {"bytes", "Subject: " + wide + "\nTo: t\n\n",
       "Subject: " + wide.substr(0, mime::kMaxHeaderBytes - 9) + "\nTo: t\n\n"},
      {"a part's field", "A: 1\n\n" + part + "\nx\n",
       "A: 1\n\n--b\nContent-Type: text/plain; name=\"" + words + "\n\nx\n"},
      {"a wide field inside is no cost", "A: 1\n\nSubject: " + wide + "\n", kNoCut},
      {"text is not a field", "A: 1\n\nwords " + past + "\nB: " + past + "\n", kNoCut},
      // A delivery report's status fields, or a text of header lines,
      // follow an empty line as text: only a forwarded message's header
      // does.
      {"field-shaped text", "A: 1\n\nFinal-Recipient: " + past + "\n", kNoCut},
      {"a forwarded message's field",
       "Content-Type: message/rfc822\n\nSubject: " + past + "\n\nx\n",
       "Content-Type: message/rfc822\n\nSubject: " + words + "\n\nx\n"},
      {"charset changes past the message's bound", changing, changing_cut},
      {"one charset", same, kNoCut},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::optional<std::string> cut = mime::CutHeaders(c.message);
    EXPECT_TRUE(cut.value_or(kNoCut) == c.cut) << cut.value_or(kNoCut).substr(0, 80);
  }
}

// Of each header block, the fields past its bounds are dropped before
// anything parses them: neither header nor text. What follows the block
// stays.
TEST(HeaderEnd, HeaderBlocksAreCutToTheirFieldsAndBytes) {
  std::string many;  // kMaxHeaderFields fields
  for (size_t i = 0; i < mime::kMaxHeaderFields; ++i)
    many += "X-Filler: " + std::to_string(i) + "\n";
  std::string wide;  // fields of kMaxHeaderBlockBytes, each within kMaxHeaderBytes
  while (wide.size() < mime::kMaxHeaderBlockBytes) {
    wide += "X-Wide: " + std::string(mime::kMaxHeaderBytes / 2, 'w') + "\n";
  }
  const std::string fields_cut = "Subject: s\n" + many.substr(0, many.rfind("X-Filler"));
  const struct {
    const char* name;
    std::string message;
    std::string cut;
  } kCases[] = {
      {"fields, then the text", "Subject: s\n" + many + "X-Past: p\n\ntext\n",
       fields_cut + "\ntext\n"},
      {"fields, never ending", "Subject: s\n" + many + "X-Past: p\n", fields_cut},
      {"folded fields go whole", "Subject: s\n" + many + "X-Past: p\n folded\n\ntext\n",
       fields_cut + "\ntext\n"},
      {"bytes", "Subject: s\n" + wide + "X-Past: p\nX-Past: q\n\ntext\n",
       "Subject: s\n" + wide + "\ntext\n"},
      {"a part's header",
       "Content-Type: multipart/mixed; boundary=\"b\"\n\n--b\nSubject: s\n" + many +
           "X-Past: p\n\ntext\n--b--\n",
       "Content-Type: multipart/mixed; boundary=\"b\"\n\n--b\n" + fields_cut + "\ntext\n--b--\n"},
      {"a forwarded message's header",
       "Content-Type: message/rfc822\n\nSubject: s\n" + many + "X-Past: p\n\ntext\n",
       "Content-Type: message/rfc822\n\n" + fields_cut + "\ntext\n"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::optional<std::string> cut = mime::CutHeaders(c.message);
    ASSERT_TRUE(cut.has_value());
    EXPECT_TRUE(*cut == c.cut) << cut->substr(cut->size() - std::min<size_t>(cut->size(), 80));
  }
  // A real header, and a text of header lines, stay whole.
  EXPECT_FALSE(mime::CutHeaders(fields_cut + "\n" + many + many).has_value());
}

// The message is read to its header block past kMaxHeaderBlocks, and to
// the part or forwarded message whose field passes kMaxMessageHeaderFields
// or kMaxMessageHeaderBytes of all its header blocks (each within its own
// bounds): parts, and messages forwarded inside one another, are parsed to
// the bound; the parts dropped are counted.
TEST(HeaderEnd, AMessageIsReadToItsHeaderBlockBound) {
  std::string parts = "Content-Type: multipart/mixed; boundary=b\n\n";
  for (size_t i = 1; i < mime::kMaxHeaderBlocks; ++i) parts += "--b\n\np\n";
  std::string nested;
  for (size_t i = 1; i < mime::kMaxHeaderBlocks; ++i) nested += "Content-Type: message/rfc822\n\n";
  const size_t per_block = mime::kMaxHeaderFields - 1;  // each block within its own bound
  const size_t blocks = mime::kMaxMessageHeaderFields / per_block;
  const std::string fields = [&] {
    std::string out;
    for (size_t i = 0; i < per_block; ++i) out += "X:a\n";
    return out;
  }();
  const std::string top = "Content-Type: multipart/mixed; boundary=b\n\n";
  std::string within = top;  // one field short of the bound, all told
  for (size_t i = 0; i < blocks; ++i) within += "--b\n" + fields + "\np\n";
  const size_t left = mime::kMaxMessageHeaderFields - blocks * per_block - 1;
  within += "--b\n" + fields.substr(0, 4 * left) + "\np\n";
  // Folded fields of parts: each block under its byte bound, the message
  // past its own.
  const std::string folded =
      "X-Folded: a\n" + std::string(mime::kMaxHeaderBlockBytes / 2, ' ') + "\n";
  // Field bytes count without the field's last line end.
  const size_t wide_kept = (mime::kMaxMessageHeaderBytes - (top.size() - 2)) / (folded.size() - 1);
  std::string wide = top;
  for (size_t i = 0; i < wide_kept + 2; ++i) wide += "--b\n" + folded + "\np\n";
  // Forwarded messages inside one another, each header of kMaxHeaderFields.
  const std::string type = "Content-Type: message/rfc822\n";
  const size_t forwarded_kept = (mime::kMaxMessageHeaderFields - 1) / mime::kMaxHeaderFields;
  std::string forwarded = type + "\n";
  size_t forwarded_cut = 0;
  for (size_t i = 0; i <= forwarded_kept; ++i) {
    if (i == forwarded_kept) forwarded_cut = forwarded.size();
    forwarded += type + fields + "\n";
  }
  const struct {
    const char* name;
    std::string message;
    std::string cut;
    size_t parts_past;
  } kCases[] = {
      {"parts to the bound", parts + "--b--\n", "<no cut>", 0},
      {"parts past it", parts + "--b\n\np\n--b\n\n--b \n\n--b--\n--c\n", parts, 3},
      {"forwarded to the bound", nested + "S: s\n\nt\n", "<no cut>", 0},
      {"forwarded past it", nested + "Content-Type: message/rfc822\n\nS: s\n\nt\n",
       nested + "Content-Type: message/rfc822\n\n", 0},
      {"fields to the bound", within + "--b--\n", "<no cut>", 0},
      {"fields past it", within + "--b\nX:a\nX:b\n\np\n--b\n\np\n--b--\n", within, 2},
      {"bytes past it", wide + "--b--\n",
       wide.substr(0, top.size() + wide_kept * (folded.size() + 7)), 2},
      {"forwarded messages past it", forwarded + "t\n", forwarded.substr(0, forwarded_cut), 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    size_t parts_past = 99;
    const std::optional<std::string> cut = mime::CutHeaders(c.message, &parts_past);
    EXPECT_TRUE(cut.value_or("<no cut>") == c.cut);
    EXPECT_EQ(parts_past, c.parts_past);
  }
}

}  // namespace
