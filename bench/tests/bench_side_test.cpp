// The query set file reads as written.
#include "bench/bench_side.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace bench {
namespace {

TEST(BenchSide, QuerySetReadsClassesAndWordsSkippingComments) {
  const std::string path = (std::filesystem::temp_directory_path() /
                            ("lumora-bench-queries." + std::to_string(std::random_device()())))
                               .string();
  std::ofstream(path) << "# comment\n\nword  python\nphrase new in version\n  near a b  \n";
  const std::vector<Query> q = LoadQueries(path);
  ASSERT_EQ(q.size(), 3u);
  EXPECT_EQ(q[0].cls, "word");
  EXPECT_EQ(Join(q[0].words, "|"), "python");
  EXPECT_EQ(q[1].cls, "phrase");
  EXPECT_EQ(Join(q[1].words, "|"), "new|in|version");
  EXPECT_EQ(Join(q[2].words, "|"), "a|b");
  std::ofstream(path) << "and\n";
  EXPECT_THROW(LoadQueries(path), std::runtime_error);
  std::remove(path.c_str());
}

}  // namespace
}  // namespace bench
