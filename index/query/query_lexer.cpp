// The query-language lexer: byte classes and the three modes.
#include "index/query/query_lexer.h"

#include <cctype>

#include "platform/cp1252.h"
#include "platform/text_case.h"

namespace lumora::idx {

namespace {

bool IsBlank(int c) { return c == 0x09 || c == 0x0A || c == 0x0D || c == 0x20; }

bool IsOperator(int c) {
  switch (c) {
    case '(':
    case ')':
    case ':':
    case '[':
    case '/':
    case ']':
    case '#':
    case '&':
    case '!':
    case '~':
    case '<':
    case '>':
    case '|':
      return true;
  }
  return false;
}

bool EqualsFolded(const std::string& w, const char* keyword) {
  size_t i = 0;
  for (; keyword[i] != 0; ++i) {
    if (i >= w.size()) return false;
    if (AsciiLower(w[i]) != keyword[i]) return false;
  }
  return i == w.size();
}

}  // namespace

// The lexer's table is Latin-1's, whatever table the words were cut with:
// the letters and digits of Windows-1252 but those at 0x80-0x9F (Š, Œ, š,
// œ, Ÿ), where Latin-1 has controls.
bool IsQueryWordChar(unsigned char c) {
  return (c < 0x80 || c >= 0xA0) &&
         (cp1252::ClassOf(c) & (cp1252::kLower | cp1252::kUpper | cp1252::kDigit)) != 0;
}

void QueryLexer::ReadWord(bool star_ends) {
  word_.clear();
  for (;;) {
    int c = Byte();
    bool take = IsQueryWordChar(static_cast<unsigned char>(c)) || (c == '*' && !star_ends);
    if (c == 0 || !take) break;
    if (word_.size() < kMaxQueryWord) word_.push_back(static_cast<char>(c));
    ++pos_;
  }
}

int QueryLexer::Next() {
  if (in_brackets_) return NextBracket();
  if (in_phrase_) return NextPhrase();
  return NextNormal();
}

int QueryLexer::NextNormal() {
  for (;;) {
    int c = Byte();
    if (IsBlank(c)) {
      ++pos_;
      continue;
    }
    if (c == 0) return Token(kTokEnd);
    if (c == '"') {
      ++pos_;
      in_phrase_ = true;
      return NextPhrase();
    }
    if (c == '{') {
      ++pos_;
      word_.clear();
      while (Byte() != 0 && Byte() != '}') {
        if (word_.size() < kMaxQueryWord) word_.push_back(text_[pos_]);
        ++pos_;
      }
      if (Byte() == '}') ++pos_;
      return Token(kTokWord);
    }
    if (c == '}') return -1;
    if (IsQueryWordChar(static_cast<unsigned char>(c)) || c == '*') {
      ReadWord(false);
      unsigned char first = static_cast<unsigned char>(word_[0]);
      if (std::string_view("AaOoNnWw").find(static_cast<char>(first)) != std::string_view::npos) {
        if (EqualsFolded(word_, "and")) return Token(kTokAnd);
        if (EqualsFolded(word_, "or")) return Token(kTokOr);
        if (EqualsFolded(word_, "not")) return Token(kTokNot);
        if (EqualsFolded(word_, "near")) return Token(kTokNear);
        if (EqualsFolded(word_, "within")) return Token(kTokWithin);
      }
      return Token(kTokWord);
    }
    if (IsOperator(c) && c != '/' && c != ']') {
      ++pos_;
      switch (c) {
        case '(':
          return Token(kTokOpen);
        case ')':
          return Token(kTokClose);
        case ':':
          return Token(kTokColon);
        case '[':
          in_brackets_ = true;
          return Token(kTokBracket);
        case '#':
          return Token(kTokHash);
        case '&':
          return Token(kTokAnd);
        case '!':
          return Token(kTokNot);
        case '~':
          return Token(kTokNear);
        case '<':
          return Token(kTokLess);
        case '>':
          return Token(kTokGreater);
        default:  // the vertical bar
          return Token(kTokOr);
      }
    }
    // "/" and "]" outside brackets, hyphen, apostrophe, other separators:
    // one SEP for a run.
    ++pos_;
    if (!sep_given_) {
      sep_given_ = true;
      return kTokSep;
    }
  }
}

int QueryLexer::NextPhrase() {
  for (;;) {
    int c = Byte();
    if (c == 0) return Token(kTokEnd);
    if (IsBlank(c)) {
      ++pos_;
      continue;
    }
    if (c == '"') {
      ++pos_;
      in_phrase_ = false;
      return NextNormal();
    }
    if (IsQueryWordChar(static_cast<unsigned char>(c)) || c == '*') {
      ReadWord(false);
      return Token(kTokWord);
    }
    ++pos_;
    if (!sep_given_) {
      sep_given_ = true;
      return kTokSep;
    }
  }
}

int QueryLexer::NextBracket() {
  for (;;) {
    int c = Byte();
    if (c == 0) return Token(kTokEnd);
    if (IsQueryWordChar(static_cast<unsigned char>(c))) {
      ReadWord(true);
      return Token(kTokWord);
    }
    ++pos_;
    if (c == '/') return Token(kTokSlash);
    if (c == '-') return Token(kTokDash);
    if (c == ']') {
      in_brackets_ = false;
      return Token(kTokBracketEnd);
    }
  }
}

}  // namespace lumora::idx
