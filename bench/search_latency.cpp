// Search latency as the indexer's searches see it: every query goes through
// IdxStartSearch on the default index folder, reads its first page of
// results and ends, with no other reference held between queries (the
// indexer between crawls), or while a writer thread of the same process
// adds documents and commits (a first crawl).
//
//   search_latency build <folder> <files>
//     a new index of <files> synthetic files (words drawn from a fixed
//     Zipf vocabulary, so that every run builds the same index)
//   search_latency idle <folder> <queries> [rounds]
//   search_latency crawl <folder> <queries> [rounds]
//     run the fixed query set <rounds> times (default 2), one query every
//     few milliseconds, and print
//       <mode> queries N median_ms M p95_ms P max_ms X
//     crawl also prints "crawl documents D commits C" for what the writer
//     did meanwhile. A query's time runs from IdxStartSearch to the end of
//     IdxEndSearch.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "index/AIdxException.h"
#include "index/idx_api.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int32_t kDocTime = 1000000000;
constexpr size_t kVocabulary = 60000;
constexpr int kResultsRead = 25;  // a results page

void Check(IDXSTATUS status, const char* what) {
  if (status == IDX_OK) return;
  char text[64];
  std::snprintf(text, sizeof text, "%s: status 0x%08X", what, status);
  throw std::runtime_error(text);
}

// A fixed generator, so that every run and every build sees one corpus.
struct Random {
  uint64_t state;
  explicit Random(uint64_t seed) : state(seed * 0x9E3779B97F4A7C15ull + 1) {}
  uint64_t Next() {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
  }
  double Unit() { return static_cast<double>(Next() >> 11) / 9007199254740992.0; }
};

// Pronounceable words, distinct by construction (a number in base 20 of
// consonant-vowel pairs).
std::string WordOf(size_t n) {
  static const char kCons[] = "bcdfghjklmnprstvwxzq";
  static const char kVow[] = "aeiou";
  std::string w;
  size_t k = n + 400;  // at least three syllables
  while (k > 0) {
    w += kCons[k % 20];
    w += kVow[(k / 20) % 5];
    k /= 100;
  }
  return w;
}

// Ranks drawn from Zipf's law over the vocabulary (s = 1), by bisecting
// the cumulative weights.
class Zipf {
 public:
  Zipf() : cumulative_(kVocabulary) {
    double sum = 0;
    for (size_t i = 0; i < kVocabulary; ++i) cumulative_[i] = sum += 1.0 / (i + 1);
    for (double& c : cumulative_) c /= sum;
  }
  size_t Draw(Random* r) const {
    return static_cast<size_t>(
        std::lower_bound(cumulative_.begin(), cumulative_.end(), r->Unit()) - cumulative_.begin());
  }

 private:
  std::vector<double> cumulative_;
};

std::string DocName(const char* root, uint64_t n) {
  char name[96];
  std::snprintf(name, sizeof name, "%s/folder%03u/file%07llu.txt", root,
                static_cast<unsigned>(n % 500), static_cast<unsigned long long>(n));
  return name;
}

// Adds file n: 40 to 400 words.
void AddFile(IdxHandle h, const Zipf& zipf, const char* root, uint64_t n, std::string* text) {
  Random r(n + 1);
  const size_t words = 40 + r.Next() % 361;
  text->clear();
  for (size_t i = 0; i < words; ++i) {
    *text += WordOf(zipf.Draw(&r));
    *text += i % 12 == 11 ? ".\n" : " ";
  }
  const std::string name = DocName(root, n);
  Check(IdxAddDoc(h, 1, name.data(), static_cast<uint32_t>(name.size()), kDocTime), "IdxAddDoc");
  char data[16];
  const int length = std::snprintf(data, sizeof data, "%zu", text->size());
  Check(IdxSetDocData(h, data, static_cast<uint16_t>(length)), "IdxSetDocData");
  uint32_t count = 0;
  Check(IdxAddWord(h, text->data(), static_cast<uint32_t>(text->size()), &count), "IdxAddWord");
  Check(IdxAddDocEnd(h, &count), "IdxAddDocEnd");
}

int Build(const std::string& folder, uint64_t files) {
  const Zipf zipf;
  IdxHandle h = nullptr;
  Check(IdxOpen(kIdxOpenCreate, folder.c_str(), &h), "IdxOpen");
  std::string text;
  const auto start = Clock::now();
  for (uint64_t n = 0; n < files; ++n) AddFile(h, zipf, "/home/user/docs", n, &text);
  Check(IdxCommit(h), "IdxCommit");
  Check(IdxClose(h, nullptr), "IdxClose");
  std::printf("built files %llu seconds %.1f\n", static_cast<unsigned long long>(files),
              std::chrono::duration<double>(Clock::now() - start).count());
  return 0;
}

// The fixed query set: words of the middle and the tail of the vocabulary,
// pairs, phrases and prefixes, as people type them.
std::vector<std::pair<std::string, std::string>> Queries(size_t count) {
  std::vector<std::pair<std::string, std::string>> out;  // expression, ranking
  Random r(7);
  for (size_t i = 0; out.size() < count; ++i) {
    const std::string a = WordOf(20 + r.Next() % 3000);
    const std::string b = WordOf(20 + r.Next() % 3000);
    switch (i % 5) {
      case 0:
        out.emplace_back(a, a);
        break;
      case 1:
        out.emplace_back(a + " " + b, a + " " + b);
        break;
      case 2:
        out.emplace_back(a + " OR " + b, a + " " + b);
        break;
      case 3:
        out.emplace_back("\"" + a + " " + b + "\"", a + " " + b);
        break;
      default:
        out.emplace_back(a.substr(0, 4) + "*", a.substr(0, 4) + "*");
        break;
    }
  }
  return out;
}

double RunQuery(const std::string& expression, const std::string& ranking) {
  const auto start = Clock::now();
  int32_t matches = 0, results = 0, terms = 0;
  IdxSearchHandle search = nullptr;
  const IDXSTATUS status = IdxStartSearch(nullptr, expression.c_str(), ranking.c_str(), &matches,
                                          &results, &terms, &search);
  if (status == IDX_E_INDEX_BUSY) return std::chrono::duration<double>(Clock::now() - start).count();
  Check(status, "IdxStartSearch");
  char name[4096], data[4096];
  for (int32_t i = 0; i < results && i < kResultsRead; ++i) {
    uint32_t name_length = 0, data_length = 0;
    int32_t time = 0, score = 0;
    Check(IdxGetSearchResult(search, -1, name, sizeof name, &name_length, data, sizeof data,
                             &data_length, &time, &score),
          "IdxGetSearchResult");
  }
  Check(IdxEndSearch(search), "IdxEndSearch");
  return std::chrono::duration<double>(Clock::now() - start).count();
}

double Percentile(std::vector<double> v, double p) {
  std::sort(v.begin(), v.end());
  const size_t i = static_cast<size_t>(std::ceil(p * static_cast<double>(v.size()))) - 1;
  return v[std::min(i, v.size() - 1)];
}

int Measure(const std::string& mode, const std::string& folder, size_t queries, int rounds) {
  Check(IdxSetDefaultDirectory(folder.c_str()), "IdxSetDefaultDirectory");
  const auto set = Queries(queries);
  std::atomic<bool> stop{false};
  std::atomic<uint64_t> added{0}, commits{0};
  std::thread writer;
  if (mode == "crawl") {
    // The crawl: new files streamed into the open index, committed as the
    // indexer commits (at its flush size, and every 2,000 files).
    IdxHandle h = nullptr;
    Check(IdxOpen(kIdxOpenOrCreate, folder.c_str(), &h), "IdxOpen");
    writer = std::thread([&, h] {
      const Zipf zipf;
      std::string text;
      for (uint64_t n = 0; !stop.load(); ++n) {
        AddFile(h, zipf, "/home/user/new", n, &text);
        added.fetch_add(1);
        if (n % 2000 == 1999) {
          Check(IdxCommit(h), "IdxCommit");
          commits.fetch_add(1);
        }
      }
      Check(IdxClose(h, nullptr), "IdxClose");
    });
    // Let the crawl get going first.
    while (added.load() < 2000) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  std::vector<double> times;
  for (int round = 0; round < rounds; ++round) {
    for (const auto& [expression, ranking] : set) {
      times.push_back(RunQuery(expression, ranking) * 1000.0);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  if (writer.joinable()) {
    stop = true;
    writer.join();
    std::printf("crawl documents %llu commits %llu\n",
                static_cast<unsigned long long>(added.load()),
                static_cast<unsigned long long>(commits.load()));
  }
  std::printf("%s queries %zu median_ms %.2f p95_ms %.2f max_ms %.2f\n", mode.c_str(), times.size(),
              Percentile(times, 0.5), Percentile(times, 0.95), Percentile(times, 1.0));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    const std::string cmd = argc > 1 ? argv[1] : "";
    if (cmd == "build" && argc == 4) return Build(argv[2], std::strtoull(argv[3], nullptr, 10));
    if ((cmd == "idle" || cmd == "crawl") && (argc == 4 || argc == 5))
      return Measure(cmd, argv[2], std::strtoull(argv[3], nullptr, 10),
                     argc == 5 ? std::atoi(argv[4]) : 2);
    std::fprintf(stderr,
                 "usage: %s build <folder> <files> | idle|crawl <folder> <queries> [rounds]\n",
                 argv[0]);
    return 2;
  } catch (AIdxException* e) {
    std::fprintf(stderr, "%s: index fault: %s\n", argv[0], e->what());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", argv[0], e.what());
  }
  return 1;
}
