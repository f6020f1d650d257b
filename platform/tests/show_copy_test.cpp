// Showing folders: how old and how many bytes of copies stay in the small,
// shared runtime folder as new showings are made, and what a process leaves
// at its exit.
#include "platform/shell/show_copy.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/kernel/process.h"
#include "platform/testing/test_root.h"

namespace lumora {
namespace {

namespace fs = std::filesystem;
using std::chrono::minutes;
using std::chrono::seconds;

// A showing of `bytes` (a sparse file: nothing is written) whose folder and
// file were last changed `age` ago.
std::string MakeShowing(uint64_t bytes, fs::file_time_type::duration age) {
  const std::string folder = NewShowFolder();
  EXPECT_FALSE(folder.empty());
  auto file = NewFileIn(folder, "copy.bin");
  EXPECT_TRUE(file.has_value());
  file->fd.reset();
  fs::resize_file(file->path, bytes);
  const auto when = fs::file_time_type::clock::now() - age;
  fs::last_write_time(file->path, when);
  fs::last_write_time(folder, when);
  return folder;
}

TEST(ShowCopy, OldShowingsAndThoseBeyondTheTotalGoAsNewOnesAreMade) {
  constexpr uint64_t kMb = 1 << 20;
  constexpr uint64_t kHalf = kShowMaxBytes / 2;
  const struct {
    const char* what;
    std::vector<std::pair<uint64_t, fs::file_time_type::duration>> showings;  // oldest first
    std::vector<bool> stay;
  } kCases[] = {
      {"past the age bound, small", {{kMb, minutes(6)}, {kMb, minutes(2)}}, {false, true}},
      {"within the total", {{kHalf / 2, minutes(4)}, {kHalf / 2, minutes(3)}}, {true, true}},
      {"beyond the total: oldest first",
       {{kHalf, minutes(4)}, {kHalf, minutes(3)}, {kHalf, minutes(2)}},
       {false, true, true}},
      // Quick views of a 20 MB file, a few minutes apart.
      {"quick views of a large file",
       {{20 * kMb, minutes(4)}, {20 * kMb, minutes(2)}},
       {false, true}},
      {"just handed: stays over the total",
       {{kShowMaxBytes, minutes(2)}, {kShowMaxBytes, seconds(20)}, {kShowMaxBytes, seconds(5)}},
       {false, true, true}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(ShowingsFolder());
    std::vector<std::string> made;
    for (const auto& [bytes, age] : c.showings) made.push_back(MakeShowing(bytes, age));
    const std::string next = NewShowFolder();
    ASSERT_FALSE(next.empty());
    EXPECT_TRUE(fs::exists(next));
    for (size_t i = 0; i < made.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(fs::exists(made[i]), c.stay[i]);
    }
  }
}

// At its exit a process removes the showings it made, but for one just
// handed over: the program it was handed to may not have opened it yet.
TEST(ShowCopy, AProcessRemovesItsShowingsAtExitButForOneJustHanded) {
  const std::string list = testing::TestRoot() + "/showings.txt";
  auto child = Process::Start({testing::BinDir() + "/lumora_helper", "showings", list});
  ASSERT_TRUE(child.has_value());
  ASSERT_EQ(child->Wait(60000), WAIT_OBJECT_0);
  ASSERT_EQ(child->ExitCode(), 0);
  std::ifstream in(list);
  std::vector<std::string> folders;
  for (std::string line; std::getline(in, line);) folders.push_back(line);
  ASSERT_EQ(folders.size(), 2u);
  EXPECT_FALSE(fs::exists(folders[0]));
  EXPECT_TRUE(fs::exists(folders[1] + "/copy.txt"));
}

}  // namespace
}  // namespace lumora
