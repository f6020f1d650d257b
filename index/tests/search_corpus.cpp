// The search tests' corpus: documents added through the document layer.
#include "index/tests/search_corpus.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "index/core/index_core.h"
#include "index/format/word.h"
#include "index/readers/isr.h"

namespace lumora::idx::testing {

bool CorpusDoc::Has(const std::string& w) const { return !At(w).empty(); }

std::vector<size_t> CorpusDoc::At(const std::string& w, size_t from, size_t to) const {
  std::vector<size_t> v;
  for (size_t i = from; i < words.size() && i < to; ++i)
    if (words[i] == w) v.push_back(i);
  return v;
}

bool CorpusDoc::Phrase(const std::vector<std::string>& ws, size_t from, size_t to) const {
  for (size_t i : At(ws[0], from, to)) {
    size_t k = 1;
    while (k < ws.size() && i + k < words.size() && i + k < to && words[i + k] == ws[k]) ++k;
    if (k == ws.size()) return true;
  }
  return false;
}

bool CorpusDoc::Near(const std::string& a, const std::string& b, int d, bool ordered) const {
  for (size_t i : At(a)) {
    for (size_t j : At(b)) {
      long x = static_cast<long>(i), y = static_cast<long>(j);
      if (ordered ? (x < y && (d < 1 || y - x <= d)) : std::labs(x - y) <= d) return true;
    }
  }
  return false;
}

Corpus::Corpus(const std::string& dir) { EXPECT_EQ(lms_OpenIndex(dir, "rw+", 6, &ctx_), 0); }

Corpus::~Corpus() {
  if (ctx_ != nullptr) lms_CloseIndex(ctx_);
}

void Corpus::Add(const std::vector<DocSpec>& specs) {
  for (const auto& s : specs) {
    CorpusDoc d;
    d.name = s.name;
    d.time = s.time;
    d.words = s.body;
    d.title_begin = s.body.size();
    d.words.insert(d.words.end(), s.title.begin(), s.title.end());
    ASSERT_EQ(lms_BeginDoc(ctx_, s.name.data(), static_cast<uint32_t>(s.name.size()), s.time, 0),
              0);
    std::string text;
    for (const auto& w : s.body) text += w + " ";
    uint32_t n = 0;
    ASSERT_EQ(lms_AddWords(ctx_, text.data(), static_cast<uint32_t>(text.size()), 0, &n), 0);
    ASSERT_EQ(n, s.body.size());
    if (!s.title.empty()) {
      std::string t;
      for (const auto& w : s.title) t += w + " ";
      uint32_t m = 0;
      ASSERT_EQ(lms_AddWords(ctx_, t.data(), static_cast<uint32_t>(t.size()), n, &m), 0);
      ASSERT_EQ(lms_AddAttribute(ctx_, "Title", n, n + m), 0);
    }
    uint32_t end_count = 0;
    ASSERT_EQ(lms_EndDoc(ctx_, &end_count), 0);
    docs_.push_back(std::move(d));
  }
  ASSERT_EQ(lms_Commit(ctx_, 0), 0);
  FindLasts();
}

void Corpus::Delete(const std::vector<std::string>& names) {
  for (const auto& n : names) {
    uint32_t count = 0;
    ASSERT_EQ(lms_DeleteDoc(ctx_, n.data(), static_cast<uint32_t>(n.size()), &count), 0);
    ASSERT_EQ(count, 1u);
    for (auto& d : docs_)
      if (d.name == n) d.deleted = true;
  }
  ASSERT_EQ(lms_Commit(ctx_, 0), 0);
  FindLasts();
}

void Corpus::Compact(int tiers) {
  int progress = 1;
  for (int step = 0; step < 1000 && progress != 0; ++step)
    ASSERT_EQ(lms_Compact(ctx_, tiers, &progress), 0);
  ASSERT_EQ(progress, 0);
  docs_.erase(
      std::remove_if(docs_.begin(), docs_.end(), [](const CorpusDoc& d) { return d.deleted; }),
      docs_.end());
  FindLasts();
}

// Documents are added in order, so the i-th end word is the i-th document.
void Corpus::FindLasts() {
  Qe4Instance* inst = qe4_read_lock(ctx_->engine);
  Isr* r = qe4_lookup(inst, kEndDoc);
  for (auto& d : docs_) {
    ASSERT_NE(r->current, kNoLocation);
    d.last = r->current;
    r->Advance();
  }
  IsrClose(r);
  qe4_read_unlock(inst);
}

std::vector<DocSpec> Corpus::Generate(int n) {
  std::mt19937 rng(1998);
  std::vector<std::string> vocab = {"cat",   "dog",       "apple", "abcd", "abcde",
                                    "abcxy", "abcdefghi", "fish",  "pear"};
  for (char a = 'a'; a <= 'z'; ++a) vocab.push_back(std::string("f") + a);
  // Rare words, at most one a document, some rarer than others.
  std::vector<std::string> rare;
  for (char a = 'a'; a <= 'f'; ++a)
    for (char b = 'a'; b <= 'j'; ++b) rare.push_back(std::string("zzz") + a + b);
  std::vector<DocSpec> docs;
  // Times: 1 January 1998 plus 0..39 days, at 06:00.
  const int32_t base = 883612800 + 6 * 3600;
  for (int i = 0; i < n; ++i) {
    DocSpec s;
    s.name = "doc" + std::to_string(i);
    s.time = base + static_cast<int32_t>(rng() % 40) * 86400;
    int len = 3 + static_cast<int>(rng() % 30);
    for (int k = 0; k < len; ++k) {
      // Skewed: low indexes are frequent.
      size_t a = rng() % vocab.size(), b = rng() % vocab.size();
      s.body.push_back(vocab[std::min(a, b)]);
    }
    if (rng() % 3 != 0) {
      s.body.insert(s.body.begin() + static_cast<long>(rng() % s.body.size()),
                    rare[rng() % rare.size()]);
    }
    if (rng() % 2 == 0) {
      const char* titles[] = {"cat", "dog", "apple", "fish"};
      int m = 1 + static_cast<int>(rng() % 3);
      for (int k = 0; k < m; ++k) s.title.push_back(titles[rng() % 4]);
    }
    docs.push_back(std::move(s));
  }
  return docs;
}

std::set<uint32_t> Corpus::Expected(const std::function<bool(const CorpusDoc&)>& pred) const {
  std::set<uint32_t> out;
  for (const auto& d : docs_)
    if (!d.deleted && pred(d)) out.insert(d.last);
  return out;
}

}  // namespace lumora::idx::testing
