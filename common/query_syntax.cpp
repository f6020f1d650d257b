// The term scanner of both syntaxes. A term is read in two passes: a
// look-ahead that decides its kind (plain, field term, phrase) without
// consuming, then the writing pass that copies its runs of word characters
// (and "*", and in expressions the operators) to the results that take it.
#include "common/query_syntax.h"

#include <cassert>
#include <cstdio>

#include "common/query_date.h"
#include "platform/text_case.h"

namespace lumora {

using namespace query_chars;

namespace {

enum class Mark { kNone, kAnd, kNot };

}  // namespace

class TermScanner {
 public:
  TermScanner(const QuerySyntax& syntax, std::string_view text, bool expression)
      : syntax_(syntax), t_(text), expression_(expression) {}

  bool AtEnd(size_t p) const { return p >= t_.size(); }
  // REQUIRES: !AtEnd(p). The text need not be followed by a terminator.
  char At(size_t p) const {
    assert(!AtEnd(p));
    return t_[p];
  }
  bool Space(size_t p) const { return !AtEnd(p) && (syntax_.ClassOfByte(t_[p]) & kSpace) != 0; }
  bool Word(size_t p) const { return !AtEnd(p) && (syntax_.ClassOfByte(t_[p]) & kWord) != 0; }
  bool Operator(size_t p) const {
    if (!expression_ || AtEnd(p)) return false;
    const char c = t_[p];
    return c == query_chars::kAndOp || c == query_chars::kOrOp || c == query_chars::kNear ||
           c == query_chars::kOpen || c == query_chars::kClose || c == query_chars::kNot;
  }
  // A byte that belongs to a run: word character or "*".
  bool RunChar(size_t p) const { return Word(p) || (!AtEnd(p) && t_[p] == query_chars::kWildcard); }
  // A byte that starts or continues a term's body.
  bool BodyChar(size_t p) const { return RunChar(p) || Operator(p); }
  bool Quote(size_t p) const { return !AtEnd(p) && t_[p] == query_chars::kQuote; }

  size_t SkipSpace(size_t p) const {
    while (Space(p)) ++p;
    return p;
  }
  size_t SkipRun(size_t p) const {
    while (RunChar(p)) ++p;
    return p;
  }
  // Skips to the end, a body byte, or (quoted) a quote.
  size_t SkipToBody(size_t p, bool quoted) const {
    while (!AtEnd(p) && !BodyChar(p) && !(quoted && Quote(p))) ++p;
    return p;
  }

 private:
  static constexpr int kWord = 0x01 | 0x02 | 0x04;
  static constexpr int kSpace = 0x08;

  const QuerySyntax& syntax_;
  std::string_view t_;
  bool expression_;
};

namespace {

// Where a term's bytes go.
struct Targets {
  std::string* expression = nullptr;
  std::string* ranking = nullptr;

  void Append(std::string_view s) const {
    if (expression) expression->append(s);
    if (ranking) ranking->append(s);
  }
  void Append(char c) const { Append(std::string_view(&c, 1)); }
};

// One pass over the text in either syntax. In the simple syntax terms go to
// the expression, the ranking words or both by their mark; in the advanced
// syntax every term goes to the expression.
}  // namespace

DWORD QuerySyntax::ParseTerms(std::string_view t, std::string& expression, std::string* ranking,
                              const AFieldLookup& fields, bool advanced,
                              std::vector<QueryStemSpan>* stems) const {
  const TermScanner s(*this, t, advanced);
  size_t p = 0;
  for (;;) {
    // The mark: "+" requires the term, "-" excludes it.
    Mark mark = Mark::kNone;
    bool to_ranking = !advanced;
    bool quoted = false;
    p = s.SkipSpace(p);
    if (!advanced && !s.AtEnd(p) &&
        (s.At(p) == query_chars::kPlus || s.At(p) == query_chars::kMinus)) {
      if (s.At(p) == query_chars::kPlus) {
        mark = Mark::kAnd;
      } else {
        mark = Mark::kNot;
        to_ranking = false;
      }
      p = s.SkipSpace(p + 1);
    }
    // The start of the body; a term without one ends the text.
    if (s.Quote(p)) {
      quoted = true;
      ++p;
    }
    p = s.SkipToBody(p, quoted);
    if (s.AtEnd(p)) return kQueryOk;
    if (!s.BodyChar(p)) continue;  // an empty phrase: this quote opens the next term

    // Look ahead for the kind of term: a field term, a phrase (quoted, or a
    // compound such as "e-mail"), or a plain one.
    bool field = false;
    bool phrase = quoted;
    size_t run_end = p;
    if (!quoted) {
      run_end = s.SkipRun(p);
      if (run_end > p && !s.AtEnd(run_end) && s.At(run_end) == query_chars::kFieldSeparator) {
        const int32_t code = fields.FieldCode(t.substr(p, run_end - p));
        if (code != 0) {
          size_t v = s.SkipSpace(run_end + 1);
          bool value_quoted = false;
          if (s.Quote(v)) {
            value_quoted = true;
            ++v;
          }
          v = s.SkipToBody(v, value_quoted);
          if (s.RunChar(v) || s.Operator(v)) {
            field = true;
            quoted = value_quoted;
            phrase = value_quoted;
            run_end = s.SkipRun(v);
            if (code < 0 && mark != Mark::kNot && !advanced) {
              mark = Mark::kAnd;
              to_ranking = false;
            }
          }
        }
      }
      if (!quoted && !s.AtEnd(run_end) && !s.Space(run_end)) {
        size_t q = run_end;
        while (!s.AtEnd(q) && !s.Space(q) && !s.RunChar(q) && !s.Operator(q)) ++q;
        if (s.RunChar(q)) phrase = true;
      }
    }

    // Separators in the results that take the term.
    Targets out;
    if (advanced) {
      out.expression = &expression;
      if (!expression.empty()) expression += query_chars::kBlank;
    } else {
      if (mark != Mark::kNone) {
        out.expression = &expression;
        if (!expression.empty()) expression += query_chars::kAnd;
        if (mark == Mark::kNot) expression += query_chars::kNot;
      }
      if (to_ranking) {
        out.ranking = ranking;
        if (!ranking->empty()) *ranking += query_chars::kBlank;
      }
    }
    // The result that records stem positions.
    std::string* stem_target = advanced ? &expression : out.ranking;

    // The field name and its separator.
    if (field) {
      const size_t name_start = p;
      while (s.Word(p)) ++p;
      out.Append(t.substr(name_start, p - name_start));
      if (s.AtEnd(p) || s.At(p) != query_chars::kFieldSeparator) return kQueryFieldSeparator;
      out.Append(query_chars::kFieldSeparator);
      p = s.SkipSpace(p + 1);
      if (s.Quote(p) != quoted) return kQueryPhraseNotClosed;
      if (quoted) ++p;
      p = s.SkipToBody(p, quoted);
    }
    // The body: runs are copied, other bytes inside the term become one blank
    // between runs.
    if (phrase) out.Append(query_chars::kQuote);
    bool pending_blank = false;
    bool first_run = true;
    auto inside = [&](size_t i) { return !s.AtEnd(i) && (quoted ? !s.Quote(i) : !s.Space(i)); };
    while (inside(p)) {
      if (!s.BodyChar(p)) {
        ++p;
        pending_blank = true;
        continue;
      }
      if (pending_blank) {
        out.Append(query_chars::kBlank);
        pending_blank = false;
      }
      // A maximal body run; in expressions operators are copied within it.
      while (s.BodyChar(p)) {
        if (!s.RunChar(p)) {
          out.Append(s.At(p));
          ++p;
          continue;
        }
        const size_t start = p;
        const size_t end = s.SkipRun(p);
        const size_t written_at = stem_target ? stem_target->size() : 0;
        out.Append(t.substr(start, end - start));
        p = end;
        if (stems && stem_target && !s.AtEnd(end) && s.At(end) == '$') {
          bool marked;
          if (advanced) {
            marked = !phrase && (s.AtEnd(end + 1) || s.Space(end + 1) || s.Operator(end + 1) ||
                                 s.Quote(end + 1));
          } else {
            marked = !quoted && first_run && (s.AtEnd(end + 1) || s.Space(end + 1));
          }
          if (marked) stems->push_back({written_at, end - start});
        }
        first_run = false;
      }
    }
    if (phrase) out.Append(query_chars::kQuote);
    if (quoted && s.Quote(p)) ++p;
  }
}

DWORD QuerySyntax::Parse(std::string_view text, std::string& expression, std::string& ranking,
                         const AFieldLookup& fields, std::vector<QueryStemSpan>* stems) const {
  expression.clear();
  ranking.clear();
  return ParseTerms(text, expression, &ranking, fields, false, stems);
}

DWORD QuerySyntax::ParseExpression(std::string_view text, std::string& expression,
                                   const AFieldLookup& fields,
                                   std::vector<QueryStemSpan>* stems) const {
  expression.clear();
  return ParseTerms(text, expression, nullptr, fields, true, stems);
}

DWORD QuerySyntax::CheckDate(std::string& date) const {
  if (date.empty()) return kQueryOk;
  QueryDate d;
  if (!ReadQueryDate(date, UserDateOrder(), &d)) return rules_.bad_date;
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%02d/%02d/%04d", d.day, d.month, d.year);
  date = buffer;
  return kQueryOk;
}

void QuerySyntax::AddDateToQuery(std::string& expression, const std::string& start_date,
                                 const std::string& end_date) const {
  if (start_date.empty() && end_date.empty()) return;
  std::string range;
  range += kRangeOpen;
  range += start_date;
  range += '-';
  range += end_date;
  range += kRangeClose;
  if (expression.empty()) {
    expression = range;
  } else {
    expression = std::string(1, kOpen) + expression + kClose + kAnd + range;
  }
}

DWORD QuerySyntax::SearchOnlyOneSource(std::string& expression, const std::string& ranking,
                                       DWORD agent_id) const {
  if (agent_id >= kAnyAgent) return kQueryOk;
  char restriction[32];
  std::snprintf(restriction, sizeof restriction, "tiva:xx%x", static_cast<unsigned>(agent_id));
  if (rules_.require_all_ranking_words && expression.empty() && !ranking.empty()) {
    // The joined words are in parentheses already: "(a & b) & tiva:xx5".
    std::string joined = ranking;
    AddAnd(joined, true);
    expression = joined + kAnd + restriction;
    return kQueryOk;
  }
  if (expression.empty()) expression = AnyOfWords(ranking);
  if (expression.empty()) {
    expression = restriction;
  } else {
    expression = std::string(1, kOpen) + expression + kClose + kAnd + restriction;
  }
  return kQueryOk;
}

namespace {

// The engine's grammar reads these words, in any case, as operators.
bool IsOperatorWord(std::string_view word) {
  static constexpr std::string_view kWords[] = {"and", "or", "not", "near", "within"};
  for (std::string_view w : kWords) {
    if (AsciiEqualNoCase(w, word)) return true;
  }
  return false;
}

// One term of the ranking words (a word, a phrase or a field term) as an
// operand of the engine's grammar; empty when it cannot match through the
// ranking: the grammar refuses a wildcard after fewer than three bytes, and
// the ranking looks such a word up as it stands, "*" included.
std::string RankingOperand(std::string_view item) {
  std::string out;
  bool in_phrase = false;
  size_t p = 0;
  while (p < item.size()) {
    const char c = item[p];
    if (c == kQuote || c == kBlank || c == kFieldSeparator) {
      if (c == kQuote) in_phrase = !in_phrase;
      out += c;
      ++p;
      continue;
    }
    size_t end = p;
    while (end < item.size() && item[end] != kQuote && item[end] != kBlank &&
           item[end] != kFieldSeparator) {
      ++end;
    }
    const std::string_view word = item.substr(p, end - p);
    const size_t star = word.find(kWildcard);
    if (star != std::string_view::npos && star < 3) return {};
    const bool field_name = end < item.size() && item[end] == kFieldSeparator;
    if (!in_phrase && !field_name && IsOperatorWord(word)) {
      out += kQuote;
      out += word;
      out += kQuote;
    } else {
      out += word;
    }
    p = end;
  }
  return out;
}

}  // namespace

std::string QuerySyntax::AnyOfWords(std::string_view ranking) {
  // Terms are blank-separated; a phrase, alone or as a field's value, is
  // part of its term.
  std::string any;
  bool had_terms = false;
  size_t p = 0;
  while (p < ranking.size()) {
    if (ranking[p] == kBlank) {
      ++p;
      continue;
    }
    const size_t start = p;
    bool in_phrase = false;
    while (p < ranking.size() && (in_phrase || ranking[p] != kBlank)) {
      if (ranking[p] == kQuote) in_phrase = !in_phrase;
      ++p;
    }
    had_terms = true;
    const std::string operand = RankingOperand(ranking.substr(start, p - start));
    if (operand.empty()) continue;
    if (!any.empty()) any += kOr;
    any += operand;
  }
  if (had_terms && any.empty()) return "{}";
  return any;
}

void QuerySyntax::AddAnd(std::string& list, bool parenthesise) const {
  std::vector<std::string_view> items;
  const std::string_view s = list;
  size_t p = 0;
  while (p < s.size()) {
    if (s[p] == kBlank) {
      ++p;
      continue;
    }
    const size_t start = p;
    if (s[p] == kQuote) {
      const size_t close = s.find(kQuote, p + 1);
      p = close == std::string_view::npos ? s.size() : close + 1;
    } else {
      while (p < s.size() && s[p] != kBlank && s[p] != kQuote) ++p;
    }
    items.push_back(s.substr(start, p - start));
  }
  if (items.empty()) return;
  std::string joined;
  if (parenthesise) joined += kOpen;
  for (size_t i = 0; i < items.size(); ++i) {
    if (i > 0) joined += kAnd;
    joined += items[i];
  }
  if (parenthesise) joined += kClose;
  list = joined;
}

}  // namespace lumora
