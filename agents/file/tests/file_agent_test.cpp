// The file agent as its callers see it: loaded through CAgent, driven
// through its slots.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "agents/file/FindObjectHandle.h"
#include "agents/file/tests/fixture.h"
#include "common/ACDR.h"
#include "common/CAgent.h"
#include "platform/coding.h"
#include "platform/testing/test_root.h"

namespace file_agent {
namespace {

namespace fs = std::filesystem;
using testing::HandleBuffer;
using testing::MakeFolder;
using testing::WriteFile;

constexpr uint32_t kType = 7;

// Registers the file agent with a root at `path`; returns the tree's
// canonical path.
std::string Register(const std::string& path) {
  const std::string real = MakeFolder(path);
  testing::SetUpAgentSettings(real, {"TXT", "bin"});
  SetRegValue(kFileAgentKey.c_str(), "DLL", CString("TIV_FILE.so"));
  SetRegValue(kFileAgentKey.c_str(), "Type", kType);
  SetRegValue(kFileAgentKey.c_str(), "Enable", 1u);
  return real;
}

const AGENT_VECTORS* LoadAgent(CAgent& agents) {
  agents.Load(nullptr, TIVClientDefault);
  EXPECT_EQ(agents.GetCountEnabled(), 1u);
  if (agents.GetCountEnabled() != 1) return nullptr;
  EXPECT_EQ(agents[0].displayName, "Documents");
  return agents[0].vectors;
}

// The indexer's crawl of one root: grows the buffer on 122, stops at 18.
std::vector<std::string> Crawl(const AGENT_VECTORS* v, const char* root_key) {
  std::vector<std::string> paths;
  HandleBuffer buffer(8);
  HANDLE find = nullptr;
  uint32_t doc_time = 0;
  int32_t rc;
  while ((rc = v->findFirstObjectHandle(root_key, &find, buffer.get(), &doc_time)) ==
         ERROR_INSUFFICIENT_BUFFER) {
    buffer.Resize(buffer.get()->size);
  }
  if (rc == ERROR_NO_MORE_FILES) return paths;
  EXPECT_EQ(rc, 0);
  while (rc == 0) {
    EXPECT_GT(doc_time, 0u);
    paths.push_back(buffer.Path());
    buffer.Reset();
    while ((rc = v->findNextObjectHandle(find, buffer.get(), &doc_time)) ==
           ERROR_INSUFFICIENT_BUFFER) {
      buffer.Resize(buffer.get()->size);
    }
  }
  EXPECT_EQ(rc, ERROR_NO_MORE_FILES);
  EXPECT_EQ(v->closeFindObjectHandle(find), 0);
  EXPECT_EQ(v->findNextObjectHandle(find, buffer.get(), &doc_time), ERROR_INVALID_HANDLE);
  return paths;
}

std::string ReadObject(const AGENT_VECTORS* v, const std::string& path, uint32_t block = 70000) {
  HandleBuffer handle = HandleBuffer::For(path);
  void* object = nullptr;
  uint32_t doc_time = 0;
  EXPECT_EQ(v->read.openObject(&object, handle.get(), &doc_time), 0);
  if (object == reinterpret_cast<void*>(-1)) return "<not opened>";
  std::string text;
  std::vector<uint8_t> buffer(block);
  uint32_t n = 0;
  int32_t rc;
  while ((rc = v->read.readObject(object, buffer.data(), block, &n)) == 0) {
    text.append(buffer.begin(), buffer.begin() + n);
  }
  EXPECT_EQ(rc, kRioEndOfData);
  EXPECT_EQ(v->read.closeObject(object), 0);
  EXPECT_EQ(v->read.readObject(object, buffer.data(), block, &n), kRioBadObject);
  return text;
}

// Drops, for the calling thread only, the rights by which root reads any
// file and searches any folder; the file modes then hold for it too.
void DropFileAccessOverride() {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[2] = {};
  if (syscall(SYS_capget, &header, data) != 0) return;
  data[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
  syscall(SYS_capset, &header, data);
}

TEST(FileAgent, CrawlsATreeOfThousandsOfFilesOnce) {
  const std::string base = Register(lumora::testing::TestRoot() + "/tree");
  std::set<std::string> expected;
  for (int d = 0; d < 40; ++d) {
    for (int f = 0; f < 60; ++f) {
      const std::string path = base + "/d" + std::to_string(d) + "/s" + std::to_string(d % 3) +
                               "/f" + std::to_string(f) + ".txt";
      WriteFile(path, "x");
      expected.insert(path);
    }
    WriteFile(base + "/d" + std::to_string(d) + "/skip.doc", "x");
  }
  // A file that cannot be opened is skipped at enumeration. The crawl runs
  // on a thread without the rights that let root open any file.
  const std::string locked = base + "/locked.txt";
  WriteFile(locked, "x");
  chmod(locked.c_str(), 0);
  CAgent agents;
  const AGENT_VECTORS* v = LoadAgent(agents);
  ASSERT_NE(v, nullptr);
  bool locked_opens = false;
  std::vector<std::string> paths;
  std::thread crawler([&] {
    DropFileAccessOverride();
    const int fd = open(locked.c_str(), O_RDONLY | O_CLOEXEC);
    locked_opens = fd >= 0;
    if (fd >= 0) close(fd);
    paths = Crawl(v, agents[0].rootKey);
  });
  crawler.join();
  if (locked_opens) GTEST_SKIP() << "a file of mode 0 still opens here; its skip cannot be shown";
  EXPECT_EQ(paths.size(), expected.size());
  EXPECT_EQ(std::set<std::string>(paths.begin(), paths.end()), expected);
}

// The indexer's crawl never leaves the roots through a link, and the run
// operation refuses what a link inside a root leads to outside.
TEST(FileAgent, CrawlAndRunStayInsideTheRoots) {
  const std::string base = Register(lumora::testing::TestRoot() + "/tree");
  const std::string outside = MakeFolder(lumora::testing::TestRoot() + "/outside");
  WriteFile(base + "/a.txt", "x");
  WriteFile(outside + "/passwd.txt", "x");
  ASSERT_EQ(symlink(outside.c_str(), (base + "/etclink").c_str()), 0);
  ASSERT_EQ(symlink((outside + "/passwd.txt").c_str(), (base + "/file-out.txt").c_str()), 0);
  ASSERT_EQ(symlink("a.txt", (base + "/file-in.txt").c_str()), 0);
  CAgent agents;
  const AGENT_VECTORS* v = LoadAgent(agents);
  ASSERT_NE(v, nullptr);
  const std::vector<std::string> paths = Crawl(v, agents[0].rootKey);
  EXPECT_EQ(std::set<std::string>(paths.begin(), paths.end()),
            (std::set<std::string>{base + "/a.txt", base + "/file-in.txt"}));
  HandleBuffer out = HandleBuffer::For(base + "/file-out.txt");
  EXPECT_EQ(v->RunObject(out.get()), ERROR_ACCESS_DENIED);
  HandleBuffer through = HandleBuffer::For(base + "/etclink/passwd.txt");
  EXPECT_EQ(v->RunObject(through.get()), ERROR_ACCESS_DENIED);
}

void InstallConverter();

// The walk lists a file; before it is read, the file or a folder on its
// way is swapped for a link. What is read is the file opened, and only
// inside the roots: a link out gives nothing, a link in reads its target.
TEST(FileAgent, ReadsOnlyWhatItOpensInsideTheRoots) {
  const std::string base = Register(lumora::testing::TestRoot() + "/tree");
  const std::string outside = MakeFolder(lumora::testing::TestRoot() + "/outside");
  WriteFile(outside + "/secret.txt", "outside words");
  WriteFile(outside + "/secret.tcv", "outside words");
  WriteFile(outside + "/sub/b.txt", "outside words");
  WriteFile(base + "/other.txt", "other inside words");
  InstallConverter();
  // Swaps `name` for a link to `target`, as `ln -s` then `mv -T` does.
  auto swap = [&](const std::string& name, const std::string& target) {
    const std::string temp = base + "/.swap";
    ASSERT_EQ(symlink(target.c_str(), temp.c_str()), 0);
    if (fs::is_directory(base + "/" + name) && !fs::is_symlink(base + "/" + name)) {
      fs::remove_all(base + "/" + name);
    }
    ASSERT_EQ(rename(temp.c_str(), (base + "/" + name).c_str()), 0);
  };
  struct Case {
    const char* listed;  // the path the walk hands out
    const char* swapped;
    std::string target;
    std::string text;  // "" when nothing may be read
  };
  const Case cases[] = {
      {"a.txt", "a.txt", outside + "/secret.txt", ""},
      {"sub/b.txt", "sub", outside + "/sub", ""},
      {"c.tcv", "c.tcv", outside + "/secret.tcv", ""},
      {"d.txt", "d.txt", base + "/other.txt", "other inside words"},
  };
  for (const Case& c : cases) WriteFile(base + "/" + c.listed, "inside words");
  CAgent agents;
  const AGENT_VECTORS* v = LoadAgent(agents);
  ASSERT_NE(v, nullptr);
  const std::vector<std::string> listed = Crawl(v, agents[0].rootKey);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.listed);
    const std::string path = base + "/" + c.listed;
    ASSERT_NE(std::find(listed.begin(), listed.end(), path), listed.end());
    swap(c.swapped, c.target);
    HandleBuffer handle = HandleBuffer::For(path);
    void* object = nullptr;
    uint32_t doc_time = 0;
    ASSERT_EQ(v->read.openObject(&object, handle.get(), &doc_time), 0);
    std::vector<uint8_t> buffer(4096);
    uint32_t n = 0;
    const int32_t rc = v->read.readObject(object, buffer.data(), 4096, &n);
    if (c.text.empty()) {
      EXPECT_EQ(rc, kRioCannotRead);
    } else {
      ASSERT_EQ(rc, 0);
      EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + n), c.text);
    }
    EXPECT_EQ(v->read.closeObject(object), 0);
  }
  // No text version of the outside file was made or left behind.
  const std::string other = lumora::testing::TestRoot() + "/data/other";
  EXPECT_TRUE(!fs::exists(other) || fs::is_empty(other));
}

TEST(FileAgent, InaccessibleRootEndsAtOnce) {
  Register(lumora::testing::TestRoot() + "/tree");
  SetRegValue((kFileAgentKey + "\\Roots\\r1").c_str(), "Path", CString("/no/such/folder"));
  CAgent agents;
  const AGENT_VECTORS* v = LoadAgent(agents);
  ASSERT_NE(v, nullptr);
  HandleBuffer buffer(256);
  HANDLE find = nullptr;
  uint32_t doc_time;
  EXPECT_EQ(v->findFirstObjectHandle(agents[0].rootKey, &find, buffer.get(), &doc_time),
            ERROR_NO_MORE_FILES);
  EXPECT_EQ(find, reinterpret_cast<HANDLE>(-1));
  EXPECT_EQ(v->closeFindObjectHandle(find), 0);
}

struct Attr {
  std::string name, value;
  uint32_t kind;
};

TEST(FileAgent, OpensReadsDescribesAndKeepsFiles) {
  const std::string base = Register(lumora::testing::TestRoot() + "/docs");
  std::string big(0x200000 + 1, 'b');
  big[0x200000] = 'e';
  WriteFile(base + "/small.txt", "small text");
  WriteFile(base + "/big.bin", big);
  CAgent agents;
  const AGENT_VECTORS* v = LoadAgent(agents);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(ReadObject(v, base + "/small.txt", 4), "small text");
  EXPECT_EQ(ReadObject(v, base + "/big.bin"), big);

  HandleBuffer handle = HandleBuffer::For(base + "/small.txt");
  void* object = nullptr;
  uint32_t doc_time = 0;
  ASSERT_EQ(v->read.openObject(&object, handle.get(), &doc_time), 0);
  EXPECT_EQ(static_cast<int64_t>(doc_time), lumora::StatFile(base + "/small.txt")->mtime);
  uint32_t used = 0, count = 0;
  std::vector<uint8_t> buffer(8);
  EXPECT_EQ(v->read.readObjectAttributes(object, buffer.data(), 8, &used, &count), -11);
  buffer.resize(used);
  ASSERT_EQ(v->read.readObjectAttributes(object, buffer.data(), used, &used, &count), 0);
  ACDR record(buffer.data(), used);
  int32_t n;
  record.readLong(n);
  ASSERT_EQ(static_cast<uint32_t>(n), count);
  std::vector<std::string> names;
  for (int32_t i = 0; i < n; ++i) {
    CString name, value;
    uint32_t kind;
    record >> name >> value;
    record.readULong(kind);
    names.push_back(name.str());
    EXPECT_EQ(kind, name == "title" || name == "location" ? 2u : 1u) << name.str();
    if (name == "location") {
      EXPECT_EQ(value.str(), base + "/small.txt");
    }
    if (name == "title") {
      EXPECT_EQ(value.str(), "small.txt");
    }
  }
  std::vector<std::string> expected = {"title", "author", "location", "extension"};
  if (names.size() == 3) expected.erase(expected.begin() + 1);  // no password entry
  EXPECT_EQ(names, expected);
  uint32_t position = 9;
  EXPECT_EQ(v->read.seekObject(object, 2, -4), 0);
  EXPECT_EQ(v->read.tellObject(object, &position), 0);
  EXPECT_EQ(position, 6u);
  EXPECT_EQ(v->read.seekObject(object, 0, 11), kRioBadObject);
  EXPECT_EQ(v->read.getInfoObject(object, 0, nullptr), 42);
  EXPECT_EQ(v->read.closeObject(object), 0);
  EXPECT_EQ(v->read.closeObject(object), kRioBadObject);

  EXPECT_EQ(v->keepObject(handle.get(), 0), 1);
  fs::remove(base + "/small.txt");
  EXPECT_EQ(v->keepObject(handle.get(), 0), 0);
  EXPECT_EQ(v->read.openObject(&object, handle.get(), &doc_time), ERROR_INVALID_HANDLE);
  EXPECT_EQ(object, reinterpret_cast<void*>(-1));
  // Launching: a file outside every root, or gone, is refused.
  EXPECT_EQ(v->RunObject(handle.get()), ERROR_FILE_NOT_FOUND);
  WriteFile(lumora::testing::TestRoot() + "/outside.txt", "x");
  HandleBuffer outside = HandleBuffer::For(lumora::testing::TestRoot() + "/outside.txt");
  EXPECT_EQ(v->RunObject(outside.get()), ERROR_ACCESS_DENIED);
}

// The purge asks keepObject: a file that lies in a folder the root
// excludes goes (whatever the case of the entry); one outside every root
// (indexed on its own) stays.
TEST(FileAgent, KeepObjectDropsFilesTheRootsExclude) {
  const std::string base = Register(lumora::testing::TestRoot() + "/tree");
  const std::string root_key = kFileAgentKey + "\\Roots\\r1";
  SetRegValue(root_key.c_str(), "Partial", 1u);
  SetRegValue((root_key + "\\Exclude").c_str(), "0", CString(base + "/Skip/"));
  static const struct {
    const char* path;
    int32_t keep;
  } kCases[] = {{"/tree/keep/a.txt", 1},
                {"/tree/skip/b.txt", 0},
                {"/tree/skip/deeper/c.txt", 0},
                {"/tree/skipped/d.txt", 1},
                {"/outside.txt", 1}};
  for (const auto& c : kCases) WriteFile(lumora::testing::TestRoot() + c.path, "x");
  CAgent agents;
  const AGENT_VECTORS* v = LoadAgent(agents);
  ASSERT_NE(v, nullptr);
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.path);
    HandleBuffer handle = HandleBuffer::For(lumora::RealPath(lumora::testing::TestRoot()) + c.path);
    EXPECT_EQ(v->keepObject(handle.get(), 0), c.keep);
  }
}

// The product's root inside a root is never walked, and hidden folders are
// walked only when hidden files are shown; the purge drops what the walk
// leaves out. A root inside the product's root is walked.
TEST(FileAgent, ProductRootAndHiddenFoldersFollowTheWalkInCrawlAndPurge) {
  const std::string home = MakeFolder(lumora::testing::TestRoot() + "/home");
  const std::string product = MakeFolder(home + "/product");
  lumora::testing::ScopedRoot scoped(product);
  const std::string base = Register(home);
  static const struct {
    const char* path;
    bool hidden;   // walked only with hidden files shown
    bool product;  // never walked
  } kFiles[] = {{"/a.txt", false, false},           {"/.hid/h.txt", true, false},
                {"/.hidden.txt", true, false},      {"/sub/.deep/d.txt", true, false},
                {"/.hid/plain/p.txt", true, false}, {"/product/p.txt", false, true},
                {"/product/run/q.txt", false, true}};
  for (const auto& f : kFiles) WriteFile(base + f.path, "x");
  // Any value but 0 shows hidden files; the walk and the purge read every
  // value alike.
  for (const uint32_t show_hidden : {0u, 1u, 2u}) {
    SCOPED_TRACE(show_hidden);
    SetRegValue(kFileAgentKey.c_str(), "ShowHiddenFiles", show_hidden);
    CAgent agents;
    const AGENT_VECTORS* v = LoadAgent(agents);
    ASSERT_NE(v, nullptr);
    std::set<std::string> expected;
    for (const auto& f : kFiles) {
      if (!f.product && (!f.hidden || show_hidden != 0)) expected.insert(base + f.path);
    }
    const std::vector<std::string> crawled = Crawl(v, agents[0].rootKey);
    EXPECT_EQ(std::set<std::string>(crawled.begin(), crawled.end()), expected);
    for (const auto& f : kFiles) {
      SCOPED_TRACE(f.path);
      HandleBuffer handle = HandleBuffer::For(base + f.path);
      EXPECT_EQ(v->keepObject(handle.get(), 0), expected.count(base + f.path) == 1 ? 1 : 0);
    }
  }
  // A root inside the product's root is walked.
  SetRegValue((kFileAgentKey + "\\Roots\\r1").c_str(), "Path", CString(product + "/run"));
  CAgent agents;
  const AGENT_VECTORS* v = LoadAgent(agents);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(Crawl(v, agents[0].rootKey), std::vector<std::string>{product + "/run/q.txt"});
}

TEST(FileAgent, AttributeNamesAsOffsets) {
  Register(lumora::testing::TestRoot() + "/tree");
  CAgent agents;
  const AGENT_VECTORS* v = LoadAgent(agents);
  ASSERT_NE(v, nullptr);
  uint32_t needed = 0, count = 0;
  const char* names[] = {"title",    "author",   "location", "keywords",
                         "comments", "template", "subject",  "extension"};
  uint32_t total = 32;
  for (const char* name : names) total += static_cast<uint32_t>(strlen(name) + 1);
  EXPECT_EQ(v->getAttributeNames(nullptr, 0, &needed, &count), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(needed, total);
  std::vector<char> buffer(needed);
  ASSERT_EQ(v->getAttributeNames(buffer.data(), needed, &needed, &count), 0);
  ASSERT_EQ(count, 8u);
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t offset = lumora::DecodeFixed32(buffer.data() + 4 * i);
    ASSERT_LT(offset, needed);
    EXPECT_STREQ(buffer.data() + offset, names[i]);
  }
}

void InstallConverter() {
  const std::string folder = lumora::testing::TestRoot() + "/data/lmbin/Custom";
  fs::create_directories(folder);
  fs::copy_file(lumora::testing::BinDir() + "/TESTCONV.so", folder + "/TESTCONV.so");
  chmod((folder + "/TESTCONV.so").c_str(), 0755);
  chmod(folder.c_str(), 0700);
}

TEST(FileAgent, ConverterPluginTextIsReadThroughTheAgent) {
  const std::string base = Register(lumora::testing::TestRoot() + "/docs");
  WriteFile(base + "/doc.tcv", "words");
  WriteFile(base + "/plain", "plain");
  InstallConverter();
  CAgent first;
  const AGENT_VECTORS* v = LoadAgent(first);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(ReadDword(kIndexedExtensionsKey, "TCV", 0), 1u);
  EXPECT_EQ(ReadObject(v, base + "/doc.tcv"), "converted:words");
  EXPECT_EQ(ReadObject(v, base + "/plain"), "plain");
  // Text versions do not outlive their open.
  EXPECT_TRUE(fs::is_empty(lumora::testing::TestRoot() + "/data/other"));
  // The crawl offers the convertible file, now that its extension is on.
  const std::vector<std::string> crawled = Crawl(v, first[0].rootKey);
  EXPECT_EQ(crawled, std::vector<std::string>{base + "/doc.tcv"});

  // A second loader shares the library; one unload leaves the host alive.
  {
    CAgent second;
    ASSERT_NE(LoadAgent(second), nullptr);
  }
  EXPECT_EQ(ReadObject(v, base + "/doc.tcv"), "converted:words");
}

// Mappings and descriptors of this process on files under any of `folders`.
size_t HeldFiles(const std::vector<std::string>& folders) {
  std::vector<std::string> targets;
  std::ifstream maps("/proc/self/maps");
  for (std::string line; std::getline(maps, line);) targets.push_back(line);
  for (const auto& fd : fs::directory_iterator("/proc/self/fd")) {
    std::error_code error;
    targets.push_back(fs::read_symlink(fd.path(), error).string());
  }
  size_t held = 0;
  for (const std::string& t : targets) {
    for (const std::string& folder : folders) held += t.find(folder + "/") != std::string::npos;
  }
  return held;
}

// The indexer opens every object and closes those it finds unchanged: the
// open neither maps, opens nor converts the file; the first read does.
TEST(FileAgent, AnOpenHoldsNothingUntilTheFirstRead) {
  const std::string base = Register(lumora::testing::TestRoot() + "/docs");
  WriteFile(base + "/small.txt", "small text");
  WriteFile(base + "/big.bin", std::string(FindObjectHandle::kMapLimit + 10, 'b'));
  WriteFile(base + "/doc.tcv", "words");
  InstallConverter();
  CAgent agents;
  const AGENT_VECTORS* v = LoadAgent(agents);
  ASSERT_NE(v, nullptr);
  const std::string other = lumora::testing::TestRoot() + "/data/other";
  fs::create_directories(other);
  const std::vector<std::string> folders = {base, lumora::RealPath(other)};
  ASSERT_EQ(HeldFiles(folders), 0u);

  std::vector<void*> objects;
  std::vector<HandleBuffer> handles;
  for (const char* name : {"small.txt", "big.bin", "doc.tcv"}) {
    handles.push_back(HandleBuffer::For(base + "/" + name));
    void* object = nullptr;
    uint32_t doc_time = 0;
    ASSERT_EQ(v->read.openObject(&object, handles.back().get(), &doc_time), 0) << name;
    EXPECT_GT(doc_time, 0u) << name;
    objects.push_back(object);
  }
  EXPECT_EQ(HeldFiles(folders), 0u);
  EXPECT_TRUE(fs::is_empty(other));

  // The first read opens what the open did not.
  uint8_t buffer[16];
  uint32_t n = 0;
  ASSERT_EQ(v->read.readObject(objects[2], buffer, sizeof buffer, &n), 0);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), n), "converted:words");
  ASSERT_EQ(v->read.readObject(objects[0], buffer, sizeof buffer, &n), 0);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), n), "small text");
  ASSERT_EQ(v->read.readObject(objects[1], buffer, sizeof buffer, &n), 0);
  // A small file and a text version are read whole at once: only the large
  // file stays open, for its later reads.
  EXPECT_EQ(HeldFiles(folders), 1u);
  for (void* object : objects) EXPECT_EQ(v->read.closeObject(object), 0);
  EXPECT_EQ(HeldFiles(folders), 0u);
}

}  // namespace
}  // namespace file_agent
