#include "applib/AFolderTree.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "applib/ASearchService.h"
#include "common/reg_helpers.h"
#include "platform/controls/message_box.h"
#include "platform/mfc/CException.h"
#include "platform/mfc/CMemFile.h"
#include "platform/testing/test_root.h"

namespace {

const CString kDispatcher = CString(kProductRoot) + "\\Dispatcher";

std::string Hex(const std::string& bytes) {
  std::string out;
  char buf[4];
  for (unsigned char c : bytes) {
    snprintf(buf, sizeof buf, "%02x", c);
    out += buf;
  }
  return out;
}

std::string Archive(AFolderTree& tree) {
  CMemFile file;
  CArchive ar(&file, CArchive::store);
  ar << tree;
  ar.Close();
  return file.Detach();
}

// Every field of every node, in pre-order: what "reloads equal" compares.
std::string Describe(AFolderTree& tree) {
  std::string out = "v" + std::to_string(tree.Version()) + "\n";
  tree.ForEach(
      [](ALink* l, void* c) {
        auto* s = static_cast<std::string*>(c);
        char buf[200];
        snprintf(buf, sizeof buf, "%s %d i%u s%d a%d t%d '%s'",
                 l->GetRuntimeClass()->m_lpszClassName, l->LINKIdent(), l->LINKIndex(),
                 l->LINKSelect(), l->LINKActive(), l->LINKAttribute(),
                 static_cast<const char*>(l->LINKName()));
        *s += buf;
        if (auto* svc = dynamic_cast<ASearchService*>(l)) {
          snprintf(buf, sizeof buf, " [%s|%s|%s|%s|%s] o%d m%u p%u t%u h%u r%d l%d",
                   static_cast<const char*>(svc->DefaultPage()),
                   static_cast<const char*>(svc->HostServer()),
                   static_cast<const char*>(svc->HostScript()),
                   static_cast<const char*>(svc->QuerySnippet()),
                   static_cast<const char*>(svc->CgiSnippet()), svc->Option(3), svc->MaxResult(),
                   svc->MaxResultPage(), svc->Type(), svc->HostPort(), svc->Refine(),
                   svc->Languages().CurrentLanguage());
          *s += buf;
          for (unsigned b = 0; b < 128; ++b)
            if (svc->AgentServices().BTEST(b)) *s += " g" + std::to_string(b);
          for (int b = 0; b < 27; ++b)
            if (svc->Languages().BTEST(b)) *s += " L" + std::to_string(b);
        }
        if (auto* doc = dynamic_cast<ALinkDocument*>(l)) *s += " url=" + doc->LINKUrl().str();
        *s += "\n";
        return 1;
      },
      &out);
  return out;
}

// A tree with every node class and every service field set; `padding`
// services make it as large as a test needs.
void BuildTree(AFolderTree& tree, int padding = 0) {
  auto* web = new ASearchService("web", 1005);
  web->HostServer() = "search.example";
  web->HostScript() = "/cgi-bin/query";
  web->CgiSnippet() = "what=web&TIV=";
  web->QuerySnippet() = "(location:.doc)";
  web->DefaultPage() = "search.example/cgi-bin/query?TIV=";
  web->Options().BSET(3);
  web->AgentServices().BSET(0);
  web->AgentServices().BSET(127);
  web->Languages().SetAll();
  web->Languages().CurrentLanguage(ASrchSrvLanguage::French);
  web->MaxResultPage(30);
  web->Type(kServiceWeb);
  web->HostPort(8080);
  web->Refine(1);
  web->LINKAttribute(1);
  tree.Add(web, 1);
  auto* docs = new AFolder("docs", 204);
  tree.Add(docs, 1);
  docs->Add(new ASearchService("all", 1017), 1);
  docs->Add(new ALinkInternal("int", 5, "http://in/"), 1);
  docs->Add(new ALinkExternal("ext", 6, "http://ex/"), 1);
  docs->Add(new ALinkDocument("doc", 7, "file:///d"), 1);
  docs->Add(new ALinkSelect("sel", 8), 1);
  docs->Add(new ALink("plain", 9), 1);
  for (int i = 0; i < padding; ++i) docs->Add(new ASearchService("pad", 1100 + i), 1);
}

// Saves under TIVScopeTree and loads into a fresh tree.
struct MessageBoxes {
  std::vector<std::string> texts;
  MessageBoxes() {
    lumora::SetMessageBoxSink(
        [this](const lumora::MessageBoxRecord& r) { texts.push_back(r.text); });
  }
  ~MessageBoxes() { lumora::SetMessageBoxSink(nullptr); }
};

DWORD StoredType() {
  HKEY key;
  if (RegOpenKey(HKEY_LOCAL_MACHINE, kDispatcher, &key) != ERROR_SUCCESS) return REG_NONE;
  DWORD type = REG_NONE, size = 0;
  RegQueryValueEx(key, AFolderTree::kValueName, nullptr, &type, nullptr, &size);
  RegCloseKey(key);
  return type;
}

TEST(AFolderTreeTest, EmptyTreeArchiveIsVersionClassAndRoot) {
  AFolderTree tree("root", 102, 1.0);
  EXPECT_EQ(
      "000000000000f03f"        // version 1.0
      "ffff01000500414c696e6b"  // new class "ALink", schema 1
      "66000000"
      "00000000"
      "01"
      "01"
      "04726f6f74"
      "00000000"  // link fields
      "0000",     // no children
      Hex(Archive(tree)));
}

TEST(AFolderTreeTest, ClassesAreWrittenOnceAndThenReferredTo) {
  AFolderTree tree("r", 102);
  tree.Add(new ASearchService("a", 1001), 1);
  tree.Add(new ASearchService("b", 1002), 1);
  const std::string hex = Hex(Archive(tree));
  // 1 ALink, 2 ASearchService, 3 the first service, 4 ALinkSelect; the
  // second service refers to class 2 and to ALinkSelect as 0x8004.
  const std::string first =
      "ffff01000e00" + Hex("ASearchService") + "ffff01000b00" + Hex("ALinkSelect") + "0180";
  EXPECT_NE(std::string::npos, hex.find(first)) << hex;
  EXPECT_NE(std::string::npos, hex.find("0280"
                                        "0480"
                                        "0180"
                                        "ea030000"))
      << hex;
}

TEST(AFolderTreeTest, ReloadsEqualThroughTheValueAndTheFile) {
  static const struct {
    int padding;
    DWORD type;
  } kCases[] = {{0, REG_BINARY}, {60, REG_SZ}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.padding);
    AFolderTree tree("Search Space", 102);
    BuildTree(tree, c.padding);
    ASSERT_EQ(1, tree.Save(AFolderTree::kValueName));
    EXPECT_EQ(c.type, StoredType());
    AFolderTree loaded;
    ASSERT_EQ(1, loaded.Load(AFolderTree::kValueName));
    EXPECT_EQ(Describe(tree), Describe(loaded));
    EXPECT_NEAR(0.00001, loaded.Version(), 1e-12);
  }
  // No temporary is left beside the file.
  int files = 0;
  for (auto& e : std::filesystem::directory_iterator(
           std::filesystem::path(AFolderTree::ScopeTreePath()).parent_path())) {
    (void)e;
    ++files;
  }
  EXPECT_EQ(1, files);
}

TEST(AFolderTreeTest, ValueUnder4096BytesFileFrom4096) {
  // Find the padding where the archive crosses 4096 bytes and check both
  // sides of the line.
  int padding = 0;
  for (;; ++padding) {
    AFolderTree probe("Search Space", 102);
    BuildTree(probe, padding);
    probe.AutoActivate();
    if (Archive(probe).size() >= AFolderTree::kMaxValueBytes) break;
  }
  AFolderTree below("Search Space", 102);
  BuildTree(below, padding - 1);
  ASSERT_EQ(1, below.Save(AFolderTree::kValueName));
  EXPECT_EQ(REG_BINARY, StoredType());
  AFolderTree above("Search Space", 102);
  BuildTree(above, padding);
  ASSERT_EQ(1, above.Save(AFolderTree::kValueName));
  EXPECT_EQ(REG_SZ, StoredType());
  CString path;
  ASSERT_TRUE(GetRegValue(kDispatcher, AFolderTree::kValueName, path));
  EXPECT_EQ(AFolderTree::ScopeTreePath(), path.str());
}

TEST(AFolderTreeTest, TwoSavesRaiseTheVersionTwice) {
  AFolderTree tree("r", 102, 2.0);
  ASSERT_EQ(1, tree.Save("A"));
  ASSERT_EQ(1, tree.Save("A"));
  EXPECT_NEAR(2.00002, tree.Version(), 1e-12);
}

TEST(AFolderTreeTest, MissingValueFailsAndEmptyValueKeepsTheTree) {
  AFolderTree tree("r", 102);
  EXPECT_EQ(0, tree.Load("Nothing"));
  ASSERT_TRUE(SetRegValue(kDispatcher, "Empty", static_cast<const unsigned char*>(nullptr), 0));
  tree.Add(new ALink("kept", 1), 1);
  EXPECT_EQ(1, tree.Load("Empty"));
  EXPECT_EQ(1, tree.GetCount());
}

// Each corruption of a valid archive: the binary form throws, the file form
// shows the message and fails; both leave the tree in memory and the
// stored value as they were.
TEST(AFolderTreeTest, CorruptArchiveIsRefusedAndChangesNothing) {
  AFolderTree good("r", 102);
  BuildTree(good);
  good.AutoActivate();
  const std::string bytes = Archive(good);
  auto replace = [&](const std::string& from, const std::string& to) {
    std::string b = bytes;
    size_t at = b.find(from);
    EXPECT_NE(std::string::npos, at) << from;
    b.replace(at, from.size(), to);
    return b;
  };
  const std::string service_ref = std::string("\x0e\x00", 2) + "ASearchService";
  const struct {
    const char* what;
    std::string archive;
  } kCases[] = {
      {"truncated", bytes.substr(0, bytes.size() - 3)},
      {"cut in the version", bytes.substr(0, 5)},
      {"unknown class", replace(service_ref, std::string("\x0e\x00", 2) + "ASearchServicX")},
      {"wrong schema",
       replace(std::string("\x01\x00", 2) + service_ref, std::string("\x02\x00", 2) + service_ref)},
      {"class not a link",
       replace(std::string("\x05\x00", 2) + "ALink", std::string("\x05\x00", 2) + "CFile")},
      {"trailing bytes", bytes + "x"},
      // The first child refers back to object 0x0001 (a class) and to the
      // root itself: a cycle.
      {"reference to a class",
       replace(std::string("\x02\x00\xff\xff", 4), std::string("\x02\x00\x01\x00", 4))},
      {"bad bit count",
       replace(std::string("\x20\x00\x10\x00", 4), std::string("\x21\x00\x10\x00", 4))},
  };
  MessageBoxes boxes;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    // Binary form.
    ASSERT_TRUE(SetRegValue(kDispatcher, "Bad",
                            reinterpret_cast<const unsigned char*>(c.archive.data()),
                            static_cast<uint32_t>(c.archive.size())));
    AFolderTree tree("mine", 102);
    tree.Add(new ALink("kept", 1), 1);
    EXPECT_THROW(tree.Load("Bad"), CArchiveException);
    EXPECT_EQ("mine", tree.LINKName().str());
    EXPECT_EQ(1, tree.GetCount());

    // File form.
    const std::string path = AFolderTree::ScopeTreePath();
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << c.archive;
    ASSERT_TRUE(SetRegValue(kDispatcher, "BadFile", CString(path)));
    boxes.texts.clear();
    EXPECT_EQ(0, tree.Load("BadFile"));
    EXPECT_EQ(std::vector<std::string>{"Problem with loading " + path}, boxes.texts);
    EXPECT_EQ("mine", tree.LINKName().str());
    EXPECT_EQ(1, tree.GetCount());
    CString still;
    EXPECT_TRUE(GetRegValue(kDispatcher, "BadFile", still));
    EXPECT_EQ(path, still.str());
  }
}

TEST(AFolderTreeTest, ASecondOwnerInTheArchiveIsRefused) {
  // root { folder f { service s }, <reference to s> }: s would be owned twice.
  AFolderTree tree("r", 102);
  auto* f = new AFolder("f", 204);
  tree.Add(f, 1);
  f->Add(new ALink("s", 1), 1);
  tree.Add(new ALink("t", 2), 1);
  std::string bytes = Archive(tree);
  // The last child ("t") is new: class ALink referred to as 0x8001, then its
  // fields. Replace it by a reference to object 4 (s) and cut what follows.
  const size_t at = bytes.rfind(std::string("\x01\x80\x02\x00", 4));
  ASSERT_NE(std::string::npos, at);
  bytes = bytes.substr(0, at) + std::string("\x04\x00", 2);
  CMemFile file(bytes);
  CArchive ar(&file, CArchive::load);
  EXPECT_THROW(AFolderTree loaded(ar), CArchiveException);
}

TEST(AFolderTreeTest, ArchiveConstructorRefusesAStoringArchive) {
  CMemFile file;
  CArchive ar(&file, CArchive::store);
  try {
    AFolderTree tree(ar);
    FAIL();
  } catch (const CArchiveException& e) {
    EXPECT_EQ(CArchiveException::writeOnly, e.m_cause);
  }
}

TEST(AFolderTreeTest, AFileOutsideOurFolderIsNotRead) {
  AFolderTree good("r", 102);
  BuildTree(good);
  const std::string path = lumora::testing::TestRoot() + "/elsewhere.dat";
  std::ofstream(path, std::ios::binary) << Archive(good);
  ASSERT_TRUE(SetRegValue(kDispatcher, "Elsewhere", CString(path)));
  MessageBoxes boxes;
  AFolderTree tree("mine", 102);
  EXPECT_EQ(0, tree.Load("Elsewhere"));
  EXPECT_EQ(0, tree.GetCount());
  EXPECT_EQ(1u, boxes.texts.size());
}

TEST(AFolderTreeTest, DeepNestingIsRefusedNotACrash) {
  // 10000 nested folders, written by hand.
  std::string bytes(8, '\0');
  auto link_fields = [](std::string& b) {
    b += std::string(4 + 4 + 1 + 1, '\0') + '\0' + std::string(4, '\0');
  };
  bytes += std::string("\xff\xff\x01\x00\x05\x00", 6) + "ALink";
  link_fields(bytes);
  bytes += std::string("\x01\x00", 2);
  bytes += std::string("\xff\xff\x01\x00\x07\x00", 6) + "AFolder";
  for (int i = 0; i < 10000; ++i) {
    if (i > 0) bytes += std::string("\x02\x80", 2);
    bytes += std::string("\x01\x80", 2);
    link_fields(bytes);
    bytes += std::string("\x01\x00", 2);
  }
  CMemFile file(bytes);
  CArchive ar(&file, CArchive::load);
  EXPECT_THROW(AFolderTree loaded(ar), CArchiveException);
}

}  // namespace
