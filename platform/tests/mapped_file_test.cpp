#include "platform/files/mapped_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "platform/testing/test_root.h"

namespace lumora {
namespace {

std::string MakeFile(const std::string& name, size_t size) {
  std::string path = testing::TestRoot() + "/" + name;
  std::string data(size, '\0');
  for (size_t i = 0; i < size; ++i) data[i] = static_cast<char>('a' + i % 26);
  std::ofstream(path, std::ios::binary) << data;
  return path;
}

TEST(MappedFileTest, ReadsPastAShrinkFailInsteadOfCrashing) {
  constexpr size_t kSize = 64 * 1024;
  std::string path = MakeFile("shrinks", kSize);
  auto file = MappedFile::Open(path);
  ASSERT_TRUE(file.has_value());
  char buf[128];
  ASSERT_TRUE(file->Read(kSize - 16, 16, buf));
  EXPECT_EQ('a' + (kSize - 16) % 26, buf[0]);

  // Another writer (another process) cuts the file to 100 bytes.
  pid_t child = fork();
  if (child == 0) _exit(truncate(path.c_str(), 100) == 0 ? 0 : 1);
  int status = 0;
  ASSERT_EQ(child, waitpid(child, &status, 0));
  ASSERT_EQ(0, WEXITSTATUS(status));

  struct Case {
    const char* what;
    uint64_t offset;
    size_t n;
    bool ok;
  };
  const Case cases[] = {
      {"inside the new end", 0, 100, true},
      {"across the new end", 90, 16, false},
      {"past it in the old mapping", kSize - 16, 16, false},
      {"offset past everything", uint64_t{1} << 40, 1, false},
      {"empty at the end", 100, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.ok, file->Read(c.offset, c.n, buf));
  }
  EXPECT_EQ(kSize, file->mapped_size());
  EXPECT_EQ(100u, file->Size());

  // Grown again beyond the mapping: served by pread.
  std::ofstream(path, std::ios::binary | std::ios::app) << std::string(kSize * 2, 'z');
  ASSERT_TRUE(file->Read(kSize + 100, 16, buf));
  EXPECT_EQ('z', buf[0]);
}

TEST(MappedFileTest, FaultDuringAGuardedCopyIsReported) {
  std::string path = MakeFile("cut", 8192);
  int fd = open(path.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  void* base = mmap(nullptr, 8192, PROT_READ, MAP_SHARED, fd, 0);
  ASSERT_NE(MAP_FAILED, base);
  ASSERT_EQ(0, truncate(path.c_str(), 0));
  char buf[8192];
  EXPECT_FALSE(GuardedCopy(buf, static_cast<const char*>(base), sizeof(buf)));
  // The guard is gone afterwards and copies work again.
  const char text[] = "fine";
  EXPECT_TRUE(GuardedCopy(buf, text, sizeof(text)));
  munmap(base, 8192);
  close(fd);
}

TEST(MappedFileTest, FileReaderReadsShortOnlyAtTheEnd) {
  std::string path = MakeFile("plain", 1000);
  auto reader = FileReader::Open(path);
  ASSERT_TRUE(reader.has_value());
  char buf[64];
  EXPECT_EQ(64, reader->Read(0, 64, buf));
  EXPECT_EQ(10, reader->Read(990, 64, buf));
  EXPECT_EQ(0, reader->Read(5000, 64, buf));
  std::string error;
  EXPECT_FALSE(FileReader::Open(path + ".missing", &error).has_value());
  EXPECT_FALSE(error.empty());
  auto empty = MappedFile::Open(MakeFile("empty", 0));
  ASSERT_TRUE(empty.has_value());
  EXPECT_FALSE(empty->Read(0, 1, buf));
  EXPECT_TRUE(empty->Read(0, 0, buf));
}

}  // namespace
}  // namespace lumora
