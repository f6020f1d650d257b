#include "agents/file/CFileList.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "agents/file/tests/fixture.h"

namespace file_agent {
namespace {

using testing::MakeFolder;
using testing::WriteFile;

// The fixture tree; names sort as the walk lists them. A hidden folder
// (.hid) is entered only when hidden files are shown.
//   .hid/h.txt  .hidden.txt  a.txt  b.doc  c.bin  dotted.d/plain  excl/e.txt
//   fifo  loop -> .  noext  sub1/x.txt  sub1/deep/y.txt  sub1/up -> ..
//   sub2/z.TXT
std::string MakeTree() {
  const std::string base = MakeFolder(lumora::testing::TestRoot() + "/tree");
  for (const char* file : {".hid/h.txt", ".hidden.txt", "a.txt", "b.doc", "c.bin", "dotted.d/plain",
                           "excl/e.txt", "noext", "sub1/x.txt", "sub1/deep/y.txt", "sub2/z.TXT"}) {
    WriteFile(base + "/" + file, file);
  }
  EXPECT_EQ(mkfifo((base + "/fifo.txt").c_str(), 0600), 0);
  EXPECT_EQ(symlink(".", (base + "/loop").c_str()), 0);
  EXPECT_EQ(symlink("..", (base + "/sub1/up").c_str()), 0);
  return base;
}

std::vector<std::string> Walk(const std::string& root_key, const std::string& path,
                              const std::string& base) {
  CFileList walk;
  EXPECT_TRUE(walk.Prepare(root_key));
  EXPECT_EQ(walk.AddRoot(path), 0);
  EXPECT_EQ(walk.AddEudAttachDir(), 0);
  std::vector<std::string> out;
  testing::HandleBuffer buffer(4096);
  while (walk.NextFile(buffer.get()) == 0) {
    std::string p = buffer.Path();
    out.push_back(p.compare(0, base.size() + 1, base + "/") == 0 ? p.substr(base.size() + 1) : p);
    buffer.Reset();
    if (out.size() > 100) break;  // a loop would never end
  }
  return out;
}

TEST(CFileList, WalkHandsOutFilesInOrder) {
  struct Case {
    const char* name;
    uint32_t index_all, show_hidden, no_extension;
    const char* exclude;     // relative to the tree, or null
    const char* index_dir;   // relative, or null
    const char* attachment;  // relative, or null
    std::vector<std::string> expected;
  };
  const std::vector<std::string> usual = {"a.txt",      "b.doc",      "noext",           "sub2/z.TXT",
                                          "sub1/x.txt", "sub1/deep/y.txt", "dotted.d/plain"};
  const Case cases[] = {
      {"usual", 0, 0, 1, nullptr, nullptr, nullptr, usual},
      {"no extension off",
       0,
       0,
       0,
       nullptr,
       nullptr,
       nullptr,
       {"a.txt", "b.doc", "sub2/z.TXT", "sub1/x.txt", "sub1/deep/y.txt"}},
      {"hidden shown",
       0,
       1,
       0,
       nullptr,
       nullptr,
       nullptr,
       {".hid/h.txt", ".hidden.txt", "a.txt", "b.doc", "sub2/z.TXT", "sub1/x.txt",
        "sub1/deep/y.txt"}},
      {"index all",
       1,
       0,
       0,
       nullptr,
       nullptr,
       nullptr,
       {"a.txt", "b.doc", "c.bin", "noext", "sub2/z.TXT", "sub1/x.txt",
        "sub1/deep/y.txt", "dotted.d/plain"}},
      {"excluded file",
       0,
       0,
       1,
       "b.doc",
       nullptr,
       nullptr,
       {"a.txt", "noext", "sub2/z.TXT", "sub1/x.txt", "sub1/deep/y.txt",
        "dotted.d/plain"}},
      {"excluded root", 0, 0, 1, "", nullptr, nullptr, {}},
      {"index folder inside",
       0,
       0,
       1,
       nullptr,
       "sub1",
       nullptr,
       {"a.txt", "b.doc", "noext", "sub2/z.TXT", "dotted.d/plain"}},
      {"attachments first, once",
       0,
       0,
       1,
       nullptr,
       nullptr,
       "sub2",
       {"sub2/z.TXT", "a.txt", "b.doc", "noext", "sub1/x.txt", "sub1/deep/y.txt",
        "dotted.d/plain"}},
  };
  const std::string base = MakeTree();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RegDeleteTree(HKEY_LOCAL_MACHINE, kProductRoot);
    const std::string root_key = testing::SetUpAgentSettings(base, {"TXT", "doc"});
    SetRegValue(kIndexedExtensionsKey.c_str(), kNoExtension, c.no_extension);
    SetRegValue(kIndexedExtensionsKey.c_str(), "bin", 0u);
    SetRegValue(kFileAgentKey.c_str(), "IndexAll", c.index_all);
    SetRegValue(kFileAgentKey.c_str(), "ShowHiddenFiles", c.show_hidden);
    // The excluded folder of every case, and the case's own exclusion.
    SetRegValue((root_key + "\\Exclude").c_str(), "0", CString(base + "/excl/"));
    if (c.exclude != nullptr) {
      const std::string path = *c.exclude ? base + "/" + c.exclude : base;
      SetRegValue((root_key + "\\Exclude").c_str(), "1", CString(path));
    }
    if (c.index_dir != nullptr) {
      SetRegValue(kBrindoKey.c_str(), "IndexDirectory", CString(base + "/" + c.index_dir));
    }
    if (c.attachment != nullptr) {
      SetRegValue(kEudoraAgentKey.c_str(), "Enable", 1u);
      SetRegValue(kFileAgentKey.c_str(), "Attachments", 1u);
      SetRegValue(kFileAgentKey.c_str(), "EudAttachPath", CString(base + "/" + c.attachment));
    }
    EXPECT_EQ(Walk(root_key, base, base), c.expected);
  }
}

// Extensions and exclusions match without regard to case; a folder whose
// name differs from a listed one only in case is a folder of its own.
TEST(CFileList, ExtensionsAndExclusionsMatchInAnyCase) {
  struct Case {
    const char* name;
    const char* exclude;  // relative to the tree, or null
    std::vector<std::string> expected;
  };
  // Sorted: the walk's order is another test's concern.
  const Case cases[] = {
      {"no exclusion",
       nullptr,
       {"Docs/d.txt", "Private/p.txt", "REPORT.PDF", "docs/e.txt", "notes.Txt"}},
      {"folder in other case", "PRIVATE", {"Docs/d.txt", "REPORT.PDF", "docs/e.txt", "notes.Txt"}},
      {"file in other case",
       "report.pdf",
       {"Docs/d.txt", "Private/p.txt", "docs/e.txt", "notes.Txt"}},
      {"every folder of that name", "DOCS", {"Private/p.txt", "REPORT.PDF", "notes.Txt"}},
  };
  const std::string base = MakeFolder(lumora::testing::TestRoot() + "/cases");
  for (const char* file : {"REPORT.PDF", "notes.Txt", "Private/p.txt", "Docs/d.txt", "docs/e.txt"})
    WriteFile(base + "/" + file, file);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RegDeleteTree(HKEY_LOCAL_MACHINE, kProductRoot);
    const std::string root_key = testing::SetUpAgentSettings(base, {"pdf", "TXT"});
    if (c.exclude != nullptr) {
      SetRegValue((root_key + "\\Exclude").c_str(), "0", CString(base + "/" + c.exclude));
    }
    std::vector<std::string> walked = Walk(root_key, base, base);
    std::sort(walked.begin(), walked.end());
    EXPECT_EQ(walked, c.expected);
  }
}

TEST(CFileList, ChainOfFirstSubfoldersIsListedDeepestFirst) {
  const std::string base = MakeFolder(lumora::testing::TestRoot() + "/chain");
  for (const char* file : {"a/b/c/d/5.txt", "a/b/c/z1.txt", "a/b/z2.txt", "a/z3.txt", "z4.txt"}) {
    WriteFile(base + "/" + file, "x");
  }
  const std::string root_key = testing::SetUpAgentSettings(base, {"TXT"});
  // The root pushes itself and its chain of first subfolders, a, b, c, d;
  // d's first entry is a file, so the chain stops there.
  EXPECT_EQ(Walk(root_key, base, base),
            (std::vector<std::string>{"a/b/c/d/5.txt", "a/b/c/z1.txt", "a/b/z2.txt", "a/z3.txt",
                                      "z4.txt"}));
}

TEST(CFileList, BrowserCachesAreLeftOut) {
  const std::string base = MakeFolder(lumora::testing::TestRoot() + "/caches");
  for (const char* file : {"cache/page.txt", "keep.txt"}) WriteFile(base + "/" + file, "x");
  const std::string root_key = testing::SetUpAgentSettings(base, {"TXT"});
  // The browser of the Internet Explorer kind, with its cache inside the root.
  SetRegValue("Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\IEXPLORE.EXE", "Path",
              CString("/opt/browser"));
  SetRegValue("Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings\\Cache\\Paths",
              "Directory", CString(base + "/cache"));
  EXPECT_EQ(Walk(root_key, base, base), std::vector<std::string>{"keep.txt"});
}

// A link is followed only when its target lies inside a root of the agent:
// links to folders and files outside every root (directly, through "..",
// or as the first entry that the root's chain would descend into) lead
// nowhere; a link to another root of the same agent, or within the root,
// works as before.
TEST(CFileList, LinksAreFollowedOnlyIntoTheRoots) {
  struct Case {
    const char* name;
    bool other_is_root;  // "other" is a second root of the same agent
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"one root", false, {"root/a.txt", "root/file-in.txt", "root/sub/b.txt"}},
      {"second root", true, {"other/o.txt", "root/a.txt", "root/file-in.txt", "root/sub/b.txt"}},
  };
  const std::string base = MakeFolder(lumora::testing::TestRoot() + "/links");
  for (const char* file : {"root/a.txt", "root/sub/b.txt", "other/o.txt", "outside/secret.txt",
                           "outside/deep/passwd.txt"}) {
    WriteFile(base + "/" + file, file);
  }
  // "0out" sorts first: the root's chain of first subfolders meets it.
  for (const auto& [target, name] :
       std::vector<std::pair<std::string, std::string>>{{"../outside", "0out"},
                                                        {base + "/outside", "etclink"},
                                                        {"sub/../../outside/deep", "dotdot"},
                                                        {"..", "up"},
                                                        {"../outside/secret.txt", "file-out.txt"},
                                                        {"sub/b.txt", "file-in.txt"},
                                                        {"../other", "other-link"},
                                                        {".", "loop"}}) {
    ASSERT_EQ(symlink(target.c_str(), (base + "/root/" + name).c_str()), 0) << name;
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RegDeleteTree(HKEY_LOCAL_MACHINE, kProductRoot);
    const std::string root_key = testing::SetUpAgentSettings(base + "/root", {"TXT"});
    if (c.other_is_root) {
      SetRegValue(kFileAgentKey.c_str(), "Type", 7u);
      SetRegValue((kFileAgentKey + "\\Roots\\r2").c_str(), "Path", CString(base + "/other"));
    }
    std::vector<std::string> walked = Walk(root_key, base + "/root", base);
    std::sort(walked.begin(), walked.end());
    EXPECT_EQ(walked, c.expected);
  }
}

TEST(CFileList, TooSmallBufferGivesSizeAndSamePathNext) {
  const std::string base = MakeFolder(lumora::testing::TestRoot() + "/small");
  WriteFile(base + "/long-name.txt", "x");
  const std::string root_key = testing::SetUpAgentSettings(base, {"TXT"});
  CFileList walk;
  ASSERT_TRUE(walk.Prepare(root_key));
  ASSERT_EQ(walk.AddRoot(base), 0);
  const std::string expected = base + "/long-name.txt";
  testing::HandleBuffer buffer(static_cast<uint32_t>(expected.size()));  // one byte short
  ASSERT_EQ(walk.NextFile(buffer.get()), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(buffer.get()->size, expected.size() + 1);
  buffer.Resize(buffer.get()->size);
  ASSERT_EQ(walk.NextFile(buffer.get()), 0);
  EXPECT_EQ(buffer.Path(), expected);
  buffer.Reset();
  EXPECT_EQ(walk.NextFile(buffer.get()), ERROR_NO_MORE_FILES);
}

}  // namespace
}  // namespace file_agent
