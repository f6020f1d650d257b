// The summarizer kit behind the xlt_* calls; see summary_kit.h.
#include "hub/summary/summary_kit.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/text_case.h"

namespace {

constexpr char kStemmerHeader[] = "lumora-kit stemmer 1";
constexpr char kTokenizerHeader[] = "lumora-kit tokenizer 1";
constexpr char kSummaryHeader[] = "lumora-kit summary 1";
constexpr char kPhrasesHeader[] = "lumora-kit phrases 1";
constexpr char kDictionaryHeader[] = "lumora-kit dictionary 1";
constexpr int kStemMode = 7;
constexpr size_t kMinStem = 3;
constexpr int kMaxPhraseWords = 3;

bool IsBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }
bool IsWordChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// The lines of a data file after its header, "#" lines left out. A file
// that cannot be read or opens with another header fails.
int ReadDataFile(const char* path, const char* header, std::vector<std::string>& lines) {
  if (path == nullptr || *path == '\0') return XLT_ERR_ARGUMENT;
  std::ifstream in(path, std::ios::binary);
  if (!in) return XLT_ERR_FILE_OPEN;
  std::string line;
  bool seen_header = false;
  while (std::getline(in, line)) {
    while (!line.empty() && IsBlank(line.back())) line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    if (!seen_header) {
      if (line != header) return XLT_ERR_FILE_FORMAT;
      seen_header = true;
      continue;
    }
    lines.push_back(line);
  }
  return seen_header ? XLT_OK : XLT_ERR_FILE_FORMAT;
}

std::vector<std::string> Fields(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> out;
  for (std::string f; in >> f;) out.push_back(f);
  return out;
}

int ReadWordSet(const char* path, const char* header, std::set<std::string>& words) {
  std::vector<std::string> lines;
  const int rc = ReadDataFile(path, header, lines);
  if (rc != XLT_OK) return rc;
  for (const auto& line : lines) {
    for (auto& f : Fields(line)) words.insert(lumora::Cp1252Lower(f));
  }
  return XLT_OK;
}

struct Range {
  size_t offset;
  size_t length;
};

}  // namespace

struct xlt_fsm {
  int error = XLT_OK;
  bool stemmer = false;
  std::vector<std::pair<std::string, std::string>> suffixes;  // longest first
  std::set<std::string> block_tags;
};

struct xlt_client_dict {
  int error = XLT_OK;
  std::set<std::string> abbreviations;
};

struct xlt_tokenizer {
  int error = XLT_OK;
  std::set<std::string> block_tags;
  std::set<std::string> abbreviations;
};

struct xlt_summarizer {
  struct Sentence {
    Range range;
    uint32_t score = 0;
    std::vector<std::string> words;
  };
  struct Phrase {
    std::string text;
    int count = 0;
    int words = 0;
    size_t first = 0;
  };

  xlt_stem_lookup lookup = nullptr;
  xlt_fsm* stemmer = nullptr;
  std::set<std::string> stop_words;
  std::set<std::string> phrase_stop_words;
  bool summarized = false;
  bool has_title = false;
  std::vector<Sentence> sentences;
  std::vector<Phrase> phrases;
};

namespace {

// The words of a source range, tags skipped, lower-cased.
std::vector<std::string> RangeWords(const std::string& doc, Range r) {
  std::vector<std::string> words;
  std::string word;
  bool in_tag = false;
  for (size_t i = r.offset; i < r.offset + r.length; ++i) {
    const char c = doc[i];
    if (in_tag || c == '<') {
      in_tag = c != '>';
      if (!word.empty()) words.push_back(std::move(word)), word.clear();
      continue;
    }
    if (IsWordChar(c)) {
      word += lumora::Cp1252Lower(c);
    } else if (!word.empty()) {
      words.push_back(std::move(word));
      word.clear();
    }
  }
  if (!word.empty()) words.push_back(std::move(word));
  return words;
}

bool HasWord(const std::string& doc, Range r) { return !RangeWords(doc, r).empty(); }

// Whether the range holds a byte outside tags.
bool HasText(const std::string& doc, Range r) {
  bool in_tag = false;
  for (size_t i = r.offset; i < r.offset + r.length; ++i) {
    if (in_tag || doc[i] == '<') {
      in_tag = doc[i] != '>';
    } else {
      return true;
    }
  }
  return false;
}

Range Trim(const std::string& doc, size_t begin, size_t end) {
  while (begin < end && IsBlank(doc[begin])) ++begin;
  while (end > begin && IsBlank(doc[end - 1])) --end;
  return {begin, end - begin};
}

// Lower-case name of the tag at doc[i] == '<'; `closing` for "</".
std::string TagName(const std::string& doc, size_t i, bool& closing) {
  size_t j = i + 1;
  closing = j < doc.size() && doc[j] == '/';
  if (closing) ++j;
  std::string name;
  while (j < doc.size() && IsWordChar(doc[j])) name += lumora::Cp1252Lower(doc[j++]);
  return name;
}

// The first place of `lower_needle` in doc[from, end), any case.
size_t FindNoCase(const std::string& doc, const std::string& lower_needle, size_t from,
                  size_t end) {
  for (size_t i = from; i + lower_needle.size() <= end; ++i) {
    size_t k = 0;
    while (k < lower_needle.size() && lumora::Cp1252Lower(doc[i + k]) == lower_needle[k]) ++k;
    if (k == lower_needle.size()) return i;
  }
  return std::string::npos;
}

// Whether the "." at doc[dot] ends an abbreviation of the dictionary.
bool EndsAbbreviation(const std::string& doc, size_t start, size_t dot,
                      const std::set<std::string>& abbreviations) {
  if (abbreviations.empty()) return false;
  size_t p = dot;
  while (p > start && !IsBlank(doc[p - 1]) && doc[p - 1] != '>') --p;
  return abbreviations.count(lumora::Cp1252Lower(doc.substr(p, dot + 1 - p))) != 0;
}

// Sentences in document order; the title range apart (an unclosed title
// runs to the end).
void FindSentences(const std::string& doc, const xlt_tokenizer& tok, std::vector<Range>& body,
                   Range& title, bool& has_title) {
  has_title = false;
  const size_t n = doc.size();
  size_t start = std::string::npos;
  size_t last_end = 0;
  bool in_title = false;
  bool title_done = false;
  size_t title_start = 0;
  size_t next_close = 0;
  // Any text at all makes the title sentence, so that it is there exactly
  // when the title reader gives a title.
  auto set_title = [&](size_t end) {
    const Range whole{title_start, end - title_start};
    has_title = HasText(doc, whole);
    title = Trim(doc, title_start, end);
    if (title.length == 0) title = whole;
  };
  auto end_sentence = [&](size_t end) {
    if (start != std::string::npos && end > start) {
      Range r{start, end - start};
      if (HasWord(doc, r)) body.push_back(r);
    }
    start = std::string::npos;
  };
  size_t i = 0;
  while (i < n) {
    const char c = doc[i];
    if (c == '<') {
      if (doc.compare(i, 4, "<!--") == 0) {
        end_sentence(last_end);
        const size_t e = doc.find("-->", i + 4);
        i = e == std::string::npos ? n : e + 3;
        continue;
      }
      // The next ">" is found once per stretch, so a page of many "<"
      // without ">" stays linear.
      if (next_close != n && next_close <= i) {
        next_close = doc.find('>', i + 1);
        if (next_close == std::string::npos) next_close = n;
      }
      const size_t after = next_close == n ? n : next_close + 1;
      bool closing = false;
      const std::string name = TagName(doc, i, closing);
      if (!closing && (name == "script" || name == "style")) {
        end_sentence(last_end);
        const size_t close = FindNoCase(doc, "</" + name, after, n);
        const size_t close_end = close == std::string::npos ? n : doc.find('>', close);
        i = close_end == std::string::npos || close_end >= n ? n : close_end + 1;
        continue;
      }
      // The title is found as the page's title reader finds it: the first
      // tag whose name begins with "title", up to a tag holding "/title".
      if (!closing && !in_title && !title_done && name.compare(0, 5, "title") == 0) {
        end_sentence(last_end);
        in_title = true;
        title_start = after;
        i = after;
        continue;
      }
      if (in_title && FindNoCase(doc, "/title", i, after) != std::string::npos) {
        in_title = false;
        title_done = true;
        set_title(i);
        i = after;
        continue;
      }
      if (!in_title && tok.block_tags.count(name) != 0) end_sentence(last_end);
      i = after;
      continue;
    }
    if (in_title || IsBlank(c)) {
      ++i;
      continue;
    }
    if (start == std::string::npos) start = i;
    last_end = i + 1;
    if (c == '.' || c == '!' || c == '?') {
      const bool boundary = i + 1 >= n || IsBlank(doc[i + 1]) || doc[i + 1] == '<';
      if (boundary && !(c == '.' && EndsAbbreviation(doc, start, i, tok.abbreviations))) {
        end_sentence(i + 1);
      }
    }
    ++i;
  }
  end_sentence(last_end);
  if (in_title) set_title(n);
}

void Score(xlt_summarizer& s) {
  std::map<std::string, int> counts;
  std::vector<std::vector<std::string>> stems(s.sentences.size());
  char buffer[256];
  for (size_t k = 0; k < s.sentences.size(); ++k) {
    for (const auto& w : s.sentences[k].words) {
      if (s.stop_words.count(w) != 0) continue;
      const int len = s.lookup(s.stemmer, w.c_str(), buffer, sizeof buffer);
      std::string stem = len >= 0 ? std::string(buffer, static_cast<size_t>(len)) : w;
      ++counts[stem];
      stems[k].push_back(std::move(stem));
    }
  }
  for (size_t k = 0; k < s.sentences.size(); ++k) {
    uint64_t sum = 0;
    for (const auto& stem : stems[k]) sum += static_cast<uint64_t>(counts[stem]);
    s.sentences[k].score =
        stems[k].empty()
            ? 0
            : static_cast<uint32_t>(std::min<uint64_t>(sum * 1000 / stems[k].size(), UINT32_MAX));
  }
}

void FindPhrases(xlt_summarizer& s) {
  std::map<std::string, size_t> index;
  size_t position = 0;
  for (const auto& sentence : s.sentences) {
    std::vector<std::string> run;
    auto flush = [&] {
      for (size_t p = 0; p < run.size(); ++p) {
        std::string text = run[p];
        for (int len = 2; len <= kMaxPhraseWords && p + len <= run.size(); ++len) {
          text += " " + run[p + len - 1];
          auto [it, fresh] = index.emplace(text, s.phrases.size());
          if (fresh) s.phrases.push_back({text, 0, len, position + p});
          ++s.phrases[it->second].count;
        }
      }
      position += run.size() + 1;
      run.clear();
    };
    for (const auto& w : sentence.words) {
      if (s.stop_words.count(w) != 0 || s.phrase_stop_words.count(w) != 0) {
        flush();
      } else {
        run.push_back(w);
      }
    }
    flush();
  }
  std::stable_sort(s.phrases.begin(), s.phrases.end(), [](const auto& a, const auto& b) {
    if (a.count != b.count) return a.count > b.count;
    if (a.words != b.words) return a.words > b.words;
    return a.first < b.first;
  });
}

}  // namespace

int xlt_init_library() { return XLT_OK; }
void xlt_free_library() {}

xlt_fsm* xlt_make_fsm(const char* path) {
  auto* fsm = new xlt_fsm;
  std::vector<std::string> lines;
  int rc = ReadDataFile(path, kStemmerHeader, lines);
  if (rc == XLT_OK) {
    fsm->stemmer = true;
    for (const auto& line : lines) {
      const auto f = Fields(line);
      if (f.empty() || f.size() > 2) {
        fsm->error = XLT_ERR_FILE_FORMAT;
        return fsm;
      }
      fsm->suffixes.emplace_back(lumora::Cp1252Lower(f[0]),
                                 f.size() == 2 ? lumora::Cp1252Lower(f[1]) : "");
    }
    std::stable_sort(fsm->suffixes.begin(), fsm->suffixes.end(),
                     [](const auto& a, const auto& b) { return a.first.size() > b.first.size(); });
    return fsm;
  }
  if (rc == XLT_ERR_FILE_FORMAT) {
    lines.clear();
    rc = ReadWordSet(path, kTokenizerHeader, fsm->block_tags);
  }
  fsm->error = rc;
  return fsm;
}

int xlt_object_error_code(const xlt_fsm* object) {
  return object ? object->error : XLT_ERR_ARGUMENT;
}
int xlt_object_error_code(const xlt_client_dict* object) {
  return object ? object->error : XLT_ERR_ARGUMENT;
}
int xlt_object_error_code(const xlt_tokenizer* object) {
  return object ? object->error : XLT_ERR_ARGUMENT;
}

xlt_client_dict* xlt_make_client_dict(int, int) { return new xlt_client_dict; }

int xlt_load_entries(const char* path, int, xlt_client_dict* dictionary) {
  if (dictionary == nullptr) return -XLT_ERR_ARGUMENT;
  const size_t before = dictionary->abbreviations.size();
  const int rc = ReadWordSet(path, kDictionaryHeader, dictionary->abbreviations);
  if (rc != XLT_OK) return -rc;
  return static_cast<int>(dictionary->abbreviations.size() - before);
}

xlt_tokenizer* xlt_make_tokenizer(xlt_fsm* machine, int, xlt_client_dict* dictionary) {
  auto* tok = new xlt_tokenizer;
  if (machine == nullptr || machine->error != XLT_OK || machine->stemmer) {
    tok->error = XLT_ERR_ARGUMENT;
    return tok;
  }
  tok->block_tags = machine->block_tags;
  if (dictionary != nullptr) tok->abbreviations = dictionary->abbreviations;
  return tok;
}

xlt_summarizer* xlt_make_summarizer(xlt_stem_lookup lookup, xlt_fsm* stemmer,
                                    const char* summary_file, const char* phrase_file, int,
                                    int* error) {
  int rc = XLT_OK;
  auto* s = new xlt_summarizer;
  if (lookup == nullptr || stemmer == nullptr || !stemmer->stemmer || stemmer->error != XLT_OK) {
    rc = XLT_ERR_ARGUMENT;
  }
  if (rc == XLT_OK) rc = ReadWordSet(summary_file, kSummaryHeader, s->stop_words);
  if (rc == XLT_OK) rc = ReadWordSet(phrase_file, kPhrasesHeader, s->phrase_stop_words);
  if (error != nullptr) *error = rc;
  if (rc != XLT_OK) {
    delete s;
    return nullptr;
  }
  s->lookup = lookup;
  s->stemmer = stemmer;
  return s;
}

int xlt_lookup_with_transduction(xlt_fsm* stemmer, int max_length, const char* word, char* out,
                                 int mode, int out_size, int, int) {
  if (stemmer == nullptr || !stemmer->stemmer || word == nullptr || out == nullptr ||
      out_size < 1 || mode != kStemMode || max_length < 0) {
    return -XLT_ERR_ARGUMENT;
  }
  std::string w(word, strnlen(word, static_cast<size_t>(max_length)));
  w = lumora::Cp1252Lower(w);
  for (const auto& [suffix, replacement] : stemmer->suffixes) {
    if (w.size() >= suffix.size() + kMinStem &&
        w.compare(w.size() - suffix.size(), suffix.size(), suffix) == 0) {
      w = w.substr(0, w.size() - suffix.size()) + replacement;
      break;
    }
  }
  const size_t len = std::min(w.size(), static_cast<size_t>(out_size - 1));
  memcpy(out, w.data(), len);
  out[len] = '\0';
  return static_cast<int>(len);
}

int xlt_summarize(xlt_summarizer* s, xlt_tokenizer* tok, xlt_read_function read, void* source, int,
                  int) {
  if (s == nullptr || tok == nullptr || tok->error != XLT_OK || read == nullptr) {
    return XLT_ERR_ARGUMENT;
  }
  s->summarized = false;
  s->sentences.clear();
  s->phrases.clear();
  std::string doc;
  char buffer[4096];
  for (;;) {
    const int got = read(source, buffer, sizeof buffer);
    if (got < 0 || got > static_cast<int>(sizeof buffer)) return XLT_ERR_READ;
    if (got == 0) break;
    if (doc.size() + static_cast<size_t>(got) > static_cast<size_t>(kXltMaxDocument)) {
      return XLT_ERR_TOO_LARGE;
    }
    doc.append(buffer, static_cast<size_t>(got));
  }
  std::vector<Range> body;
  Range title{0, 0};
  FindSentences(doc, *tok, body, title, s->has_title);
  if (s->has_title) s->sentences.push_back({title, 0, RangeWords(doc, title)});
  for (const Range& r : body) s->sentences.push_back({r, 0, RangeWords(doc, r)});
  Score(*s);
  FindPhrases(*s);
  s->summarized = true;
  return XLT_OK;
}

int xlt_summary_document_sents(xlt_summarizer* s) {
  if (s == nullptr) return -XLT_ERR_ARGUMENT;
  if (!s->summarized) return -XLT_ERR_NOT_SUMMARIZED;
  return static_cast<int>(s->sentences.size());
}

int xlt_extract_sents(xlt_summarizer* s, xlt_extract* records, int n) {
  if (s == nullptr || n < 0 || (n > 0 && records == nullptr)) return -XLT_ERR_ARGUMENT;
  if (!s->summarized) return -XLT_ERR_NOT_SUMMARIZED;
  const size_t total = s->sentences.size();
  const size_t want = std::min(static_cast<size_t>(n), total);
  if (want == 0) return 0;
  const size_t first = s->has_title ? 1 : 0;
  std::vector<size_t> chosen;
  if (s->has_title) chosen.push_back(0);
  std::vector<size_t> rest;
  for (size_t k = first; k < total; ++k) rest.push_back(k);
  std::stable_sort(rest.begin(), rest.end(), [&](size_t a, size_t b) {
    return s->sentences[a].score > s->sentences[b].score;
  });
  rest.resize(want - chosen.size());
  std::sort(rest.begin(), rest.end());
  chosen.insert(chosen.end(), rest.begin(), rest.end());
  for (size_t k = 0; k < chosen.size(); ++k) {
    const auto& sentence = s->sentences[chosen[k]];
    records[k] = {static_cast<uint32_t>(sentence.range.offset),
                  static_cast<uint32_t>(sentence.range.length), sentence.score};
  }
  return static_cast<int>(chosen.size());
}

int xlt_extract_keyphrases(xlt_summarizer* s, char* buffer, int size, xlt_extract* records, int n) {
  if (s == nullptr || n < 0 || size < 0 || (n > 0 && (records == nullptr || buffer == nullptr))) {
    return -XLT_ERR_ARGUMENT;
  }
  if (!s->summarized) return -XLT_ERR_NOT_SUMMARIZED;
  int placed = 0;
  size_t used = 0;
  for (const auto& p : s->phrases) {
    if (placed >= n || p.text.size() > static_cast<size_t>(size) - used) break;
    memcpy(buffer + used, p.text.data(), p.text.size());
    records[placed++] = {static_cast<uint32_t>(used), static_cast<uint32_t>(p.text.size()),
                         static_cast<uint32_t>(p.count)};
    used += p.text.size();
  }
  return placed;
}

char* xlt_error_message(int code, char* buffer, int size) {
  if (buffer == nullptr || size < 1) return buffer;
  const char* text = "Unknown error.";
  switch (code < 0 ? -code : code) {
    case XLT_OK:
      text = "No error.";
      break;
    case XLT_ERR_FILE_OPEN:
      text = "A data file could not be opened.";
      break;
    case XLT_ERR_FILE_FORMAT:
      text = "A data file is not of the expected kind.";
      break;
    case XLT_ERR_ARGUMENT:
      text = "An argument is missing or not valid.";
      break;
    case XLT_ERR_READ:
      text = "The document could not be read.";
      break;
    case XLT_ERR_TOO_LARGE:
      text = "The document is too large.";
      break;
    case XLT_ERR_NOT_SUMMARIZED:
      text = "No document has been summarized.";
      break;
  }
  snprintf(buffer, static_cast<size_t>(size), "%s", text);
  return buffer;
}

void xlt_free_summarizer(xlt_summarizer* summarizer) { delete summarizer; }
void xlt_free_tokenizer(xlt_tokenizer* tokenizer) { delete tokenizer; }
void xlt_free_fsm(xlt_fsm* machine) { delete machine; }
void xlt_free_client_dict(xlt_client_dict* dictionary) { delete dictionary; }
