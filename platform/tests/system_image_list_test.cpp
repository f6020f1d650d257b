// The system image lists: a file's type by its name, one index per type in
// both lists, the same on every call and on every thread; what the call
// refuses leaves the caller's record alone.
#include "platform/shell/system_image_list.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "platform/testing/test_root.h"

namespace {

enum class Make { kNothing, kFile, kFolder };

TEST(SystemImageList, OneIndexPerTypeInBothLists) {
  const std::string root = lumora::testing::TestRoot();
  const struct {
    const char* name;
    Make make;
    UINT extra_flags;
    DWORD attributes;
    const char* type;  // "" when the call fails
  } kCases[] = {
      {"notes.txt", Make::kFile, 0, 0, "text/plain"},
      {"report.pdf", Make::kFile, 0, 0, "application/pdf"},
      {"REPORT.PDF", Make::kFile, 0, 0, "application/pdf"},
      {"mail.eml", Make::kFile, 0, 0, "message/rfc822"},
      {"data.unknownext", Make::kFile, 0, 0, "application/octet-stream"},
      {"noextension", Make::kFile, 0, 0, "application/octet-stream"},
      // The name decides, not the bytes: a folder called like a PDF is a
      // folder, a file called ".txt" is text whatever it holds.
      {"folder.pdf", Make::kFolder, 0, 0, "inode/directory"},
      {"missing.txt", Make::kNothing, 0, 0, ""},
      {"missing.txt", Make::kNothing, SHGFI_USEFILEATTRIBUTES, FILE_ATTRIBUTE_NORMAL, "text/plain"},
      {"missing.pdf", Make::kNothing, SHGFI_USEFILEATTRIBUTES, FILE_ATTRIBUTE_DIRECTORY,
       "inode/directory"},
  };
  std::map<std::string, INT> index_of_type;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::string path = root + "/" + c.name;
    if (c.make == Make::kFile) std::ofstream(path) << "%PDF-1.4 whatever the name says";
    if (c.make == Make::kFolder) {
      ASSERT_EQ(mkdir(path.c_str(), 0700), 0);
    }
    SHFILEINFO large{nullptr, -7, 0};
    SHFILEINFO small{nullptr, -7, 0};
    const DWORD_PTR large_list =
        SHGetFileInfo(path.c_str(), c.attributes, &large, sizeof large,
                      SHGFI_SYSICONINDEX | SHGFI_LARGEICON | c.extra_flags);
    const DWORD_PTR small_list =
        SHGetFileInfo(path.c_str(), c.attributes, &small, sizeof small,
                      SHGFI_SYSICONINDEX | SHGFI_SMALLICON | c.extra_flags);
    if (std::string(c.type).empty()) {
      EXPECT_EQ(large_list, 0u);
      EXPECT_EQ(small_list, 0u);
      EXPECT_EQ(large.iIcon, -7);
      continue;
    }
    ASSERT_NE(large_list, 0u);
    ASSERT_NE(small_list, 0u);
    ASSERT_NE(large_list, small_list);
    INT cx = 0, cy = 0;
    ASSERT_TRUE(ImageList_GetIconSize(large_list, &cx, &cy));
    EXPECT_EQ(cx, 32);
    EXPECT_EQ(cy, 32);
    ASSERT_TRUE(ImageList_GetIconSize(small_list, &cx, &cy));
    EXPECT_EQ(cx, 16);
    EXPECT_EQ(cy, 16);
    EXPECT_EQ(large.iIcon, small.iIcon);
    EXPECT_GE(large.iIcon, 0);
    EXPECT_LT(large.iIcon, ImageList_GetImageCount(large_list));
    EXPECT_LT(small.iIcon, ImageList_GetImageCount(small_list));
    EXPECT_EQ(lumora::SystemImageType(large.iIcon), c.type);
    // Equal types, equal indexes; other types, other indexes.
    const auto [at, added] = index_of_type.emplace(c.type, large.iIcon);
    EXPECT_EQ(at->second, large.iIcon);
    for (const auto& [type, index] : index_of_type) {
      if (type != c.type) {
        EXPECT_NE(index, large.iIcon) << type;
      }
    }
  }
  // Whatever the database does not know shares the generic document's
  // index 0.
  EXPECT_EQ(index_of_type["application/octet-stream"], 0);
}

TEST(SystemImageList, RefusedCallsLeaveTheRecordAlone) {
  const std::string path = lumora::testing::TestRoot() + "/a.txt";
  std::ofstream(path) << "a";
  struct Call {
    const char* name;
    const char* path;
    UINT size;
    UINT flags;
  };
  const Call kCases[] = {
      {"no index asked", path.c_str(), sizeof(SHFILEINFO), SHGFI_LARGEICON},
      {"a request not built", path.c_str(), sizeof(SHFILEINFO), SHGFI_SYSICONINDEX | 0x0100},
      {"record too small", path.c_str(), sizeof(SHFILEINFO) - 1, SHGFI_SYSICONINDEX},
      {"no path", nullptr, sizeof(SHFILEINFO), SHGFI_SYSICONINDEX},
  };
  for (const Call& c : kCases) {
    SCOPED_TRACE(c.name);
    SHFILEINFO info{nullptr, -7, 0};
    EXPECT_EQ(SHGetFileInfo(c.path, 0, &info, c.size, c.flags), 0u);
    EXPECT_EQ(info.iIcon, -7);
  }
  EXPECT_EQ(SHGetFileInfo(path.c_str(), 0, nullptr, sizeof(SHFILEINFO), SHGFI_SYSICONINDEX), 0u);
  EXPECT_EQ(ImageList_GetImageCount(0), -1);
  EXPECT_EQ(ImageList_GetImageCount(3), -1);
  INT cx = 0, cy = 0;
  EXPECT_FALSE(ImageList_GetIconSize(0, &cx, &cy));
  EXPECT_EQ(lumora::SystemImageType(-1), "");
  EXPECT_EQ(lumora::SystemImageType(ImageList_GetImageCount(1)), "");
}

// Threads that meet new types at once agree on every type's index.
TEST(SystemImageList, ThreadsAgreeOnIndexes) {
  const std::vector<std::string> names = {"a.odt", "b.ods", "c.odp", "d.svg",  "e.csv",
                                          "f.rtf", "g.xml", "h.tex", "i.json", "j.mp3"};
  constexpr int kThreads = 4;
  std::vector<std::vector<INT>> seen(kThreads, std::vector<INT>(names.size(), -1));
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (size_t k = 0; k < names.size(); ++k) {
        const size_t n = (k + t * 3) % names.size();  // each thread in its own order
        SHFILEINFO info{};
        if (SHGetFileInfo(names[n].c_str(), FILE_ATTRIBUTE_NORMAL, &info, sizeof info,
                          SHGFI_SYSICONINDEX | SHGFI_USEFILEATTRIBUTES | SHGFI_SMALLICON) != 0)
          seen[t][n] = info.iIcon;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  for (int t = 1; t < kThreads; ++t) EXPECT_EQ(seen[t], seen[0]);
  for (INT index : seen[0]) EXPECT_GE(index, 0);
}

}  // namespace
