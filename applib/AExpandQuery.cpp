// Phrase expansion and stemming over the parser's two result texts. A term
// "stands as a whole item" of a text when it is bounded by the text's ends or
// by blank ( ) & | ! or a quote, and is not inside a phrase (or fills one
// exactly).
#include "applib/AExpandQuery.h"

#include <cstring>

#include "common/reg_helpers.h"

namespace {

constexpr std::string_view kItemDelimiters = " ()&|\"!";

bool IsDelimiter(char c) { return kItemDelimiters.find(c) != std::string_view::npos; }

// The blank-separated items of a text; a quoted phrase is one item.
std::vector<std::string> SplitItems(std::string_view s) {
  std::vector<std::string> items;
  size_t p = 0;
  while (p < s.size()) {
    if (s[p] == ' ') {
      ++p;
      continue;
    }
    const size_t start = p;
    if (s[p] == '"') {
      const size_t close = s.find('"', p + 1);
      p = close == std::string_view::npos ? s.size() : close + 1;
    } else {
      while (p < s.size() && s[p] != ' ' && s[p] != '"') ++p;
    }
    items.emplace_back(s.substr(start, p - start));
  }
  return items;
}

std::string Join(const std::vector<std::string>& items, size_t first, size_t last) {
  std::string out;
  for (size_t i = first; i < last; ++i) {
    if (i > first) out += ' ';
    out += items[i];
  }
  return out;
}

}  // namespace

AExpandQuery::AExpandQuery() : AExpandQuery(lumora::DefaultQueryEnhancerKit()) {}

AExpandQuery::AExpandQuery(std::shared_ptr<lumora::QueryEnhancerKit> kit) : kit_(std::move(kit)) {
  // A failure leaves the object parsing without linguistic help.
  Initialize();
}

DWORD AExpandQuery::Initialize() {
  if (!kit_) return kQueryFailed;
  CString app_path;
  GetRegValue(kProductRoot, "AppPath", app_path);
  std::string grammar = app_path.str();
  if (!grammar.empty() && grammar.back() != '/') grammar += '/';
  grammar += "gram.qe";
  enhancer_ = kit_->Acquire(grammar);
  return enhancer_ ? kQueryOk : kQueryFailed;
}

DWORD AExpandQuery::ExpandSimple(const CString& query, CString& expression, CString& ranking,
                                 const AFieldLookup& fields) const {
  const DWORD status = ParseSimple(query, expression, ranking, fields);
  if (status != kQueryOk) return status;
  const std::string text = ranking.str();
  return Expand(text, expression.str(), ranking.str(), fields);
}

DWORD AExpandQuery::ExpandComplex(const CString& expression_text, const CString& ranking_text,
                                  CString& expression, CString& ranking, CString& start_date,
                                  CString& end_date, const AFieldLookup& fields) const {
  std::vector<StemSpan> words;
  DWORD status = Parse(ranking_text.str(), expression.str(), ranking.str(), fields, &words);
  if (status != kQueryOk) return status;
  Stem(ranking.str(), words, false);
  words.clear();
  if (CheckDate(start_date.str()) != kQueryOk) return kQueryBadStartDate;
  if (CheckDate(end_date.str()) != kQueryOk) return kQueryBadEndDate;
  status = ParseExpression(expression_text.str(), expression.str(), fields, &words);
  if (status != kQueryOk) return status;
  Stem(expression.str(), words, true);
  AddDateToQuery(expression.str(), start_date.str(), end_date.str());
  return kQueryOk;
}

DWORD AExpandQuery::ExpandPhrase(int category, const std::string& phrase, std::string& out) const {
  out = enhancer_ ? enhancer_->ExpandPhrase(phrase, category) : std::string();
  return kQueryOk;
}

DWORD AExpandQuery::Expand(const std::string& text, std::string& expression, std::string& ranking,
                           const AFieldLookup& fields) const {
  APhraseMap phrases;
  ExtractPhrases(text, phrases);
  for (const auto& [phrase, categories] : phrases) {
    const int category = FindMostSpecific(categories);
    switch (category) {
      case 1:
      case 5:
      case 8:
      case 9:
        ExpandAN(category, phrase, expression, ranking, fields);
        break;
      case 2:
      case 6:
        ExpandNN(category, phrase, expression, ranking, fields);
        break;
      case 3:
        ExpandPN(phrase, expression, ranking, fields);
        break;
      case 7:
        ExpandNandNN(phrase, expression, ranking, fields);
        break;
      default:
        break;
    }
  }
  return kQueryOk;
}

void AExpandQuery::ExtractPhrases(const std::string& text, APhraseMap& phrases) const {
  if (!enhancer_) return;
  std::vector<lumora::EnhancerPhrase> found = enhancer_->ExtractPhrases(text);
  if (found.size() > lumora::QueryEnhancer::kMaxPhrases)
    found.resize(lumora::QueryEnhancer::kMaxPhrases);
  for (const lumora::EnhancerPhrase& p : found) phrases.Insert(p.text, p.category);
}

int AExpandQuery::FindMostSpecific(const APhraseMap::Categories& categories) {
  static constexpr int kPreference[] = {3, 2, 6, 7, 8, 9, 1, 5, 4};
  for (int c : kPreference)
    if (categories.count(c)) return c;
  return 0;
}

bool AExpandQuery::HasWildcard(const std::string& phrase, const std::string& ranking) {
  return phrase.find(kWildcard) != std::string::npos || IsWildcardTerm(phrase, ranking);
}

AExpandQuery::ParsedPhrase AExpandQuery::ParsePhrase(const std::string& phrase,
                                                     const AFieldLookup& fields) const {
  ParsedPhrase parsed;
  Parse(phrase, parsed.expression, parsed.words, fields);
  std::string& w = parsed.words;
  if (w.size() >= 2 && w.front() == kQuote && w.back() == kQuote &&
      w.find(kQuote, 1) == w.size() - 1) {
    w = w.substr(1, w.size() - 2);
  }
  parsed.items = SplitItems(w);
  return parsed;
}

void AExpandQuery::ExpandAN(int category, const std::string& phrase, std::string& expression,
                            std::string& ranking, const AFieldLookup& fields) const {
  if (HasWildcard(phrase, ranking)) return;
  const ParsedPhrase p = ParsePhrase(phrase, fields);
  if (!p.expression.empty() && p.expression[0] == kNot) {
    const std::string negated = p.expression.substr(1);
    if (phrase.size() >= negated.size() &&
        phrase.compare(phrase.size() - negated.size(), negated.size(), negated) == 0)
      return;
  }
  if (p.items.empty()) return;
  const std::string& head = p.items.back();
  for (size_t i = 0; i + 1 < p.items.size(); ++i) AddTermToExpression(p.items[i], ranking, " ");
  AddTermToExpression(head, ranking, " ");
  std::string x;
  ExpandPhrase(category, p.words, x);
  const long last_blank = FindLast(" ", x);
  const std::string alternative = x.substr(static_cast<size_t>(last_blank + 1));
  if (alternative.empty()) {
    AddTermToExpression(head, expression, kAnd);
    return;
  }
  InsertTermInBooleanExpression(head, alternative, expression);
  AddTermToExpression(alternative, ranking, " ");
}

void AExpandQuery::ExpandNN(int category, const std::string& phrase, std::string& expression,
                            std::string& ranking, const AFieldLookup& fields) const {
  if (HasWildcard(phrase, ranking)) return;
  const ParsedPhrase p = ParsePhrase(phrase, fields);
  if (!p.expression.empty() && p.expression[0] == kNot) return;
  if (p.items.size() < 2) return;
  const std::string& first = p.items[0];
  const std::string rest = Join(p.items, 1, p.items.size());
  AddTermToExpression(first, ranking, " ");
  AddTermToExpression(rest, ranking, " ");
  std::string x;
  ExpandPhrase(category, p.words, x);
  const size_t first_blank = x.find(' ');
  const std::string alternative = first_blank == std::string::npos ? x : x.substr(first_blank + 1);
  if (alternative.empty()) {
    AddTermToExpression(rest, expression, kAnd);
    AddTermToExpression(first, expression, kAnd);
    return;
  }
  InsertTermInBooleanExpression(rest, alternative, expression);
  AddTermToExpression(alternative, ranking, " ");
  AddTermToExpression(first, expression, kAnd);
}

void AExpandQuery::ExpandPN(const std::string& phrase, std::string& expression,
                            std::string& ranking, const AFieldLookup& fields) const {
  if (HasWildcard(phrase, ranking)) return;
  const ParsedPhrase p = ParsePhrase(phrase, fields);
  if (p.items.empty()) return;
  if (p.words.find(' ') != std::string::npos && p.words.find(kQuote) == std::string::npos) {
    AddTermToExpression(std::string(1, kQuote) + p.words + kQuote, ranking, " ");
  } else {
    AddTermToExpression(p.words, ranking, " ");
  }
  for (const std::string& item : p.items) AddTermToExpression(item, expression, kAnd);
}

void AExpandQuery::ExpandNandNN(const std::string& phrase, std::string& expression,
                                std::string& ranking, const AFieldLookup& fields) const {
  if (HasWildcard(phrase, ranking)) return;
  const ParsedPhrase p = ParsePhrase(phrase, fields);
  // A noun, the conjunction and at least two more words; a shorter phrase
  // would build a group with an empty member.
  if (p.items.size() < 4) return;
  std::string group =
      "(" + p.items[0] + kAnd + p.items[2] + kAnd + Join(p.items, 3, p.items.size()) + ")";
  if (!expression.empty()) expression += kAnd;
  expression += group;
}

long AExpandQuery::FindSubExpression(std::string_view term, std::string_view expression) {
  if (term.empty()) return -1;
  size_t quotes_before = 0;
  size_t counted_to = 0;
  for (size_t pos = expression.find(term); pos != std::string_view::npos;
       pos = expression.find(term, pos + 1)) {
    for (; counted_to < pos; ++counted_to)
      if (expression[counted_to] == kQuote) ++quotes_before;
    const size_t end = pos + term.size();
    const bool bounded_before = pos == 0 || IsDelimiter(expression[pos - 1]);
    const bool bounded_after = end == expression.size() || IsDelimiter(expression[end]);
    if (!bounded_before || !bounded_after) continue;
    if (quotes_before % 2 == 0) return static_cast<long>(pos);
    // Inside a phrase only when it does not fill the phrase exactly.
    if (QuotedTerm(expression, pos, term.size())) return static_cast<long>(pos);
  }
  return -1;
}

void AExpandQuery::AddTermToExpression(std::string_view term, std::string& expression,
                                       std::string_view joiner) {
  if (term.empty() || FindSubExpression(term, expression) >= 0) return;
  if (!expression.empty()) expression += joiner;
  expression += term;
}

void AExpandQuery::InsertTermInBooleanExpression(std::string_view term,
                                                 std::string_view alternative,
                                                 std::string& expression) {
  const auto group = [](std::string_view a, std::string_view b) {
    std::string g = "(";
    g += a;
    g += kOr;
    g += b;
    g += ")";
    return g;
  };
  // The group may hold either member as a phrase that it filled.
  const auto quoted = [](std::string_view s) {
    std::string q(1, '"');
    q += s;
    q += '"';
    return q;
  };
  for (const std::string& g :
       {group(term, alternative), group(alternative, term), group(quoted(term), alternative),
        group(quoted(alternative), term)}) {
    if (FindSubExpression(g, expression) >= 0) return;
  }
  for (int pass = 0; pass < 2; ++pass) {
    const std::string_view found = pass == 0 ? term : alternative;
    const std::string_view other = pass == 0 ? alternative : term;
    const long at = FindSubExpression(found, expression);
    if (at < 0) continue;
    size_t start = static_cast<size_t>(at);
    size_t length = found.size();
    if (QuotedTerm(expression, start, length)) {
      --start;
      length += 2;
    }
    const std::string occurrence = expression.substr(start, length);
    expression.replace(start, length, group(occurrence, other));
    return;
  }
  if (!expression.empty()) expression += kAnd;
  expression += group(term, alternative);
}

bool AExpandQuery::IsWildcardTerm(std::string_view term, std::string_view ranking) {
  if (term.empty()) return false;
  for (size_t pos = ranking.find(term); pos != std::string_view::npos;
       pos = ranking.find(term, pos + 1)) {
    const size_t end = pos + term.size();
    if ((pos > 0 && ranking[pos - 1] == kWildcard) ||
        (end < ranking.size() && ranking[end] == kWildcard))
      return true;
  }
  return false;
}

bool AExpandQuery::QuotedTerm(std::string_view text, size_t position, size_t length) {
  return position > 0 && position + length < text.size() && text[position - 1] == kQuote &&
         text[position + length] == kQuote;
}

long AExpandQuery::FindLast(std::string_view needle, std::string_view text) {
  const size_t pos = text.rfind(needle);
  return pos == std::string_view::npos ? -1 : static_cast<long>(pos);
}

void AExpandQuery::Stem(std::string& text, const std::vector<StemSpan>& words,
                        bool parenthesise) const {
  if (words.empty()) return;
  std::string out;
  size_t copied = 0;
  for (const StemSpan& span : words) {
    if (span.start < copied || span.start + span.length > text.size()) continue;
    out.append(text, copied, span.start - copied);
    const std::string word = text.substr(span.start, span.length);
    std::string forms = word;
    if (enhancer_) {
      for (const std::string& analysis : enhancer_->Analyze(word))
        GenerateStems(forms, analysis.substr(0, analysis.find(':')), parenthesise);
    }
    if (parenthesise && forms != word) {
      out += '(';
      out += forms;
      out += ')';
    } else {
      out += forms;
    }
    copied = span.start + span.length;
  }
  out.append(text, copied, std::string::npos);
  text = out;
}

void AExpandQuery::GenerateStems(std::string& forms, const std::string& base,
                                 bool parenthesise) const {
  if (!enhancer_) return;
  for (const char* tag : kTags) {
    for (const std::string& form : enhancer_->Generate(base + ":" + tag)) {
      if (form.empty() || FindSubExpression(form, forms) >= 0) continue;
      forms += parenthesise ? kOr : " ";
      forms += form;
    }
  }
}
