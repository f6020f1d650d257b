// The query-language parser, its date and month-name rules and the
// expansion of wildcards against the index's words.
#include "index/query/query_parser.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <deque>

#include "index/AIdxException.h"
#include "index/core/index_core.h"
#include "index/file/cleanup.h"
#include "index/format/word.h"
#include "index/query/query_chars.h"
#include "index/query/query_lexer.h"
#include "index/readers/isr.h"

namespace lumora::idx {

namespace {

constexpr const char* kSyntaxError = "Syntax error";
constexpr const char* kBadQuery = "(bad query)";
constexpr const char* kStackOverflow = "Yacc stack overflow";
constexpr const char* kBadLimit = "Bad query result count limit\n";
constexpr const char* kEndBeforeStart = "end before start in date range\n";
constexpr const char* kInvalidMonth = "Invalid month name\n";
constexpr const char* kIllegalDate = "Illegal date\n";
constexpr const char* kWildcardPrefix =
    "Sorry, wildcard (*) must be at least three characters from start of word: ";

// Month names (Latin-1, lower case) sorted by bytes, with their month.
struct MonthName {
  const char* name;
  int month;
};
const MonthName kMonthNames[] = {
    {"abril", 3},
    {"agosto", 7},
    {"agust", 7},
    {"aout", 7},
    {"ao\xfbt", 7},
    {"april", 3},
    {"aprile", 3},
    {"aprilis", 3},
    {"aprilo", 3},
    {"apr\xedl", 3},
    {"august", 7},
    {"augusti", 7},
    {"augusto", 7},
    {"augustus", 7},
    {"augusztus", 7},
    {"avril", 3},
    {"a\xf9gusto", 7},
    {"december", 11},
    {"decembre", 11},
    {"decembro", 11},
    {"desember", 11},
    {"dezember", 11},
    {"dezembro", 11},
    {"dicembre", 11},
    {"diciembre", 11},
    {"d\xe9"
     "cembre",
     11},
    {"enero", 0},
    {"febbraio", 1},
    {"febrero", 1},
    {"februar", 1},
    {"februari", 1},
    {"februaro", 1},
    {"february", 1},
    {"febru\xe1r", 1},
    {"febr\xfa"
     "ar",
     1},
    {"fevereiro", 1},
    {"fevrier", 1},
    {"f\xe9vrier", 1},
    {"gennaio", 0},
    {"giugno", 5},
    {"janeiro", 0},
    {"januar", 0},
    {"januari", 0},
    {"januaro", 0},
    {"january", 0},
    {"janu\xe1r", 0},
    {"janvier", 0},
    {"jan\xfa"
     "ar",
     0},
    {"juillet", 6},
    {"juin", 5},
    {"julho", 6},
    {"juli", 6},
    {"julio", 6},
    {"julius", 6},
    {"july", 6},
    {"june", 5},
    {"junho", 5},
    {"juni", 5},
    {"junio", 5},
    {"junius", 5},
    {"j\xfal\xed", 6},
    {"j\xfalius", 6},
    {"j\xfan\xed", 5},
    {"luglio", 6},
    {"maart", 2},
    {"maggio", 4},
    {"mai", 4},
    {"maio", 4},
    {"maj", 4},
    {"majo", 4},
    {"majus", 4},
    {"march", 2},
    {"marcius", 2},
    {"marco", 2},
    {"mars", 2},
    {"marto", 2},
    {"marts", 2},
    {"marz", 2},
    {"marzo", 2},
    {"mar\xe7o", 2},
    {"may", 4},
    {"mayo", 4},
    {"ma\xed", 4},
    {"mei", 4},
    {"m\xe1jus", 4},
    {"m\xe1rcius", 2},
    {"m\xe4rz", 2},
    {"november", 10},
    {"novembre", 10},
    {"novembro", 10},
    {"noviembre", 10},
    {"n\xf3vember", 10},
    {"october", 9},
    {"octobre", 9},
    {"oktober", 9},
    {"oktobro", 9},
    {"okt\xf3"
     "ber",
     9},
    {"ottobre", 9},
    {"outubro", 9},
    {"september", 8},
    {"septembre", 8},
    {"septembro", 8},
    {"septiembre", 8},
    {"setembro", 8},
    {"setiembre", 8},
    {"settembre", 8},
    {"szeptember", 8},
    {"\xe1gust", 7},
    {"\xe1prilis", 3},
};

// Thrown inside the parse: the messages are already in the error text.
struct ParseFailed {};

class Parser {
 public:
  Parser(Qe4Instance* inst, std::string_view text, PrefixListings* listings)
      : inst_(inst), listings_(listings), lexer_(text) {}

  QTree Run(int32_t* limit) {
    auto e = Expr();
    if (Peek() == kTokHash) {
      Take();
      if (Peek() != kTokWord) SyntaxError();
      long n = std::strtol(Take().c_str(), nullptr, 10);
      if (n < 0) Fail(kBadLimit);
      *limit = static_cast<int32_t>(std::min<long>(n, INT32_MAX));
    }
    if (Peek() > 0) SyntaxError();
    return MakeRoot(std::move(e));
  }

  std::string messages;

 private:
  int Peek(size_t k = 0) {
    while (tokens_.size() <= k) {
      int t = ended_ ? 0 : lexer_.Next();
      // A negative token ends the input for good.
      if (t <= 0) {
        ended_ = true;
        t = t < 0 ? -1 : 0;
      }
      tokens_.push_back({t, t == kTokWord ? lexer_.word() : std::string()});
    }
    return tokens_[k].first;
  }
  std::string Take() {
    Peek();
    std::string w = std::move(tokens_.front().second);
    tokens_.pop_front();
    return w;
  }
  void Expect(int t) {
    if (Peek() != t) SyntaxError();
    Take();
  }
  [[noreturn]] void Fail(const char* message) {
    messages += message;
    throw ParseFailed{};
  }
  [[noreturn]] void SyntaxError() {
    messages += kSyntaxError;
    Fail(kBadQuery);
  }
  void Enter() {
    if (++depth_ > kMaxQueryNesting) Fail(kStackOverflow);
  }

  std::unique_ptr<QNode> Expr() {
    auto left = AndExpr();
    while (Peek() == kTokOr) {
      Take();
      left = MakeBinary(kQOr, std::move(left), AndExpr());
    }
    return left;
  }

  std::unique_ptr<QNode> AndExpr() {
    auto left = Unary();
    while (Peek() == kTokAnd) {
      Take();
      left = MakeBinary(kQAnd, std::move(left), Unary());
    }
    return left;
  }

  std::unique_ptr<QNode> Unary() {
    if (Peek() != kTokNot) return Term();
    Take();
    Enter();
    auto t = Term();
    --depth_;
    return MakeNot(std::move(t));
  }

  std::unique_ptr<QNode> Term() {
    if (Peek() == kTokBracket) {
      Take();
      return DateTerm();
    }
    if (Peek() == kTokWord && Peek(1) == kTokColon) {
      std::string name = Take();
      Take();
      auto n = MakeLeaf(kQField);
      n->has_text = true;
      n->text = std::move(name);
      Enter();
      auto u = Unary();
      --depth_;
      u->parent = n.get();
      n->children.push_back(std::move(u));
      return n;
    }
    return Prox();
  }

  std::unique_ptr<QNode> Binary(int32_t kind, std::unique_ptr<QNode> a, std::unique_ptr<QNode> b,
                                int32_t distance) {
    auto n = MakeBinary(kind, std::move(a), std::move(b));
    n->distance = distance;
    return n;
  }

  std::unique_ptr<QNode> Prox() {
    auto left = Seq();
    for (;;) {
      int t = Peek();
      // Each operator deepens the tree by one: the query's operators are
      // counted, so that evaluation never recurses without bound.
      if ((t == kTokLess || t == kTokGreater || t == kTokWithin || t == kTokNear) &&
          ++proximity_ > kMaxProximityOperators)
        Fail(kExpressionTooLong);
      if (t == kTokLess || t == kTokGreater) {
        Take();
        int32_t d = -1;
        if (Peek() == kTokNear) {
          Take();
          d = 10;
        }
        auto right = Seq();
        left = t == kTokLess ? Binary(kQBefore, std::move(left), std::move(right), d)
                             : Binary(kQBefore, std::move(right), std::move(left), d);
      } else if (t == kTokWithin || t == kTokNear) {
        Take();
        int32_t d = 10;
        if (t == kTokWithin || Peek() == kTokNear) {
          if (t == kTokNear) Take();
          if (Peek() != kTokWord) SyntaxError();
          d = static_cast<int32_t>(std::atoi(Take().c_str()));
        }
        left = Binary(kQNear, std::move(left), Seq(), d);
      } else {
        return left;
      }
    }
  }

  std::unique_ptr<QNode> Seq() {
    std::unique_ptr<QNode> seq;
    if (Peek() == kTokSep) {
      Take();
      seq = MakeBinary(kQPhrase, MakeLeaf(kQGap), Part());
    } else {
      seq = Part();
    }
    for (;;) {
      int t = Peek();
      if (t == kTokWord || t == kTokOpen) {
        seq = MakeBinary(kQPhrase, std::move(seq), Part());
      } else if (t == kTokSep) {
        Take();
        seq = MakeBinary(kQPhrase, std::move(seq), MakeLeaf(kQGap));
      } else {
        return seq;
      }
    }
  }

  std::unique_ptr<QNode> Part() {
    if (Peek() == kTokOpen) {
      Take();
      Enter();
      auto e = Expr();
      Expect(kTokClose);
      --depth_;
      return e;
    }
    if (Peek() != kTokWord) SyntaxError();
    std::string w = Take();
    if (w.find_first_of("*?") == std::string::npos) return MakeKeyword(std::move(w));
    std::unique_ptr<QNode> n;
    std::string error;
    if (!ExpandWildcard(inst_, w, &n, &error, listings_)) Fail(error.c_str());
    return n;
  }

  std::unique_ptr<QNode> DateTerm() {
    std::unique_ptr<QNode> from, to;
    if (Peek() == kTokDash) {
      Take();
      to = Date();
      Expect(kTokBracketEnd);
      from = DateNode(0);
    } else {
      from = Date();
      if (Peek() == kTokBracketEnd) {
        Take();
        return from;
      }
      Expect(kTokDash);
      if (Peek() == kTokBracketEnd) {
        Take();
        to = DateNode(INT32_MAX);
      } else {
        to = Date();
        Expect(kTokBracketEnd);
        if (to->date < from->date) Fail(kEndBeforeStart);
      }
    }
    auto n = MakeLeaf(kQDateRange);
    from->parent = to->parent = n.get();
    n->children.push_back(std::move(from));
    n->children.push_back(std::move(to));
    return n;
  }

  static std::unique_ptr<QNode> DateNode(int32_t t) {
    auto n = MakeLeaf(kQDate);
    n->date = t;
    return n;
  }

  std::unique_ptr<QNode> Date() {
    std::string w[3];
    for (int i = 0; i < 3; ++i) {
      if (i > 0) Expect(kTokSlash);
      if (Peek() != kTokWord) SyntaxError();
      w[i] = Take();
    }
    auto digit = [](const std::string& s) { return !s.empty() && IsDigit1252(s[0]); };
    if (digit(w[1])) {
      if (!digit(w[0]) || (std::atoi(w[0].c_str()) <= 12 && std::atoi(w[1].c_str()) >= 13))
        std::swap(w[0], w[1]);
    }
    int day = std::atoi(w[0].c_str());
    int month = MonthOfWord(w[1]);
    if (month < 0) Fail(kInvalidMonth);
    long year = std::strtol(w[2].c_str(), nullptr, 10);
    // Two-digit years as POSIX %y reads them.
    if (year >= 0 && year < 69)
      year += 2000;
    else if (year < 1900)
      year += 1900;
    if (year > 3000) Fail(kIllegalDate);
    struct tm tm_value {};
    tm_value.tm_year = static_cast<int>(year - 1900);
    tm_value.tm_mon = month;
    tm_value.tm_mday = day;
    tm_value.tm_hour = 12;
    tm_value.tm_isdst = 0;
    time_t t = mktime(&tm_value);
    if (t == static_cast<time_t>(-1) || t < INT32_MIN || t > INT32_MAX) Fail(kIllegalDate);
    return DateNode(static_cast<int32_t>(t));
  }

  Qe4Instance* inst_;
  PrefixListings* listings_;
  QueryLexer lexer_;
  std::deque<std::pair<int, std::string>> tokens_;
  bool ended_ = false;
  int depth_ = 0;
  int proximity_ = 0;  // proximity operators read so far
};

}  // namespace

int MonthOfWord(std::string_view word) {
  size_t i = 0;
  while (i < word.size() && (word[i] == ' ' || word[i] == '\t')) ++i;
  if (i < word.size() && IsDigit1252(static_cast<unsigned char>(word[i]))) {
    int n = std::atoi(std::string(word.substr(i)).c_str());
    return n >= 1 && n <= 12 ? n - 1 : -1;
  }
  std::string prefix;
  for (; i < word.size() && prefix.size() < 79; ++i) {
    unsigned char c = static_cast<unsigned char>(word[i]);
    if (!IsLetter1252(c)) break;
    prefix.push_back(static_cast<char>(ToLower1252(c)));
    int month = -1;
    bool several = false;
    for (const auto& m : kMonthNames) {
      if (std::string_view(m.name).substr(0, prefix.size()) != prefix) continue;
      if (month >= 0 && m.month != month) several = true;
      month = m.month;
    }
    if (month < 0) return -1;
    if (!several) return month;
  }
  return -1;
}

const PrefixListings::List& PrefixListings::Get(Qe4Instance* inst, const std::string& prefix) {
  auto [at, added] = lists_.try_emplace(prefix);
  if (!added) return at->second;
  try {
    at->second = qe4_list_prefix(inst, prefix);
  } catch (AIdxException*) {
    lists_.erase(at);
    throw;
  }
  return at->second;
}

const PrefixListings::List* PrefixListings::Find(const std::string& prefix) const {
  auto at = lists_.find(prefix);
  return at == lists_.end() ? nullptr : &at->second;
}

size_t PrefixListings::Listed() const {
  size_t n = 0;
  for (const auto& [prefix, list] : lists_) n += list.size();
  return n;
}

bool ExpandWildcard(Qe4Instance* inst, const std::string& word, std::unique_ptr<QNode>* out,
                    std::string* error, PrefixListings* listings) {
  if (word.find_first_not_of('*') == std::string::npos) {
    *out = MakeLeaf(kQAny);
    return true;
  }
  std::string prefix = word.substr(0, std::min<size_t>(word.find_first_of("*?"), 127));
  if (prefix.size() < 3) {
    *error = std::string(kWildcardPrefix) + word;
    return false;
  }
  bool lower_only = !HasUpper1252(word);
  std::vector<std::pair<std::string, uint32_t>> kept;
  if (inst != nullptr) {
    PrefixListings own;
    for (const auto& [w, count] : (listings != nullptr ? listings : &own)->Get(inst, prefix)) {
      if (lower_only && HasUpper1252(w)) continue;
      if (!word_match(w, word, kNoWildcard, '?', '*')) continue;
      if (kept.size() < kMaxWildcardWords) {
        kept.emplace_back(w, count);
        continue;
      }
      auto low = std::min_element(kept.begin(), kept.end(),
                                  [](const auto& a, const auto& b) { return a.second < b.second; });
      if (count > low->second) *low = {w, count};
    }
  }
  if (kept.empty()) {
    *out = MakeLeaf(kQKeyword);
  } else if (kept.size() == 1) {
    *out = MakeKeyword(kept[0].first);
  } else {
    auto n = MakeLeaf(kQOr);
    for (auto& k : kept) {
      auto c = MakeKeyword(std::move(k.first));
      c->parent = n.get();
      n->children.push_back(std::move(c));
    }
    *out = std::move(n);
  }
  return true;
}

QTree qe4_parse(Qe4Instance* inst, std::string_view text, std::string* error, size_t error_size,
                int32_t* limit, PrefixListings* listings) {
  error->clear();
  *limit = 0;
  Parser p(inst, text, listings);
  QTree tree;
  try {
    tree = p.Run(limit);
  } catch (const ParseFailed&) {
    *limit = 0;
    *error = p.messages.substr(0, error_size > 0 ? error_size - 1 : 0);
    return nullptr;
  }
  return tree;
}

}  // namespace lumora::idx
