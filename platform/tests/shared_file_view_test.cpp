#include "platform/files/shared_file_view.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include "platform/testing/test_root.h"

namespace lumora {
namespace {

std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// What is stored is the file's at once, in the mapping or past it, stays
// when the process is killed, and a view opened again keeps it.
TEST(SharedFileViewTest, StoresAreInTheFileAndOutliveAKilledProcess) {
  const std::string path = testing::TestRoot() + "/view";
  { std::ofstream(path, std::ios::binary) << "kept"; }
  pid_t child = fork();
  if (child == 0) {
    auto view = SharedFileView::Open(path, 64);
    if (!view || view->mapped_size() != 64) _exit(1);
    if (!view->Store(4, "stored", 6) || FileBytes(path).substr(0, 10) != "keptstored") _exit(2);
    // Across the mapping's end: the file grows.
    if (!view->Store(60, "0123456789", 10) || FileBytes(path).substr(60) != "0123456789") _exit(3);
    raise(SIGKILL);
  }
  int status = 0;
  ASSERT_EQ(child, waitpid(child, &status, 0));
  ASSERT_TRUE(WIFSIGNALED(status)) << "child failed with " << WEXITSTATUS(status);
  std::string bytes = FileBytes(path);
  ASSERT_EQ(bytes.size(), 70u);
  EXPECT_EQ(bytes.substr(0, 10), "keptstored");
  EXPECT_EQ(bytes.substr(60), "0123456789");

  auto again = SharedFileView::Open(path, 8);
  ASSERT_TRUE(again.has_value());
  ASSERT_TRUE(again->Store(0, "KEPT", 4));
  bytes = FileBytes(path);
  EXPECT_EQ(bytes.size(), 70u);
  EXPECT_EQ(bytes.substr(0, 10), "KEPTstored");

  std::string error;
  EXPECT_FALSE(SharedFileView::Open(testing::TestRoot() + "/none/view", 64, &error));
  EXPECT_NE(error.find("none/view"), std::string::npos);
}

}  // namespace
}  // namespace lumora
