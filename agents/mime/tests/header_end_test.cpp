// The end of a message's header: at an empty line, or before a line of text
// that follows a header field.
#include "agents/mime/header_end.h"

#include <gtest/gtest.h>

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

}  // namespace
