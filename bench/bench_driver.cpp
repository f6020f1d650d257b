// Runs the three engines' programs as child processes, each alone on the
// machine's attention and single-threaded, and prints their figures side by
// side: a table, the goals, then one "FIGURE ours=X xapian=Y fts5=Z" line
// per figure. Each child's peak memory is its own (wait4's ru_maxrss), so
// the bench starts the children itself instead of going through a shell.
//
//   bench_driver <bin folder> <corpus> <queries> <work folder> <index runs>
//                <query repeats>
//
// Indexing runs <index runs> times per engine, the engines taking turns;
// the speed is that of the median run, the size that of the last index.
// A query's latency is the median of its repeats; a class's figure is the
// mean of its queries' medians.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "bench/bench_side.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

const char* const kSides[] = {"ours", "xapian", "fts5"};
constexpr int kSideCount = 3;
const char* const kClasses[] = {"word", "and", "or", "phrase", "near", "wildcard"};

struct ChildResult {
  bool ok = false;
  std::string out;
  long max_rss_kib = 0;
};

// Runs argv with its standard output in out_path; stderr stays ours.
ChildResult RunChild(const std::vector<std::string>& argv, const std::string& out_path) {
  ChildResult result;
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    std::fprintf(stderr, "cannot start %s\n", args[0]);
    return result;
  }
  int status = 0;
  struct rusage usage {};
  while (wait4(pid, &status, 0, &usage) < 0) {
    if (errno != EINTR) return result;
  }
  result.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  if (!result.ok) std::fprintf(stderr, "%s %s failed (status %d)\n", args[0], args[1], status);
  result.max_rss_kib = usage.ru_maxrss;
  std::ifstream in(out_path);
  std::stringstream text;
  text << in.rdbuf();
  result.out = text.str();
  return result;
}

std::map<std::string, double> ParseKeys(const std::string& out) {
  std::map<std::string, double> keys;
  std::istringstream in(out);
  std::string key;
  double value;
  while (in >> key >> value) keys[key] = value;
  return keys;
}

uint64_t FolderBytes(const fs::path& folder) {
  uint64_t total = 0;
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    if (entry.is_regular_file()) total += entry.file_size();
  return total;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? NAN : v[v.size() / 2];
}

struct QueryFigure {
  double ms = NAN;
  uint64_t count = 0;
};

struct Side {
  std::string name;
  std::string program;
  bool index_ok = true;
  bool query_ok = false;
  double docs = 0, text_bytes = 0;
  std::vector<double> seconds;
  long index_rss_kib = 0, query_rss_kib = 0;
  uint64_t index_bytes = 0;
  std::vector<QueryFigure> queries;

  double Seconds() const { return Median(seconds); }
};

std::string Num(double v, int decimals) {
  if (std::isnan(v)) return "n/a";
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, v);
  return text;
}

int RunBench(int argc, char** argv) {
  if (argc != 7) {
    std::fprintf(stderr,
                 "usage: %s <bin folder> <corpus> <queries> <work folder> <index runs> "
                 "<query repeats>\n",
                 argv[0]);
    return 2;
  }
  const fs::path bin = argv[1], work = argv[4];
  const std::string corpus = argv[2], queries_path = argv[3];
  const int runs = std::max(1, std::atoi(argv[5]));
  const std::string repeats = std::to_string(std::max(1, std::atoi(argv[6])));
  const std::vector<bench::Query> queries = bench::LoadQueries(queries_path);
  fs::create_directories(work);
  const std::string out_path = (work / "child.out").string();

  std::vector<Side> sides;
  for (const char* name : kSides) {
    Side side;
    side.name = name;
    side.program = (bin / (std::string("bench_") + name)).string();
    sides.push_back(std::move(side));
  }

  for (int run = 0; run < runs; ++run) {
    for (Side& side : sides) {
      if (!side.index_ok) continue;
      const fs::path folder = work / side.name;
      fs::remove_all(folder);
      std::printf("indexing: %s, run %d of %d\n", side.name.c_str(), run + 1, runs);
      std::fflush(stdout);
      const ChildResult r = RunChild({side.program, "index", corpus, folder.string()}, out_path);
      if (!r.ok) {
        side.index_ok = false;
        continue;
      }
      auto keys = ParseKeys(r.out);
      side.docs = keys["docs"];
      side.text_bytes = keys["text_bytes"];
      side.seconds.push_back(keys["seconds"]);
      side.index_rss_kib = std::max(side.index_rss_kib, r.max_rss_kib);
      side.index_bytes = FolderBytes(folder);
    }
  }
  for (Side& side : sides) {
    if (!side.index_ok) continue;
    std::printf("querying: %s\n", side.name.c_str());
    std::fflush(stdout);
    const ChildResult r = RunChild(
        {side.program, "query", (work / side.name).string(), queries_path, repeats}, out_path);
    side.query_rss_kib = r.max_rss_kib;
    side.queries.assign(queries.size(), QueryFigure{});
    std::istringstream in(r.out);
    std::string word;
    size_t i;
    QueryFigure f;
    while (in >> word >> i >> f.ms >> f.count)
      if (word == "query" && i < queries.size()) side.queries[i] = f;
    side.query_ok = r.ok;
  }

  // Figures, in the order the FIGURE lines print them.
  std::vector<std::pair<std::string, std::vector<double>>> figures;
  auto add = [&](const std::string& name, auto value) {
    std::vector<double> v;
    for (const Side& s : sides) v.push_back(value(s));
    figures.emplace_back(name, v);
  };
  add("index_docs_per_s",
      [](const Side& s) -> double { return s.index_ok ? s.docs / s.Seconds() : NAN; });
  add("index_mb_per_s", [](const Side& s) -> double {
    return s.index_ok ? s.text_bytes / 1048576.0 / s.Seconds() : NAN;
  });
  add("index_bytes", [](const Side& s) -> double {
    return s.index_ok ? static_cast<double>(s.index_bytes) : NAN;
  });
  add("peak_rss_mb", [](const Side& s) -> double {
    return s.index_ok ? std::max(s.index_rss_kib, s.query_rss_kib) / 1024.0 : NAN;
  });
  for (const char* cls : kClasses) {
    add(std::string("query_ms_") + cls, [&](const Side& s) -> double {
      if (!s.query_ok) return NAN;
      double sum = 0;
      int n = 0;
      for (size_t i = 0; i < queries.size(); ++i)
        if (queries[i].cls == cls) sum += s.queries[i].ms, ++n;
      return n > 0 ? sum / n : NAN;
    });
  }

  std::printf("\n%-34s %14s %14s %14s\n", "", "ours", "xapian", "fts5");
  auto row = [&](const char* label, auto value, int decimals) {
    std::printf("%-34s", label);
    for (const Side& s : sides) std::printf(" %14s", Num(value(s), decimals).c_str());
    std::printf("\n");
  };
  row(
      "documents", [](const Side& s) -> double { return s.index_ok ? s.docs : NAN; }, 0);
  row(
      "text MiB",
      [](const Side& s) -> double { return s.index_ok ? s.text_bytes / 1048576.0 : NAN; }, 2);
  row(
      "index seconds (median run)", [](const Side& s) { return s.Seconds(); }, 3);
  row(
      "peak RSS MiB, indexing",
      [](const Side& s) -> double { return s.index_ok ? s.index_rss_kib / 1024.0 : NAN; }, 1);
  row(
      "peak RSS MiB, querying",
      [](const Side& s) -> double { return s.query_ok ? s.query_rss_kib / 1024.0 : NAN; }, 1);
  for (const auto& [name, v] : figures) {
    std::printf("%-34s", name.c_str());
    for (double x : v) std::printf(" %14s", Num(x, name == "index_bytes" ? 0 : 3).c_str());
    std::printf("\n");
  }

  std::printf("\n%-9s %-26s %20s %20s %20s\n", "class", "query", "ours ms (count)",
              "xapian ms (count)", "fts5 ms (count)");
  for (size_t i = 0; i < queries.size(); ++i) {
    std::printf("%-9s %-26s", queries[i].cls.c_str(), bench::Join(queries[i].words, " ").c_str());
    for (const Side& s : sides) {
      if (!s.query_ok) {
        std::printf(" %20s", "n/a");
        continue;
      }
      const std::string cell =
          Num(s.queries[i].ms, 3) + " (" + std::to_string(s.queries[i].count) + ")";
      std::printf(" %20s", cell.c_str());
    }
    std::printf("\n");
  }

  std::printf(
      "counts: ours as IdxStartSearch reports them (estimated when ranking stops early), "
      "xapian's estimate, fts5 exact\n");

  // Goals: indexing at least as fast as Xapian, every query class at or
  // below its latency, the index within 1.5 times its size.
  std::printf("\n");
  bool all_ran = true;
  for (const Side& s : sides) all_ran = all_ran && s.index_ok && s.query_ok;
  for (const auto& [name, v] : figures) {
    const double ours = v[0], xapian = v[1];
    const char* verdict = nullptr;
    if (name == "index_docs_per_s" || name == "index_mb_per_s")
      verdict = ours >= xapian ? "met" : "MISSED";
    else if (name == "index_bytes")
      verdict = ours <= 1.5 * xapian ? "met" : "MISSED";
    else if (name.rfind("query_ms_", 0) == 0)
      verdict = ours <= xapian ? "met" : "MISSED";
    if (verdict == nullptr) continue;
    if (std::isnan(ours) || std::isnan(xapian)) verdict = "not measured";
    std::printf("goal %-20s %s\n", name.c_str(), verdict);
  }
  std::printf("\n");
  for (const auto& [name, v] : figures) {
    const int decimals = name == "index_bytes" ? 0 : 3;
    std::printf("%s ours=%s xapian=%s fts5=%s\n", name.c_str(), Num(v[0], decimals).c_str(),
                Num(v[1], decimals).c_str(), Num(v[2], decimals).c_str());
  }
  return all_ran ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return RunBench(argc, argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", argv[0], e.what());
    return 1;
  }
}
