// Turns a folder of HTML pages into the bench corpus, once: each page's
// bytes go through the text extraction of our converter (UTF-8 to
// Windows-1252, script and style dropped, the HTML parser's plain text,
// character references decoded), so every engine indexes the text our
// indexer would. Pages in name order; a page without text is left out.
//
//   corpus_build <html folder> <corpus file>
//   corpus_build --scale <copies> <corpus file> <scaled corpus file>
//     writes the corpus <copies> times over, each copy's names distinct
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bench/corpus.h"
#include "converters/quill/text_extract.h"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
  if (argc == 5 && std::string(argv[1]) == "--scale") {
    try {
      const int copies = std::atoi(argv[2]);
      if (copies < 1) throw std::runtime_error("copies must be at least 1");
      const std::string temp = std::string(argv[4]) + ".tmp";
      const uint64_t docs = bench::ScaleCorpus(argv[3], temp, copies);
      fs::rename(temp, argv[4]);
      std::printf("corpus: %d copies, %llu documents\n", copies,
                  static_cast<unsigned long long>(docs));
      return 0;
    } catch (const std::exception& e) {
      std::fprintf(stderr, "%s: %s\n", argv[0], e.what());
      return 1;
    }
  }
  if (argc != 3) {
    std::fprintf(stderr,
                 "usage: %s <html folder> <corpus file>\n"
                 "       %s --scale <copies> <corpus file> <scaled corpus file>\n",
                 argv[0], argv[0]);
    return 2;
  }
  try {
    const fs::path root = argv[1];
    std::vector<fs::path> pages;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
      if (entry.is_regular_file() && entry.path().extension() == ".html")
        pages.push_back(entry.path());
    }
    std::sort(pages.begin(), pages.end());
    const std::string temp = std::string(argv[2]) + ".tmp";
    bench::CorpusWriter out(temp);
    size_t docs = 0, html_bytes = 0, text_bytes = 0;
    for (const auto& page : pages) {
      std::ifstream in(page, std::ios::binary);
      const std::string bytes((std::istreambuf_iterator<char>(in)),
                              std::istreambuf_iterator<char>());
      if (!in && !in.eof()) throw std::runtime_error("cannot read " + page.string());
      const quill::Extraction text = quill::ExtractText(bytes);
      if (text.text.find_first_not_of(" \t\r\n") == std::string::npos) continue;
      out.Add(fs::relative(page, root).string(), text.text);
      ++docs;
      html_bytes += bytes.size();
      text_bytes += text.text.size();
    }
    out.Close();
    fs::rename(temp, argv[2]);
    std::printf("corpus: %zu documents, %zu bytes of HTML, %zu bytes of text\n", docs, html_bytes,
                text_bytes);
    return docs > 0 ? 0 : 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", argv[0], e.what());
    return 1;
  }
}
