// The benchmark's text corpus: one file holding every document's name and
// plain text (Windows-1252, as the indexer hands text to the index), made
// once by corpus_build and read, document by document, by each engine's
// program so that the corpus never sits whole in an engine's memory.
//
// Layout (a cache of the bench, not a format of the system):
//   "lumora-bench-corpus 1\n"
//   per document: decimal name length, one blank, decimal text length, "\n",
//                 the name bytes, the text bytes
#pragma once

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <string>

#include "platform/cp1252.h"

namespace bench {

inline constexpr const char* kCorpusMagic = "lumora-bench-corpus 1";
// No document of the corpus comes near this; a larger length is a damaged
// cache.
inline constexpr uint64_t kMaxCorpusField = 1u << 30;

struct CorpusDoc {
  std::string name;
  std::string text;  // Windows-1252
};

class CorpusWriter {
 public:
  explicit CorpusWriter(const std::string& path) : out_(path, std::ios::binary | std::ios::trunc) {
    if (!out_) throw std::runtime_error("cannot write " + path);
    out_ << kCorpusMagic << '\n';
  }
  void Add(const std::string& name, const std::string& text) {
    out_ << name.size() << ' ' << text.size() << '\n';
    out_.write(name.data(), static_cast<std::streamsize>(name.size()));
    out_.write(text.data(), static_cast<std::streamsize>(text.size()));
  }
  void Close() {
    out_.close();
    if (!out_) throw std::runtime_error("corpus write failed");
  }

 private:
  std::ofstream out_;
};

class CorpusReader {
 public:
  explicit CorpusReader(const std::string& path) : in_(path, std::ios::binary) {
    std::string magic;
    if (!in_ || !std::getline(in_, magic) || magic != kCorpusMagic)
      throw std::runtime_error("not a bench corpus: " + path);
  }
  // False at the end of the corpus; throws on a damaged one.
  bool Next(CorpusDoc* doc) {
    uint64_t name_length = 0, text_length = 0;
    if (!(in_ >> name_length)) {
      if (in_.eof()) return false;
      throw std::runtime_error("damaged corpus header");
    }
    if (!(in_ >> text_length) || in_.get() != '\n' || name_length > kMaxCorpusField ||
        text_length > kMaxCorpusField)
      throw std::runtime_error("damaged corpus header");
    doc->name.resize(name_length);
    doc->text.resize(text_length);
    in_.read(doc->name.data(), static_cast<std::streamsize>(name_length));
    in_.read(doc->text.data(), static_cast<std::streamsize>(text_length));
    if (!in_) throw std::runtime_error("truncated corpus");
    return true;
  }

 private:
  std::ifstream in_;
};

// Writes `copies` copies of the corpus at `in` to `out`, copy by copy in the
// original's order: the first keeps every name, copy k (from 1) names each
// document "copy<k>/<name>", so that every document is distinct. Returns the
// number of documents written.
inline uint64_t ScaleCorpus(const std::string& in, const std::string& out, int copies) {
  CorpusWriter writer(out);
  CorpusDoc doc;
  uint64_t docs = 0;
  for (int k = 0; k < copies; ++k) {
    CorpusReader reader(in);
    while (reader.Next(&doc)) {
      writer.Add(k == 0 ? doc.name : "copy" + std::to_string(k) + "/" + doc.name, doc.text);
      ++docs;
    }
  }
  writer.Close();
  return docs;
}

// Windows-1252 to UTF-8 for the engines that take UTF-8; the five unassigned
// bytes become a blank, as characters the code page cannot hold do.
inline void Cp1252ToUtf8(const std::string& in, std::string* out) {
  out->clear();
  out->reserve(in.size() + in.size() / 8);
  for (unsigned char c : in) {
    uint32_t cp = lumora::Cp1252ToUnicode(c);
    if (cp == 0 && c != 0) cp = ' ';
    if (cp < 0x80) {
      out->push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      out->push_back(static_cast<char>(0xC0 | (cp >> 6)));
      out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out->push_back(static_cast<char>(0xE0 | (cp >> 12)));
      out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }
}

}  // namespace bench
