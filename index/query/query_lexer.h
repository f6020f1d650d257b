// The lexer of the query language. It has its own fixed table of byte
// classes (Latin-1), independent of the indexing character tables, and
// three modes: normal, phrase (after a double quote) and brackets (after
// "["). Token numbers are the parser's and must not change.
#pragma once

#include <string>
#include <string_view>

namespace lumora::idx {

enum QToken : int {
  kTokEnd = 0,
  kTokError = 256,
  kTokWord = 257,
  kTokSep = 258,
  kTokOpen = 259,
  kTokClose = 260,
  kTokColon = 261,
  kTokBracket = 262,
  kTokSlash = 263,
  kTokDash = 264,
  kTokBracketEnd = 265,
  kTokHash = 266,
  kTokOr = 267,
  kTokAnd = 268,
  kTokNot = 269,
  kTokNear = 270,
  kTokLess = 271,
  kTokGreater = 272,
  kTokWithin = 273,
};

// Words keep at most this many bytes; the rest of a longer word is skipped.
constexpr size_t kMaxQueryWord = 199;

class QueryLexer {
 public:
  explicit QueryLexer(std::string_view text) : text_(text) {}

  // The next token; for kTokWord its text is in word(). A "}" without "{"
  // gives a negative token, which ends the input.
  int Next();
  const std::string& word() const { return word_; }

 private:
  int Byte() const { return pos_ < text_.size() ? static_cast<unsigned char>(text_[pos_]) : 0; }
  void ReadWord(bool star_ends);
  int Token(int t) {
    sep_given_ = false;
    return t;
  }
  int NextNormal();
  int NextPhrase();
  int NextBracket();

  std::string_view text_;
  size_t pos_ = 0;
  bool in_phrase_ = false;
  bool in_brackets_ = false;
  bool sep_given_ = false;
  std::string word_;
};

// The lexer's class of a byte.
bool IsQueryWordChar(unsigned char c);

}  // namespace lumora::idx
