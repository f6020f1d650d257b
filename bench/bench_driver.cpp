// Runs the three engines' programs as child processes, each alone on the
// machine's attention and single-threaded, and prints their figures side by
// side: a table, the goals, then per figure one "<figure> ours=X xapian=Y
// fts5=Z" line, its spread and its ratios. Each child's peak memory is its
// own (wait4's ru_maxrss), so the bench starts the children itself instead
// of going through a shell.
//
//   bench_driver <bin folder> <corpus> <queries> <work folder> <rounds>
//                <query repeats>
//
// The machine's load moves from second to second, so the engines take
// turns round by round (ours, Xapian, FTS5, ours again...), first indexing,
// then querying, and each figure is the median over the rounds, printed
// with the smallest and largest round. In a query round each engine's
// program opens its index, runs every query once untimed and then <query
// repeats> times, and gives each query's median; a class's figure in that
// round is the mean of its queries' medians. Each time on the clock has the
// CPU time of the same spans beside it (index_cpu_seconds,
// query_cpu_ms_<class>): the engine's whole process, every thread counted,
// and steadier than the clock on a loaded machine.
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
  if (v.empty()) return NAN;
  const size_t half = v.size() / 2;
  return v.size() % 2 == 1 ? v[half] : (v[half - 1] + v[half]) / 2;
}

// A figure over the rounds: the median and the extremes.
struct Spread {
  double median = NAN, low = NAN, high = NAN;
};

Spread SpreadOf(const std::vector<double>& v) {
  Spread s;
  if (v.empty()) return s;
  s.median = Median(v);
  s.low = *std::min_element(v.begin(), v.end());
  s.high = *std::max_element(v.begin(), v.end());
  return s;
}

struct Side {
  std::string name;
  std::string program;
  bool index_ok = true;
  bool query_ok = true;
  double docs = 0, text_bytes = 0;
  // One entry per round.
  std::vector<double> seconds, cpu_seconds, index_rss_mb, query_rss_mb;
  uint64_t index_bytes = 0;
  // Per query, its median in each round, on the clock and in CPU; and its
  // result count.
  std::vector<std::vector<double>> query_ms, query_cpu_ms;
  std::vector<uint64_t> counts;
};

std::string Num(double v, int decimals) {
  if (std::isnan(v)) return "n/a";
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, v);
  return text;
}

// A figure: per side, its value in each round.
struct Figure {
  std::string name;
  int decimals = 3;
  std::vector<std::vector<double>> rounds;  // [side][round]
};

int RunBench(int argc, char** argv) {
  if (argc != 7) {
    std::fprintf(stderr,
                 "usage: %s <bin folder> <corpus> <queries> <work folder> <rounds> "
                 "<query repeats>\n",
                 argv[0]);
    return 2;
  }
  const fs::path bin = argv[1], work = argv[4];
  const std::string corpus = argv[2], queries_path = argv[3];
  const int rounds = std::max(1, std::atoi(argv[5]));
  const std::string repeats = std::to_string(std::max(1, std::atoi(argv[6])));
  const std::vector<bench::Query> queries = bench::LoadQueries(queries_path);
  fs::create_directories(work);
  const std::string out_path = (work / "child.out").string();

  std::vector<Side> sides;
  for (const char* name : kSides) {
    Side side;
    side.name = name;
    side.program = (bin / (std::string("bench_") + name)).string();
    side.query_ms.resize(queries.size());
    side.query_cpu_ms.resize(queries.size());
    side.counts.assign(queries.size(), 0);
    sides.push_back(std::move(side));
  }

  for (int round = 0; round < rounds; ++round) {
    for (Side& side : sides) {
      if (!side.index_ok) continue;
      const fs::path folder = work / side.name;
      fs::remove_all(folder);
      std::printf("indexing: round %d of %d, %s\n", round + 1, rounds, side.name.c_str());
      std::fflush(stdout);
      const ChildResult r = RunChild({side.program, "index", corpus, folder.string()}, out_path);
      if (!r.ok) {
        side.index_ok = side.query_ok = false;
        continue;
      }
      auto keys = ParseKeys(r.out);
      side.docs = keys["docs"];
      side.text_bytes = keys["text_bytes"];
      side.seconds.push_back(keys["seconds"]);
      side.cpu_seconds.push_back(keys["cpu_seconds"]);
      side.index_rss_mb.push_back(r.max_rss_kib / 1024.0);
      side.index_bytes = FolderBytes(folder);
    }
  }
  for (int round = 0; round < rounds; ++round) {
    for (Side& side : sides) {
      if (!side.query_ok) continue;
      std::printf("querying: round %d of %d, %s\n", round + 1, rounds, side.name.c_str());
      std::fflush(stdout);
      const ChildResult r = RunChild(
          {side.program, "query", (work / side.name).string(), queries_path, repeats}, out_path);
      if (!r.ok) {
        side.query_ok = false;
        continue;
      }
      side.query_rss_mb.push_back(r.max_rss_kib / 1024.0);
      std::vector<bool> seen(queries.size(), false);
      std::istringstream in(r.out);
      std::string line, word;
      size_t i;
      double ms, cpu_ms;
      uint64_t count;
      while (std::getline(in, line)) {
        std::istringstream fields(line);
        if (!(fields >> word >> i >> ms >> count >> cpu_ms)) continue;
        if (word != "query" || i >= queries.size() || seen[i]) continue;
        seen[i] = true;
        side.query_ms[i].push_back(ms);
        side.query_cpu_ms[i].push_back(cpu_ms);
        side.counts[i] = count;
      }
      if (std::find(seen.begin(), seen.end(), false) != seen.end()) side.query_ok = false;
    }
  }

  // Figures, in the order the FIGURE lines print them.
  std::vector<Figure> figures;
  auto add = [&](const std::string& name, int decimals, auto per_round) {
    Figure f{name, decimals, {}};
    for (const Side& s : sides) f.rounds.push_back(per_round(s));
    figures.push_back(std::move(f));
  };
  // Per round, `amount` indexed per second.
  auto rate = [](const Side& s, double amount) {
    std::vector<double> v;
    if (s.index_ok)
      for (double sec : s.seconds) v.push_back(amount / sec);
    return v;
  };
  add("index_docs_per_s", 3, [&](const Side& s) { return rate(s, s.docs); });
  add("index_mb_per_s", 3, [&](const Side& s) { return rate(s, s.text_bytes / 1048576.0); });
  add("index_seconds", 3,
      [](const Side& s) { return s.index_ok ? s.seconds : std::vector<double>{}; });
  add("index_cpu_seconds", 3,
      [](const Side& s) { return s.index_ok ? s.cpu_seconds : std::vector<double>{}; });
  add("index_bytes", 0, [](const Side& s) {
    return s.index_ok ? std::vector<double>{static_cast<double>(s.index_bytes)}
                      : std::vector<double>{};
  });
  add("index_rss_mb", 1,
      [](const Side& s) { return s.index_ok ? s.index_rss_mb : std::vector<double>{}; });
  add("peak_rss_mb", 1, [](const Side& s) {
    if (!s.index_ok || s.index_rss_mb.empty()) return std::vector<double>{};
    double peak = *std::max_element(s.index_rss_mb.begin(), s.index_rss_mb.end());
    for (double q : s.query_rss_mb) peak = std::max(peak, q);
    return std::vector<double>{peak};
  });
  // Per round, the mean over the class's queries of a per-query figure.
  auto class_mean = [&](const char* cls, std::vector<std::vector<double>> Side::*per_query) {
    return [&, cls, per_query](const Side& s) {
      std::vector<double> v;
      if (!s.query_ok) return v;
      for (size_t round = 0; round < s.query_rss_mb.size(); ++round) {
        double sum = 0;
        int n = 0;
        for (size_t i = 0; i < queries.size(); ++i)
          if (queries[i].cls == cls) sum += (s.*per_query)[i][round], ++n;
        if (n > 0) v.push_back(sum / n);
      }
      return v;
    };
  };
  for (const char* cls : kClasses) {
    add(std::string("query_ms_") + cls, 3, class_mean(cls, &Side::query_ms));
    add(std::string("query_cpu_ms_") + cls, 3, class_mean(cls, &Side::query_cpu_ms));
  }

  std::printf("\n%-26s %22s %22s %22s\n", "median [lowest..highest]", "ours", "xapian", "fts5");
  std::printf("%-26s", "documents");
  for (const Side& s : sides) std::printf(" %22s", Num(s.index_ok ? s.docs : NAN, 0).c_str());
  std::printf("\n%-26s", "text MiB");
  for (const Side& s : sides)
    std::printf(" %22s", Num(s.index_ok ? s.text_bytes / 1048576.0 : NAN, 2).c_str());
  std::printf("\n");
  for (const Figure& f : figures) {
    std::printf("%-26s", f.name.c_str());
    for (const auto& v : f.rounds) {
      const Spread s = SpreadOf(v);
      std::string cell = Num(s.median, f.decimals);
      if (v.size() > 1)
        cell += " [" + Num(s.low, f.decimals) + ".." + Num(s.high, f.decimals) + "]";
      std::printf(" %22s", cell.c_str());
    }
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
          Num(Median(s.query_ms[i]), 3) + " (" + std::to_string(s.counts[i]) + ")";
      std::printf(" %20s", cell.c_str());
    }
    std::printf("\n");
  }
  std::printf(
      "per query: the median over the rounds; counts: ours as IdxStartSearch reports them "
      "(estimated when ranking stops early), xapian's estimate, fts5 exact\n");

  // Goals: indexing at least half as fast as FTS5 and no slower than
  // Xapian, every query class at or below Xapian's latency, the index
  // within 1.5 times Xapian's size.
  std::printf("\n");
  bool all_ran = true;
  for (const Side& s : sides) all_ran = all_ran && s.index_ok && s.query_ok;
  for (const Figure& f : figures) {
    const double ours = SpreadOf(f.rounds[0]).median, xapian = SpreadOf(f.rounds[1]).median,
                 fts5 = SpreadOf(f.rounds[2]).median;
    const char* verdict = nullptr;
    double other = xapian;
    if (f.name == "index_docs_per_s") {
      verdict = ours >= xapian ? "met" : "MISSED";
    } else if (f.name == "index_mb_per_s") {
      other = fts5;
      verdict = ours >= xapian && ours >= 0.5 * fts5 ? "met" : "MISSED";
    } else if (f.name == "index_bytes") {
      verdict = ours <= 1.5 * xapian ? "met" : "MISSED";
    } else if (f.name.rfind("query_ms_", 0) == 0) {
      verdict = ours <= xapian ? "met" : "MISSED";
    }
    if (verdict == nullptr) continue;
    if (std::isnan(ours) || std::isnan(other)) verdict = "not measured";
    std::printf("goal %-20s %s\n", f.name.c_str(), verdict);
  }
  std::printf("\n");
  for (const Figure& f : figures) {
    Spread s[kSideCount];
    for (int i = 0; i < kSideCount; ++i) s[i] = SpreadOf(f.rounds[i]);
    std::printf("%s ours=%s xapian=%s fts5=%s\n", f.name.c_str(),
                Num(s[0].median, f.decimals).c_str(), Num(s[1].median, f.decimals).c_str(),
                Num(s[2].median, f.decimals).c_str());
    std::printf("spread %s", f.name.c_str());
    for (int i = 0; i < kSideCount; ++i)
      std::printf(" %s=%s..%s", kSides[i], Num(s[i].low, f.decimals).c_str(),
                  Num(s[i].high, f.decimals).c_str());
    std::printf(" rounds=%d\n", rounds);
    std::printf("ratio %s ours/xapian=%s ours/fts5=%s\n", f.name.c_str(),
                Num(s[0].median / s[1].median, 3).c_str(),
                Num(s[0].median / s[2].median, 3).c_str());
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
