// The shared command line and timing loops of the engines' programs.
#include "bench/bench_side.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <sstream>

namespace bench {

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// CPU seconds of the whole process, every thread of the engine counted.
double CpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + t.tv_nsec / 1e9;
}

int IndexMode(const std::string& corpus, const std::string& folder, Engine* engine) {
  CorpusReader reader(corpus);
  CorpusDoc doc;
  uint64_t docs = 0, text_bytes = 0;
  Clock::duration engine_time{};
  double engine_cpu = 0;
  auto start = Clock::now();
  double cpu_start = CpuSeconds();
  engine->BeginIndex(folder);
  engine_time += Clock::now() - start;
  engine_cpu += CpuSeconds() - cpu_start;
  while (reader.Next(&doc)) {
    ++docs;
    text_bytes += doc.text.size();
    engine->Prepare(&doc);
    start = Clock::now();
    cpu_start = CpuSeconds();
    engine->AddDocument(doc);
    engine_time += Clock::now() - start;
    engine_cpu += CpuSeconds() - cpu_start;
  }
  start = Clock::now();
  cpu_start = CpuSeconds();
  engine->EndIndex();
  engine_time += Clock::now() - start;
  engine_cpu += CpuSeconds() - cpu_start;
  std::printf("docs %llu\ntext_bytes %llu\nseconds %.6f\ncpu_seconds %.6f\n",
              static_cast<unsigned long long>(docs), static_cast<unsigned long long>(text_bytes),
              Seconds(engine_time), engine_cpu);
  return 0;
}

int QueryMode(const std::string& folder, const std::string& queries, int repeats, Engine* engine) {
  const std::vector<Query> set = LoadQueries(queries);
  engine->OpenForQueries(folder);
  std::vector<double> times, cpu_times;
  auto median = [](std::vector<double>* v) {
    std::nth_element(v->begin(), v->begin() + v->size() / 2, v->end());
    return (*v)[v->size() / 2];
  };
  for (size_t i = 0; i < set.size(); ++i) {
    // The first run warms the caches and gives the count; only the repeats
    // are timed.
    const uint64_t count = engine->RunQuery(set[i]);
    times.clear();
    cpu_times.clear();
    for (int r = 0; r < repeats; ++r) {
      const auto start = Clock::now();
      const double cpu_start = CpuSeconds();
      const uint64_t again = engine->RunQuery(set[i]);
      times.push_back(Seconds(Clock::now() - start) * 1000.0);
      cpu_times.push_back((CpuSeconds() - cpu_start) * 1000.0);
      if (again != count) throw std::runtime_error("result count changed between runs");
    }
    const double ms = median(&times);
    std::printf("query %zu %.6f %llu %.6f\n", i, ms, static_cast<unsigned long long>(count),
                median(&cpu_times));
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
