// Query words for the hit highlighter; see highlight_terms.h.
#include "dispatcher/highlight_terms.h"

#include <cstring>
#include <set>

#include "applib/char_tables.h"

namespace {

bool Word(char c) { return lumora::IsWordChar(c); }
bool WordOrStar(char c) { return c == '*' || Word(c); }
bool Operator(char c) { return c != '\0' && std::strchr("!&|~()", c) != nullptr; }

// Reads the terms of one text from left to right.
class TermScanner {
 public:
  TermScanner(const std::string& text, bool boolean, const AFieldLookup& fields)
      : s_(text), n_(text.size()), boolean_(boolean), fields_(fields) {}

  std::string Terms() {
    std::string out;
    for (;;) {
      while (pos_ < n_ && Separator(pos_)) ++pos_;
      if (pos_ >= n_) break;
      size_t start = pos_;
      std::string term = ReadTerm();
      if (!term.empty()) {
        if (!out.empty()) out += ' ';
        out += term;
      }
      if (pos_ == start) ++pos_;  // a term always moves the scan on
    }
    return out;
  }

 private:
  // An operator character that joins the word characters on its sides.
  bool Joining(size_t i) const {
    return boolean_ && Operator(s_[i]) && i > 0 && Word(s_[i - 1]) && i + 1 < n_ && Word(s_[i + 1]);
  }
  bool Separator(size_t i) const {
    return lumora::IsSpaceChar(s_[i]) || (boolean_ && Operator(s_[i]) && !Joining(i));
  }
  void SkipSpace() {
    while (pos_ < n_ && lumora::IsSpaceChar(s_[pos_])) ++pos_;
  }

  // REQUIRES: WordOrStar(s_[pos_]).
  std::string ReadWord() {
    std::string word;
    while (pos_ < n_) {
      if (WordOrStar(s_[pos_]))
        word += s_[pos_++];
      else if (Joining(pos_))
        ++pos_;
      else
        break;
    }
    return word;
  }

  // A known field name and its ":" at the scan position: steps over them
  // and gives the field's code; 0 (nothing read) otherwise.
  int32_t ReadQualifier() {
    size_t end = pos_;
    while (end < n_ && WordOrStar(s_[end])) ++end;
    if (end == pos_ || end >= n_ || s_[end] != ':') return 0;
    int32_t code = fields_.FieldCode(std::string_view(s_).substr(pos_, end - pos_));
    if (code != 0) pos_ = end + 1;
    return code;
  }

  std::vector<std::string> ReadPhrase() {
    std::vector<std::string> words;
    while (pos_ < n_) {
      char c = s_[pos_];
      if (c == '"') {
        ++pos_;
        break;
      }
      if (WordOrStar(c))
        words.push_back(ReadWord());
      else
        ++pos_;
    }
    return words;
  }

  // One word, or a compound: the word is followed, before the next
  // separator, by other characters and then more words.
  std::vector<std::string> ReadWords() {
    while (pos_ < n_ && !WordOrStar(s_[pos_]) && !(boolean_ && Separator(pos_))) ++pos_;
    std::vector<std::string> words;
    if (pos_ >= n_ || !WordOrStar(s_[pos_])) return words;
    words.push_back(ReadWord());
    while (pos_ < n_ && !Separator(pos_)) {
      if (WordOrStar(s_[pos_]))
        words.push_back(ReadWord());
      else
        ++pos_;
    }
    return words;
  }

  std::string ReadTerm() {
    bool negative = false;
    if (!boolean_ && (s_[pos_] == '+' || s_[pos_] == '-')) {
      negative = s_[pos_] == '-';
      ++pos_;
      SkipSpace();
    }
    bool phrase = pos_ < n_ && s_[pos_] == '"';
    if (!phrase && pos_ < n_) {
      int32_t code = ReadQualifier();
      if (code < 0 && !boolean_) negative = true;
      if (code != 0) {
        SkipSpace();
        phrase = pos_ < n_ && s_[pos_] == '"';
      }
    }
    std::vector<std::string> words;
    if (phrase) {
      ++pos_;
      words = ReadPhrase();
    } else {
      words = ReadWords();
    }
    if (negative || words.empty()) return std::string();
    if (words.size() == 1 && !phrase) return words[0];
    std::string joined = "\"";
    for (size_t i = 0; i < words.size(); ++i) {
      if (i) joined += ' ';
      joined += words[i];
    }
    return joined + "\"";
  }

  const std::string& s_;
  const size_t n_;
  const bool boolean_;
  const AFieldLookup& fields_;
  size_t pos_ = 0;
};

void AddEntries(const std::string& terms, std::set<std::string>& set) {
  size_t pos = 0, n = terms.size();
  while (pos < n) {
    if (terms[pos] == ' ') {
      ++pos;
      continue;
    }
    size_t start, end;
    if (terms[pos] == '"') {
      start = pos + 1;
      end = terms.find('"', start);
      if (end == std::string::npos) end = n;
      pos = end + 1;
    } else {
      start = pos;
      end = terms.find(' ', start);
      if (end == std::string::npos) end = n;
      pos = end;
    }
    if (end > start) set.insert(terms.substr(start, end - start));
  }
}

}  // namespace

std::string SimpleQueryTerms(const std::string& text, const AFieldLookup& fields) {
  return TermScanner(text, false, fields).Terms();
}

std::string BooleanQueryTerms(const std::string& text, const AFieldLookup& fields) {
  return TermScanner(text, true, fields).Terms();
}

std::vector<std::string> HighlightTerms(const std::string& simple, const std::string& boolean,
                                        const AFieldLookup& fields) {
  std::set<std::string> set;
  AddEntries(SimpleQueryTerms(simple, fields), set);
  AddEntries(BooleanQueryTerms(boolean, fields), set);
  return std::vector<std::string>(set.begin(), set.end());
}
