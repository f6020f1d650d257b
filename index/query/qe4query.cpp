// The query driver: ranking terms, Boolean-only search, ranking with a
// bounded heap and max-score pruning, and count estimation.
#include "index/query/qe4query.h"

#include <algorithm>
#include <cstdlib>

#include "index/AIdxException.h"
#include "index/core/index_core.h"
#include "index/file/cleanup.h"
#include "index/format/word.h"
#include "index/query/query_chars.h"
#include "index/query/query_exec.h"
#include "index/query/query_parser.h"
#include "index/readers/readers.h"

namespace lumora::idx {

namespace {

constexpr size_t kErrorSize = 100;
constexpr uint64_t kNoLimit = UINT64_MAX;

// The driver's code for a failed parse: too long, or a syntax error.
int ParseFailure(const std::string& messages) {
  return messages == kExpressionTooLong ? kQueryTooLong : kQuerySyntax;
}

struct Term {
  std::string text;
  uint32_t flags = 0;
  int64_t count = 0;
  Isr* reader = nullptr;
  int64_t weight = 0;
  bool active = true;
  // Counted while ranking (a lone group term).
  bool count_by_ranking = false;
  int64_t met = 0;
  // The words a plain or wildcard word term reads (none for other terms).
  std::vector<std::string> words;
};

int32_t Clamp32(int64_t v) {
  return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

void CloseReader(Isr** r) {
  if (*r != nullptr && IsrClose(*r) != 0) QE4_ABORT(kFaultRead, "qe4query");
  *r = nullptr;
}

bool IsTermStart(unsigned char c) { return IsWordChar1252(c) || c == '*' || c == '"' || c == '('; }

bool IsWordByte(unsigned char c) { return IsWordChar1252(c) || c == '*'; }

// The reader of a quoted group: its words at consecutive locations.
Isr* PhraseReader(Qe4Instance* inst, const std::string& text) {
  std::vector<std::unique_ptr<Matcher>> parts;
  size_t i = 0;
  while (i < text.size()) {
    if (!IsWordByte(static_cast<unsigned char>(text[i]))) {
      ++i;
      continue;
    }
    size_t j = i;
    while (j < text.size() && IsWordByte(static_cast<unsigned char>(text[j]))) ++j;
    std::string w = text.substr(i, std::min(j - i, kMaxTermWord));
    i = j;
    int64_t count = 0;
    Isr* first = WordTermReader(inst, w, &count, kNoLimit);
    if (first == nullptr) {
      // A word without postings: the phrase matches nothing.
      return MakeEmpty().release();
    }
    auto opened = std::make_shared<IsrPtr>(first);
    parts.push_back(MakeReaderLeaf(inst, w, [inst, w, opened] {
      IsrPtr r = std::move(*opened);
      if (r != nullptr) return r;
      int64_t c = 0;
      r.reset(WordTermReader(inst, w, &c, kNoLimit));
      return r != nullptr ? std::move(r) : MakeEmpty();
    }));
  }
  if (parts.empty()) return MakeEmpty().release();
  return MakePositionReader(inst, MakePhraseMatcher(inst, std::move(parts)));
}

class Driver {
 public:
  Driver(Qe4Instance* inst, int32_t limit, Qe4Result* out, Qe4Error* error)
      : inst_(inst), limit_(limit), out_(out), error_(error) {}
  ~Driver() {
    for (auto& t : terms_) CloseReader(&t.reader);
    CloseReader(&e_reader_);
    CloseReader(&deleted_);
  }

  int Run(const std::string& r, const std::string& e) {
    *out_ = Qe4Result();
    out_->limit = limit_;
    if (e.find_first_not_of(" \t\r\n") != std::string::npos) {
      std::string messages;
      int32_t ignored_limit;
      e_tree_ = qe4_parse(inst_, e, &messages, kErrorSize, &ignored_limit, &listings_);
      if (e_tree_ == nullptr) return Fail(ParseFailure(messages), messages);
      // An expression of words only is mostly the ranking words themselves,
      // which then need no second readers (see RankingIsExpression).
      std::vector<std::string> ignored;
      if (!WordsOnly(e_tree_.get(), &ignored)) spares_.WantWordsOf(e_tree_.get());
    }
    n_ = qe4_maxloc(inst_);
    int rc = ReadTerms(r);
    if (rc != 0) return rc;
    std::stable_sort(terms_.begin(), terms_.end(), [](const Term& a, const Term& b) {
      if ((a.reader != nullptr) != (b.reader != nullptr)) return a.reader != nullptr;
      return a.count < b.count;
    });
    bool ranking = false;
    for (const auto& t : terms_) ranking |= t.reader != nullptr;
    if (!ranking && e_tree_ == nullptr) {
      CopyTerms();
      return 0;
    }
    if (e_tree_ != nullptr && !(ranking && RankingIsExpression()))
      e_reader_ = qtree_exec(inst_, e_tree_.get(), &spares_);
    spares_.Clear();
    if (!ranking)
      BooleanOnly();
    else
      Rank();
    CopyTerms();
    out_->words_listed = listings_.Listed();
    return 0;
  }

 private:
  int Fail(int code, const std::string& text) {
    for (auto& t : terms_) CloseReader(&t.reader);
    terms_.clear();
    *out_ = Qe4Result();
    out_->limit = limit_;
    error_->code = code;
    error_->text = text.substr(0, kErrorSize);
    return code;
  }

  void CopyTerms() {
    for (const auto& t : terms_) {
      int64_t count = t.count_by_ranking ? t.met : t.count;
      out_->term_list.push_back({t.text, t.flags, Clamp32(count)});
    }
    out_->terms = static_cast<int32_t>(terms_.size());
  }

  bool Known(const std::string& text) const {
    for (const auto& t : terms_)
      if (t.text == text) return true;
    return false;
  }

  // "#" and a number after position *i (blanks first); moves past it.
  bool GivenCount(const std::string& r, size_t* i, int64_t* count) {
    size_t k = *i;
    while (k < r.size() && (r[k] == ' ' || r[k] == '\t')) ++k;
    if (k >= r.size() || r[k] != '#') return false;
    ++k;
    size_t digits = k;
    while (k < r.size() && IsDigit1252(static_cast<unsigned char>(r[k]))) ++k;
    *count = std::strtoll(r.substr(digits, std::min<size_t>(k - digits, 18)).c_str(), nullptr, 10);
    *i = k;
    return true;
  }

  int ReadTerms(const std::string& r) {
    size_t i = 0;
    while (terms_.size() < static_cast<size_t>(kMaxRankingTerms)) {
      while (i < r.size() && !IsTermStart(static_cast<unsigned char>(r[i]))) ++i;
      if (i >= r.size()) break;
      char c = r[i];
      if (c == '"' || c == '(') {
        size_t end = 0;
        int rc = GroupEnd(r, i, &end);
        if (rc != 0) return rc;
        std::string inner = r.substr(i + 1, end - i - 1);
        i = end + 1;
        int64_t given = 0;
        bool has_count = GivenCount(r, &i, &given);
        size_t b = inner.find_first_not_of(" \t\r\n");
        if (b == std::string::npos) continue;
        size_t e = inner.find_last_not_of(" \t\r\n");
        std::string word = inner.substr(b, e - b + 1);
        bool single = std::all_of(word.begin(), word.end(), [](char ch) {
          return IsWordByte(static_cast<unsigned char>(ch));
        });
        if (single) {
          AddWord(word, has_count, given);
          continue;
        }
        if (Known(inner)) continue;
        bool alone = terms_.empty() && !has_count && RestIsEmpty(r, i);
        rc = AddGroup(inner, c == '"', has_count, given, alone);
        if (rc != 0) return rc;
        continue;
      }
      size_t j = i;
      while (j < r.size() && IsWordByte(static_cast<unsigned char>(r[j]))) ++j;
      std::string word = r.substr(i, j - i);
      i = j;
      int64_t given = 0;
      bool has_count = GivenCount(r, &i, &given);
      if (word.size() > kMaxTermWord) continue;
      AddWord(word, has_count, given);
    }
    return 0;
  }

  static bool RestIsEmpty(const std::string& r, size_t i) {
    for (; i < r.size(); ++i)
      if (IsTermStart(static_cast<unsigned char>(r[i]))) return false;
    return true;
  }

  // Finds the end of the group opening at r[i]: the matching quote, or the
  // ")" at depth 0 (text in braces and quotes skipped).
  int GroupEnd(const std::string& r, size_t i, size_t* end) {
    char open = r[i];
    size_t k = i + 1;
    int depth = 0;
    for (; k < r.size(); ++k) {
      if (k - i - 1 >= kMaxGroupLength) return Fail(kQueryTooLong, kExpressionTooLong);
      char c = r[k];
      if (open == '"') {
        if (c == '"') break;
        continue;
      }
      if (c == '{') {
        size_t close = r.find('}', k);
        k = close == std::string::npos ? r.size() - 1 : close;
      } else if (c == '"') {
        size_t close = r.find('"', k + 1);
        k = close == std::string::npos ? r.size() - 1 : close;
      } else if (c == '(') {
        ++depth;
      } else if (c == ')') {
        if (depth == 0) break;
        --depth;
      }
    }
    if (k >= r.size()) {
      if (k - i - 1 >= kMaxGroupLength) return Fail(kQueryTooLong, kExpressionTooLong);
      return Fail(kQueryBadExpression, "Bad expression in query");
    }
    *end = k;
    return 0;
  }

  void AddWord(const std::string& word, bool has_count, int64_t given) {
    if (word.find_first_not_of('*') == std::string::npos || Known(word)) return;
    Term t;
    t.text = word;
    if (has_count) {
      t.flags |= kTermGiven | kTermExact;
      t.count = given;
      if (given <= 0 || given >= n_) {
        t.flags |= kTermUnused;
      } else {
        int64_t ignored = 0;
        t.reader = WordTermReader(inst_, word, &ignored, kNoLimit, &listings_, &spares_);
        if (t.reader == nullptr) t.flags |= kTermUnused;
      }
    } else {
      t.reader = WordTermReader(inst_, word, &t.count, n_, &listings_, &spares_, &t.words);
      t.flags |= kTermExact;
      if (t.reader == nullptr) t.flags |= kTermUnused | kTermExact;
    }
    terms_.push_back(std::move(t));
  }

  Isr* GroupReader(const std::string& inner, bool quoted, int* rc) {
    if (quoted) return PhraseReader(inst_, inner);
    std::string messages;
    int32_t ignored_limit;
    QTree tree = qe4_parse(inst_, inner, &messages, kErrorSize, &ignored_limit, &listings_);
    if (tree == nullptr) {
      *rc = Fail(ParseFailure(messages), messages);
      return nullptr;
    }
    return qtree_exec(inst_, tree.get());
  }

  int AddGroup(const std::string& inner, bool quoted, bool has_count, int64_t given, bool alone) {
    Term t;
    t.text = inner;
    if (quoted) t.flags |= kTermPhrase;
    if (has_count) {
      t.flags |= kTermGiven | kTermExact;
      t.count = given;
      if (given <= 0 || given >= n_) {
        t.flags |= kTermUnused;
        terms_.push_back(std::move(t));
        return 0;
      }
    }
    int rc = 0;
    t.reader = GroupReader(inner, quoted, &rc);
    if (rc != 0) return rc;
    if (!has_count) {
      if (alone) {
        t.count_by_ranking = true;
      } else {
        Isr* second = GroupReader(inner, quoted, &rc);
        if (rc != 0) {
          CloseReader(&t.reader);
          return rc;
        }
        bool exact = false;
        t.count = EstimateCount(second, n_, &exact);
        CloseReader(&second);
        if (exact) t.flags |= kTermExact;
        if (t.count <= 0 || t.count >= n_) {
          CloseReader(&t.reader);
          t.flags |= kTermUnused;
        }
      }
    }
    terms_.push_back(std::move(t));
    return 0;
  }

  void BooleanOnly() {
    Isr* r = e_reader_;
    for (; r->current != kNoLocation && out_->results.size() < static_cast<size_t>(limit_);
         r->Advance(), ++out_->reader_moves)
      out_->results.emplace_back(0, r->current);
    int64_t count = static_cast<int64_t>(out_->results.size());
    if (r->current == kNoLocation) {
      out_->matches = Clamp32(count);
      out_->exact = true;
      return;
    }
    Isr* fresh = qtree_exec(inst_, e_tree_.get());
    bool exact = false;
    out_->matches =
        Clamp32(std::max(count, std::min(EstimateCount(fresh, n_, &exact), LiveDocuments())));
    out_->exact = exact;
    CloseReader(&fresh);
  }

  void Rank();
  // Seeks a term or expression reader, counting the move.
  void Move(Isr* r, uint32_t target) {
    r->Seek(target, kNoLocation);
    ++out_->reader_moves;
  }

  // The words of an expression that is a word or an OR of words; false
  // for any other expression.
  static bool WordsOnly(const QNode* root, std::vector<std::string>* words) {
    if (root->kind == kQRoot && root->children.size() == 1) root = root->children[0].get();
    std::vector<const QNode*> leaves;
    if (root->kind == kQKeyword) {
      leaves.push_back(root);
    } else if (root->kind == kQOr) {
      for (const auto& c : root->children) leaves.push_back(c.get());
    } else {
      return false;
    }
    for (const QNode* l : leaves) {
      if (l->kind != kQKeyword || !l->has_text) return false;
      words->push_back(l->text);
    }
    return true;
  }

  // True when the expression is a word or an OR of words and the ranking
  // terms read exactly those words: every document an active term brings
  // then matches the expression, so ranking needs no expression reader.
  bool RankingIsExpression() const {
    std::vector<std::string> expression;
    if (!WordsOnly(e_tree_.get(), &expression)) return false;
    std::vector<std::string> ranked;
    for (const auto& t : terms_) {
      if (t.reader == nullptr) continue;
      if (t.words.empty() || (t.flags & (kTermGiven | kTermPhrase)) != 0) return false;
      ranked.insert(ranked.end(), t.words.begin(), t.words.end());
    }
    for (auto* v : {&expression, &ranked}) {
      std::sort(v->begin(), v->end());
      v->erase(std::unique(v->begin(), v->end()), v->end());
    }
    return expression == ranked;
  }

  // Documents of the snapshot less those marked deleted: an estimated
  // match count never exceeds it.
  int64_t LiveDocuments() const {
    int64_t stored = qe4_word_count(inst_, kEndDoc);
    int64_t deleted = qe4_word_count(inst_, kDeleted);
    return std::max<int64_t>(0, stored - deleted);
  }

  Qe4Instance* inst_;
  int32_t limit_;
  Qe4Result* out_;
  Qe4Error* error_;
  QTree e_tree_;
  Isr* e_reader_ = nullptr;
  Isr* deleted_ = nullptr;
  uint32_t n_ = 1;
  std::vector<Term> terms_;
  PrefixListings listings_;  // the query's wildcard prefixes, listed once
  SpareReaders spares_;      // second readers of ranking words for the expression
};

// The best results: a min-heap on (score, location); among equal scores
// the older document leaves first.
// Each kept with the place of its document, for reading its record.
struct Ranked {
  std::pair<int32_t, uint32_t> key;
  Qe4DocPlace place;
};
struct HeapOrder {
  bool operator()(const Ranked& a, const Ranked& b) const {
    if (a.key.first != b.key.first) return a.key.first > b.key.first;
    return a.key.second > b.key.second;
  }
};

void Driver::Rank() {
  deleted_ = qe4_lookup(inst_, kDeleted);
  std::vector<Term*> ranked;  // by weight ascending
  for (auto& t : terms_) {
    if (t.reader == nullptr) continue;
    t.weight = int64_t{log_code(n_)} -
               log_code(static_cast<uint32_t>(std::clamp<int64_t>(t.count, 0, UINT32_MAX)));
    if (t.weight < 0) t.weight = 0;
    ranked.push_back(&t);
  }
  std::stable_sort(ranked.begin(), ranked.end(),
                   [](const Term* a, const Term* b) { return a->weight < b->weight; });
  const size_t n = ranked.size();
  const int64_t t_heavy = n == 1 ? ranked[0]->weight + 1 : ranked[n - 2]->weight;
  // Bounds: the most a document holding only terms 0..i can score.
  std::vector<int64_t> bound(n);
  int64_t sum = 0;
  for (size_t i = 0; i < n; ++i) {
    sum += ranked[i]->weight;
    bound[i] = 5 * sum;
  }
  if (ranked[n - 1]->weight >= t_heavy) bound[n - 1] += 80 * t_heavy;
  // Normaliser: every heavy term after the first may earn the closeness
  // bonus, so each is counted with it; scores then stay within it.
  int64_t norm = 0;
  bool first_heavy = true;
  for (size_t k = 0; k < n; ++k) {
    const Term* t = ranked[n - 1 - k];
    int64_t w = t->weight;
    if (w >= t_heavy) {
      if (!first_heavy) w += 16 * t_heavy;
      first_heavy = false;
    }
    norm += k < 8 ? w * 5 : k < 32 ? w * 4 : w + w / 2;
  }
  out_->normaliser = Clamp32(norm);

  std::vector<Ranked> heap;
  const size_t cap = static_cast<size_t>(limit_);
  size_t first_active = 0;  // ranked[0..first_active) are pruned
  int64_t matches = 0;
  uint32_t reached = 0;
  bool stopped_early = false;
  auto heap_min = [&] { return heap.front().key.first; };
  std::vector<std::pair<uint32_t, Term*>> found;  // per document, reused
  // Without an expression the walk finds its documents itself, going
  // forward: each from the last.
  Qe4DocCursor documents(inst_);
  Qe4DocPlace place;  // the candidate's document; file -1 when not found
  auto to_range = [&](bool found, DocRange* range) {
    if (!found || place.end <= place.first) {
      place.file = -1;
      return false;
    }
    *range = {place.first, place.end - 1};
    return true;
  };

  for (;;) {
    // Prune terms that can no longer bring a document into the heap alone.
    while (heap.size() >= cap && first_active < n && bound[first_active] <= heap_min()) {
      if (ranked[first_active]->weight >= t_heavy && first_active + 1 < n)
        bound[first_active + 1] += 80 * t_heavy;
      ++first_active;
    }
    if (first_active >= n) {
      stopped_early = true;
      break;
    }
    uint32_t lowest = kNoLocation;
    for (size_t k = first_active; k < n; ++k) lowest = std::min(lowest, ranked[k]->reader->current);
    if (lowest == kNoLocation) break;
    uint32_t cand;
    DocRange d;
    if (e_reader_ != nullptr) {
      if (e_reader_->current < lowest) Move(e_reader_, lowest);
      cand = e_reader_->current;
      if (cand == kNoLocation) break;
      // The expression reader has just looked its document up.
      if (!to_range(FindDocument(inst_, cand, &place), &d)) d = {std::min(lowest, cand), cand};
    } else if (to_range(documents.Find(lowest, &place), &d)) {
      cand = d.last;
    } else {
      cand = lowest;
      d = {lowest, lowest};
    }
    const uint32_t start = d.start, end = cand;
    reached = end;

    int64_t score = 0;
    int64_t anchor = -1;
    auto score_term = [&](Term* t, uint32_t loc) {
      int64_t w = t->weight;
      if (w >= t_heavy) {
        if (anchor < 0) {
          anchor = loc;
        } else {
          int64_t apart = std::llabs(static_cast<int64_t>(loc) - anchor);
          if (apart <= 32) w += 8 * t_heavy;
          if (apart <= 3) w += 8 * t_heavy;
        }
      }
      uint32_t offset = loc - start;
      if (offset < 8) {
        w *= 5;
      } else if (offset < 32) {
        w *= 4;
      } else {
        t->reader->Advance();
        ++out_->reader_moves;
        if (t->reader->current <= end) w += w / 2;
      }
      score += w;
      ++t->met;
      if (t->reader->current <= end) Move(t->reader, end + 1);
    };
    // Pruned terms count only in documents that an active term brought;
    // all are scored together in location order.
    found.clear();
    for (size_t k = first_active; k < n; ++k) {
      Isr* r = ranked[k]->reader;
      if (r->current < start) Move(r, start);
      if (r->current <= end && ranked[k]->weight > 0) found.emplace_back(r->current, ranked[k]);
    }
    if (!found.empty()) {
      for (size_t k = 0; k < first_active; ++k) {
        Isr* r = ranked[k]->reader;
        if (r->current < start) Move(r, start);
        if (r->current <= end) found.emplace_back(r->current, ranked[k]);
      }
    }
    // A few terms a document: sorted in place, equal locations keeping
    // their order, as std::sort's insertion pass keeps them for so few.
    if (found.size() <= 16) {
      for (size_t i = 1; i < found.size(); ++i)
        for (size_t j = i; j > 0 && found[j].first < found[j - 1].first; --j)
          std::swap(found[j], found[j - 1]);
    } else {
      std::sort(found.begin(), found.end(),
                [](const auto& a, const auto& b) { return a.first < b.first; });
    }
    for (auto& f : found) score_term(f.second, f.first);
    for (size_t k = first_active; k < n; ++k) {
      Isr* r = ranked[k]->reader;
      if (r->current <= end) Move(r, end + 1);
    }
    if (score == 0) continue;
    if (e_reader_ == nullptr) {
      if (deleted_->current < end) deleted_->Seek(end, kNoLocation);
      if (deleted_->current == end) continue;
    }
    ++matches;
    Ranked entry{{Clamp32(score), end}, place};
    if (heap.size() < cap) {
      heap.push_back(entry);
      std::push_heap(heap.begin(), heap.end(), HeapOrder());
    } else if (entry.key.first > heap_min()) {
      std::pop_heap(heap.begin(), heap.end(), HeapOrder());
      heap.back() = entry;
      std::push_heap(heap.begin(), heap.end(), HeapOrder());
    }
  }

  out_->exact = !stopped_early;
  if (stopped_early) {
    // Extrapolate over the part of the index not walked, within the
    // documents it holds.
    matches = std::max(matches,
                       std::min(matches * int64_t{n_} / (int64_t{reached} + 1), LiveDocuments()));
    for (auto& t : terms_)
      if (t.count_by_ranking) t.met = t.met * int64_t{n_} / (int64_t{reached} + 1);
  }
  out_->matches = Clamp32(matches);
  for (auto& t : terms_)
    if (t.count_by_ranking && t.met <= matches) t.flags |= kTermExact;
  // Best first: the heap's order, from the top.
  std::sort(heap.begin(), heap.end(), HeapOrder());
  out_->results.reserve(heap.size());
  out_->places.reserve(heap.size());
  for (const Ranked& r : heap) {
    out_->results.push_back(r.key);
    out_->places.push_back(r.place);
  }
}

}  // namespace

namespace {

// qe4_lookup_words, keeping a second reader in `spares` for each word it
// wants.
std::vector<IsrPtr> LookupWords(Qe4Instance* inst, const std::vector<std::string>& words,
                                SpareReaders* spares) {
  const bool keep =
      spares != nullptr && std::any_of(words.begin(), words.end(),
                                       [&](const std::string& w) { return spares->Wanted(w); });
  if (!keep) return qe4_lookup_words(inst, words);
  std::vector<IsrPtr> second;
  std::vector<IsrPtr> out = qe4_lookup_words(inst, words, &second);
  for (size_t i = 0; i < words.size(); ++i) spares->Put(words[i], std::move(second[i]));
  return out;
}

}  // namespace

Isr* WordTermReader(Qe4Instance* inst, const std::string& w, int64_t* count, uint64_t limit,
                    const PrefixListings* listings, SpareReaders* spares,
                    std::vector<std::string>* opened) {
  size_t star = w.find('*');
  if (star == std::string::npos || star < 3) {
    uint32_t c = qe4_word_count(inst, w);
    *count = c;
    if (c == 0 || c >= limit) return nullptr;
    if (opened != nullptr) opened->push_back(w);
    if (spares == nullptr || !spares->Wanted(w)) return qe4_lookup(inst, w);
    return LookupWords(inst, {w}, spares)[0].release();
  }
  std::string prefix = w.substr(0, star);
  bool any_case = HasUpper1252(w);
  std::vector<std::pair<std::string, uint32_t>> kept;
  uint64_t sum = 0;
  bool over = false;
  // Takes the next listed word; false when the listing must stop.
  auto take = [&](const std::string& word, uint32_t c) {
    if (!any_case && HasUpper1252(word)) return true;
    if (!word_match(word, w, kNoWildcard, kNoWildcard, '*')) return true;
    sum += c;
    if (sum > limit) {
      over = true;
      return false;
    }
    if (kept.size() < kMaxWildcardWords) {
      kept.emplace_back(word, c);
      return true;
    }
    auto low = std::min_element(kept.begin(), kept.end(),
                                [](const auto& a, const auto& b) { return a.second < b.second; });
    if (c > low->second) *low = {word, c};
    return true;
  };
  if (const PrefixListings::List* list = listings != nullptr ? listings->Find(prefix) : nullptr) {
    for (const auto& [word, c] : *list)
      if (!take(word, c)) break;
  } else {
    // Read as far as needed: past the limit the rest is not listed.
    Isr* r = qe4_lookup_counts(inst, prefix);
    for (; !r->word.empty() && word_is_prefix(r->word, prefix); r->NextWord())
      if (!take(r->word, r->current == kNoLocation ? 0 : r->current)) break;
    if (IsrClose(r) != 0) QE4_ABORT(kFaultRead, prefix.c_str());
  }
  *count = static_cast<int64_t>(std::min<uint64_t>(sum, INT64_MAX));
  if (over || sum == 0) return nullptr;
  std::vector<std::string> words;
  words.reserve(kept.size());
  for (auto& k : kept) words.push_back(std::move(k.first));
  if (opened != nullptr) opened->insert(opened->end(), words.begin(), words.end());
  return MakeUnion(w, LookupWords(inst, words, spares)).release();
}

int64_t EstimateCount(Isr* r, uint32_t n, bool* exact) {
  const uint64_t span64 = n / 64;
  const uint64_t starts[3] = {0, n / 2, n - span64};
  const uint64_t ends[3] = {span64, n / 2 + span64, uint64_t{n} + 1};
  int64_t total = 0;
  uint64_t covered = 0;
  uint64_t done_to = 0;  // the windows have read through [0, done_to)
  bool contiguous = true;
  bool ran_out = false;
  for (int w = 0; w < 3 && !ran_out; ++w) {
    uint64_t from = std::max(starts[w], done_to);
    if (from > done_to) contiguous = false;
    if (r->current < from)
      r->Seek(static_cast<uint32_t>(std::min<uint64_t>(from, kNoLocation - 1)), kNoLocation);
    int in_window = 0;
    uint64_t stop;
    for (;;) {
      if (r->current == kNoLocation) {
        ran_out = true;
        stop = uint64_t{n} + 1;
        break;
      }
      if ((r->current >= ends[w] && in_window >= 100 && total >= 200) || in_window >= 700 ||
          total >= 2000) {
        stop = r->current;
        break;
      }
      ++in_window;
      ++total;
      r->Advance();
    }
    if (stop > from) covered += stop - from;
    done_to = std::max(done_to, stop);
  }
  *exact = ran_out && contiguous;
  if (*exact || covered == 0) return total;
  return static_cast<int64_t>(static_cast<uint64_t>(total) * n / covered);
}

int qe4query(const std::string& r, const std::string& e, int32_t limit, int /*flags*/,
             Qe4Instance* inst, int /*time_limit*/, Qe4Result* out, Qe4Error* error) {
  *error = Qe4Error();
  if (limit < 1) limit = 1;
  Driver d(inst, limit, out, error);
  return d.Run(r, e);
}

int32_t qe4_shown_score(int32_t score, int32_t normaliser) {
  if (normaliser <= 0 || score <= 0) return 0;
  int64_t shown = int64_t{score} * 1000 / normaliser;
  return static_cast<int32_t>(std::min<int64_t>(shown, 1000));
}

}  // namespace lumora::idx
