// Mailbox search: which files of a mail directory are mailboxes, and in what
// order.
#include "agents/mailfile/CMailFilenameList.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "platform/testing/test_root.h"

namespace mailfile {
namespace {

namespace fs = std::filesystem;

struct SearchCase {
  const char* name;
  std::vector<const char*> files;  // a trailing "/" makes a folder; "link>target" a link
  const char* mail_ext;
  const char* ctrl_ext;
  int count;
  std::vector<const char*> found;  // relative to the mail directory, in order
};

TEST(CMailFilenameList, FindsMailboxesWithControlFiles) {
  const SearchCase kCases[] = {
      {"pairs only", {"In.mbx", "In.toc", "Out.mbx", "Trash.toc"}, ".mbx", ".toc", 1, {"In.mbx"}},
      {"mixed-case control file", {"In.mbx", "In.Toc"}, ".mbx", ".toc", 0, {}},
      {"mixed-case mailbox keeps its name", {"In.Mbx", "In.toc"}, ".mbx", ".toc", 1, {"In.Mbx"}},
      {"upper-case control file", {"In.mbx", "IN.TOC"}, ".mbx", ".toc", 1, {"In.mbx"}},
      {"subfolder after the top folder",
       {"a/Sub.mbx", "a/Sub.toc", "Top.mbx", "Top.toc", "Zed.mbx", "Zed.toc"},
       ".mbx",
       ".toc",
       3,
       {"Top.mbx", "Zed.mbx", "a/Sub.mbx"}},
      {"no extension", {"Inbox", "Inbox.snm", "Inbox.sbd/", "Sent"}, "", ".snm", 1, {"Inbox"}},
      {"empty folder", {}, ".mbx", ".toc", 0, {}},
      {"mbox folders with a link loop",
       {"Inbox", "Inbox.msf", "Inbox.sbd/Work", "Inbox.sbd/Work.msf", "Inbox.sbd/loop>.."},
       "",
       ".msf",
       2,
       {"Inbox", "Inbox.sbd/Work"}},
  };
  int n = 0;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const fs::path dir = fs::path(lumora::testing::TestRoot()) / ("mail" + std::to_string(n++));
    fs::create_directories(dir);
    for (std::string f : c.files) {
      const size_t arrow = f.find('>');
      if (arrow != std::string::npos) {
        fs::create_directory_symlink(f.substr(arrow + 1), dir / f.substr(0, arrow));
      } else if (f.back() == '/') {
        fs::create_directories(dir / f);
      } else {
        fs::create_directories((dir / f).parent_path());
        std::ofstream(dir / f) << "x";
      }
    }
    CMailFilenameList list;
    EXPECT_EQ(list.findMailboxes(dir.string(), c.mail_ext, c.ctrl_ext), c.count);
    std::vector<std::string> got;
    for (auto p = list.firstMailbox(); p; p = list.nextMailbox()) {
      EXPECT_TRUE(fs::is_regular_file(*p)) << *p;  // opens under the name given
      got.push_back(fs::relative(*p, dir).string());
    }
    EXPECT_EQ(got, std::vector<std::string>(c.found.begin(), c.found.end()));
  }
}

TEST(CMailFilenameList, UnlistableOrTooDeepTreeGivesNoMailboxes) {
  const fs::path root(lumora::testing::TestRoot());
  CMailFilenameList list;
  EXPECT_EQ(list.findMailboxes((root / "missing").string(), ".mbx", ".toc"), -1);
  EXPECT_TRUE(list.empty());

  // A mailbox at the top, and a folder 15 levels down.
  fs::path deep = root / "deep";
  fs::create_directories(deep);
  std::ofstream(deep / "In.mbx") << "x";
  std::ofstream(deep / "In.toc") << "x";
  fs::path p = deep;
  for (int i = 0; i < 14; ++i) p /= "d";
  fs::create_directories(p);
  EXPECT_EQ(list.findMailboxes(deep.string(), ".mbx", ".toc"), 1);
  fs::create_directories(p / "d");
  EXPECT_EQ(list.findMailboxes(deep.string(), ".mbx", ".toc"), -1);
  EXPECT_FALSE(list.firstMailbox().has_value());
}

}  // namespace
}  // namespace mailfile
