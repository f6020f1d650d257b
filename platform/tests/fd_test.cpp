#include "platform/files/fd.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include "platform/testing/test_root.h"

namespace lumora {
namespace {

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// CopyFull copies from the current offsets on, in the kernel between files
// and through a buffer where the kernel refuses (a pipe), and stops short at
// the end of the source.
TEST(FdTest, CopyFullCopiesFromTheOffsetsAndStopsAtTheSourcesEnd) {
  std::string bytes(200000, '\0');
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 31 + i / 256);
  constexpr size_t kPiped = 60000;
  const std::string src = testing::TestRoot() + "/src";
  std::ofstream(src, std::ios::binary) << bytes;
  struct {
    bool pipe;
    uint64_t skip, n, copied;
  } cases[] = {
      {false, 0, 200000, 200000}, {false, 1000, 4000, 4000}, {false, 150000, 90000, 50000},
      {true, 0, 30000, 30000},    {true, 0, 70000, kPiped},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << (c.pipe ? "pipe " : "file ") << c.skip << "+" << c.n);
    const std::string dst = testing::TestRoot() + "/dst";
    UniqueFd out = OpenFd(dst, O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_TRUE(out);
    ASSERT_EQ(WriteFull(out.get(), "head", 4), 4);
    UniqueFd in;
    if (c.pipe) {
      // Filled up front (within a pipe's capacity) and closed for writing.
      int p[2];
      ASSERT_EQ(0, ::pipe(p));
      in.reset(p[0]);
      UniqueFd writer(p[1]);
      ASSERT_EQ(WriteFull(writer.get(), bytes.data(), kPiped), static_cast<ssize_t>(kPiped));
      writer.reset();
      EXPECT_EQ(CopyFull(in.get(), out.get(), c.n), c.copied);
    } else {
      in = OpenFd(src, O_RDONLY);
      ASSERT_TRUE(in);
      ASSERT_EQ(static_cast<off_t>(c.skip),
                ::lseek(in.get(), static_cast<off_t>(c.skip), SEEK_SET));
      EXPECT_EQ(CopyFull(in.get(), out.get(), c.n), c.copied);
    }
    EXPECT_TRUE(out.Close());
    EXPECT_EQ(Slurp(dst), "head" + bytes.substr(c.skip, c.copied));
  }
}

TEST(FdTest, CloseReportsOnceAndOpenFdFailsWithErrno) {
  UniqueFd fd = OpenFd(testing::TestRoot() + "/f", O_WRONLY | O_CREAT, 0600);
  ASSERT_TRUE(fd);
  EXPECT_TRUE(fd.Close());
  EXPECT_FALSE(fd.valid());
  EXPECT_TRUE(fd.Close());
  UniqueFd missing = OpenFd(testing::TestRoot() + "/none/f", O_RDONLY);
  EXPECT_FALSE(missing);
  EXPECT_EQ(errno, ENOENT);
}

}  // namespace
}  // namespace lumora
