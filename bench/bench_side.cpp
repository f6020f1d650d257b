// The shared command line and timing loops of the engines' programs.
#include "bench/bench_side.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <sstream>

namespace bench {

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

int IndexMode(const std::string& corpus, const std::string& folder, Engine* engine) {
  CorpusReader reader(corpus);
  CorpusDoc doc;
  uint64_t docs = 0, text_bytes = 0;
  Clock::duration engine_time{};
  auto start = Clock::now();
  engine->BeginIndex(folder);
  engine_time += Clock::now() - start;
  while (reader.Next(&doc)) {
    ++docs;
    text_bytes += doc.text.size();
    engine->Prepare(&doc);
    start = Clock::now();
    engine->AddDocument(doc);
    engine_time += Clock::now() - start;
  }
  start = Clock::now();
  engine->EndIndex();
  engine_time += Clock::now() - start;
  std::printf("docs %llu\ntext_bytes %llu\nseconds %.6f\n", static_cast<unsigned long long>(docs),
              static_cast<unsigned long long>(text_bytes), Seconds(engine_time));
  return 0;
}

int QueryMode(const std::string& folder, const std::string& queries, int repeats, Engine* engine) {
  const std::vector<Query> set = LoadQueries(queries);
  engine->OpenForQueries(folder);
  std::vector<double> times;
  for (size_t i = 0; i < set.size(); ++i) {
    // The first run warms the caches and gives the count; only the repeats
    // are timed.
    const uint64_t count = engine->RunQuery(set[i]);
    times.clear();
    for (int r = 0; r < repeats; ++r) {
      const auto start = Clock::now();
      const uint64_t again = engine->RunQuery(set[i]);
      times.push_back(Seconds(Clock::now() - start) * 1000.0);
      if (again != count) throw std::runtime_error("result count changed between runs");
    }
    std::nth_element(times.begin(), times.begin() + times.size() / 2, times.end());
    std::printf("query %zu %.6f %llu\n", i, times[times.size() / 2],
                static_cast<unsigned long long>(count));
  }
  return 0;
}

int ResultsMode(const std::string& folder, const std::string& queries, Engine* engine) {
  const std::vector<Query> set = LoadQueries(queries);
  engine->OpenForQueries(folder);
  std::vector<std::string> names;
  engine->names = &names;
  for (size_t i = 0; i < set.size(); ++i) {
    names.clear();
    const uint64_t count = engine->RunQuery(set[i]);
    std::printf("query %zu %llu\n", i, static_cast<unsigned long long>(count));
    for (const std::string& name : names) std::printf("  %s\n", name.c_str());
  }
  engine->names = nullptr;
  return 0;
}

}  // namespace

std::vector<Query> LoadQueries(const std::string& path) {
  std::ifstream in(path);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::vector<Query> out;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    Query q;
    if (!(fields >> q.cls) || q.cls[0] == '#') continue;
    for (std::string w; fields >> w;) q.words.push_back(w);
    if (q.words.empty()) throw std::runtime_error("query without words: " + line);
    out.push_back(std::move(q));
  }
  return out;
}

std::string Join(const std::vector<std::string>& words, const char* between) {
  std::string out;
  for (const auto& w : words) {
    if (!out.empty()) out += between;
    out += w;
  }
  return out;
}

int BenchMain(int argc, char** argv, Engine* engine) {
  const std::string mode = argc > 1 ? argv[1] : "";
  try {
    if (mode == "index" && argc == 4) return IndexMode(argv[2], argv[3], engine);
    if (mode == "query" && argc == 5) {
      const int repeats = std::atoi(argv[4]);
      if (repeats < 1) throw std::runtime_error("repeats must be at least 1");
      return QueryMode(argv[2], argv[3], repeats, engine);
    }
    if (mode == "results" && argc == 4) return ResultsMode(argv[2], argv[3], engine);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", argv[0], e.what());
    return 1;
  }
  std::fprintf(stderr,
               "usage: %s index <corpus> <folder>\n"
               "       %s query <folder> <queries> <repeats>\n"
               "       %s results <folder> <queries>\n",
               argv[0], argv[0], argv[0]);
  return 2;
}

}  // namespace bench
