#include "platform/kernel/shared_memory.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

#include "platform/kernel/sync.h"

namespace {

constexpr DWORD kBlockSize = 64 * 1024;

TEST(SharedMemoryTest, BlockIsSharedWithAnotherProcess) {
  HANDLE block = CreateFileMapping(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, kBlockSize,
                                   "Quill.Block");
  ASSERT_NE(nullptr, block);
  EXPECT_EQ(0u, GetLastError());
  auto* view = static_cast<char*>(MapViewOfFile(block, FILE_MAP_ALL_ACCESS, 0, 0, 0));
  ASSERT_NE(nullptr, view);
  EXPECT_EQ(0, view[kBlockSize - 1]);  // starts zeroed
  std::strcpy(view, "from parent");

  pid_t child = fork();
  if (child == 0) {
    HANDLE h = OpenFileMapping(FILE_MAP_ALL_ACCESS, FALSE, "Quill.Block");
    if (h == nullptr) _exit(1);
    auto* v = static_cast<char*>(MapViewOfFile(h, FILE_MAP_WRITE, 0, 0, kBlockSize));
    if (v == nullptr || std::strcmp(v, "from parent") != 0) _exit(2);
    std::strcpy(v + kBlockSize - 12, "from child");
    _exit(UnmapViewOfFile(v) && CloseHandle(h) ? 0 : 3);
  }
  int status = 0;
  ASSERT_EQ(child, waitpid(child, &status, 0));
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(0, WEXITSTATUS(status));
  EXPECT_STREQ("from child", view + kBlockSize - 12);

  // Found again: same block, creator's size, ERROR_ALREADY_EXISTS.
  HANDLE again =
      CreateFileMapping(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 16, "Quill.Block");
  ASSERT_NE(nullptr, again);
  EXPECT_EQ(static_cast<DWORD>(ERROR_ALREADY_EXISTS), GetLastError());
  EXPECT_NE(nullptr, MapViewOfFile(again, FILE_MAP_READ, 0, 4096, kBlockSize - 4096));
  // A view keeps the block after its handles are closed.
  EXPECT_TRUE(CloseHandle(block));
  EXPECT_TRUE(CloseHandle(again));
  EXPECT_STREQ("from parent", view);
  HANDLE reopened = OpenFileMapping(FILE_MAP_READ, FALSE, "Quill.Block");
  EXPECT_NE(nullptr, reopened);
  CloseHandle(reopened);
  EXPECT_TRUE(UnmapViewOfFile(view));
  EXPECT_FALSE(UnmapViewOfFile(view));
}

TEST(SharedMemoryTest, RefusesBadArguments) {
  HANDLE block = CreateFileMapping(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 8192, nullptr);
  ASSERT_NE(nullptr, block);
  struct Case {
    const char* what;
    DWORD offset;
    size_t bytes;
  };
  const Case cases[] = {
      {"past the end", 0, 8193},
      {"offset not page aligned", 100, 10},
      {"offset at the end", 8192, 0},
      {"offset and length past the end", 4096, 4097},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(nullptr, MapViewOfFile(block, FILE_MAP_READ, 0, c.offset, c.bytes));
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), GetLastError());
  }
  EXPECT_EQ(nullptr, CreateFileMapping(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 0, "Z"));
  EXPECT_EQ(nullptr, OpenFileMapping(FILE_MAP_READ, FALSE, "Absent"));
  EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_NOT_FOUND), GetLastError());
  HANDLE ev = CreateEvent(nullptr, FALSE, FALSE, nullptr);
  EXPECT_EQ(nullptr, MapViewOfFile(ev, FILE_MAP_READ, 0, 0, 0));
  EXPECT_EQ(WAIT_FAILED, WaitForSingleObject(block, 0));
  CloseHandle(ev);
  CloseHandle(block);
}

}  // namespace
