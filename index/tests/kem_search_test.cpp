#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "applib/AAgentDocHandle.h"
#include "common/ACDR.h"
#include "index/idx_api.h"
#include "platform/testing/test_root.h"

namespace {

constexpr uint32_t kOptions[2] = {200, 0};

struct Doc {
  std::string name;
  std::string title;
  std::string text;
  bool with_data = true;
};

// The indexer's document data record: version, agent, flags, summary,
// title, location, then fields the search does not read.
std::string DataRecord(const Doc& d) {
  ACDR record(nullptr, 0, 0, 1, 1);
  record << static_cast<unsigned short>(48);
  record.writeULong(0x2a).writeULong(0);
  std::string location = "/home/u/" + d.title;
  record << ("about " + d.title).c_str() << d.title.c_str() << location.c_str() << "author";
  return std::string(static_cast<const char*>(record), record.getUsed());
}

// A new default index of `docs`; the handle stays open when `keep` is given.
void Build(const std::vector<Doc>& docs, IdxHandle* keep = nullptr) {
  std::string folder = lumora::testing::TestRoot() + "/idx";
  ASSERT_EQ(IdxSetDefaultDirectory(folder.c_str()), 0u);
  IdxHandle h = nullptr;
  ASSERT_EQ(IdxOpen(kIdxOpenCreate, folder.c_str(), &h), 0u);
  int32_t time = 1000;
  for (const Doc& d : docs) {
    ASSERT_EQ(IdxAddDoc(h, 1, d.name.data(), static_cast<uint32_t>(d.name.size()), ++time), 0u);
    if (d.with_data) {
      std::string data = DataRecord(d);
      ASSERT_EQ(IdxSetDocData(h, data.data(), static_cast<uint16_t>(data.size())), 0u);
    }
    uint32_t n = 0;
    ASSERT_EQ(IdxAddWord(h, d.text.data(), static_cast<uint32_t>(d.text.size()), &n), 0u);
    ASSERT_EQ(IdxAddDocEnd(h, &n), 0u);
  }
  ASSERT_EQ(IdxCommit(h), 0u);
  if (keep != nullptr) {
    *keep = h;
  } else {
    ASSERT_EQ(IdxClose(h, nullptr), 0u);
  }
}

std::vector<Doc> Numbered(int n) {
  std::vector<Doc> docs;
  for (int i = 0; i < n; ++i)
    docs.push_back({"doc" + std::to_string(i), "Title " + std::to_string(i), "cat"});
  return docs;
}

// Starts a search with room for its header; null on failure.
IdxSearchHandle Start(const char* e, const char* r, std::string* header = nullptr) {
  char buf[1024];
  uint32_t needed = 0;
  IdxSearchHandle s = nullptr;
  EXPECT_EQ(KEMStartSearch(0, e, r, kOptions, buf, sizeof buf, &needed, &s), 0u);
  if (header != nullptr) *header = buf;
  return s;
}

std::string Page(IdxSearchHandle s, uint32_t first) {
  std::vector<char> buf(1 << 16);
  uint32_t needed = 0;
  EXPECT_EQ(KEMGetSearchResult(s, first, buf.data(), static_cast<uint32_t>(buf.size()), &needed),
            0u);
  EXPECT_EQ(needed, std::string(buf.data()).size() + 1);
  return buf.data();
}

int Records(const std::string& page) {
  int n = 0;
  for (size_t at = page.find("\n\n"); at != std::string::npos; at = page.find("\n\n", at + 2)) ++n;
  return n;
}

TEST(KemSearch, HeaderOfAOneTermSearch) {
  Build({{"a", "A", "cat"}, {"b", "B", "a cat"}, {"c", "C", "cat dog"}, {"d", "D", "dog"}});
  std::string header;
  IdxSearchHandle s = Start("", "cat", &header);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(header, "M=3\nC=1\nK=cat\nc=3\nu=y\n\n");
  EXPECT_EQ(KEMEndSearch(s), 0u);
  // M= counts the matches, also when the result limit keeps fewer.
  const uint32_t two[2] = {2, 0};
  char buf[256];
  uint32_t needed = 0;
  ASSERT_EQ(KEMStartSearch(0, "cat", "", two, buf, sizeof buf, &needed, &s), 0u);
  EXPECT_STREQ(buf, "M=3\nC=0\n\n");
  EXPECT_EQ(Records(Page(s, 0)), 2);
  EXPECT_EQ(KEMEndSearch(s), 0u);
}

TEST(KemSearch, ResultsComeInPagesOfTen) {
  Build(Numbered(25));
  IdxSearchHandle s = Start("cat", "cat");
  ASSERT_NE(s, nullptr);
  struct {
    uint32_t first;
    int records;
  } pages[] = {{0, 10}, {10, 10}, {20, 5}, {24, 1}};
  for (const auto& p : pages) {
    SCOPED_TRACE(p.first);
    EXPECT_EQ(Records(Page(s, p.first)), p.records);
  }
  char buf[8] = "x";
  uint32_t needed = 99;
  EXPECT_EQ(KEMGetSearchResult(s, 30, buf, sizeof buf, &needed), IDX_E_NO_MORE_RESULTS);
  EXPECT_EQ(KEMGetSearchResult(s, 25, buf, sizeof buf, &needed), IDX_E_NO_MORE_RESULTS);
  EXPECT_EQ(needed, 99u);  // nothing touched
  EXPECT_STREQ(buf, "x");
  EXPECT_EQ(KEMEndSearch(s), 0u);
}

TEST(KemSearch, ResultRecordCarriesTheDataRecordsFields) {
  // The indexer's names: the agent's handle, size word first.
  std::string name("\x06\x00\x00\x00handle", 10);
  std::string filler;
  for (int i = 0; i < 300; ++i) filler += "w" + std::to_string(i) + " ";
  Build({{name, "Evil\r\nr=1000", "cat"}, {"pad", "Pad", filler}});
  IdxSearchHandle s = Start("cat", "cat");
  ASSERT_NE(s, nullptr);
  std::string page = Page(s, 0);
  AAgentDocHandle expected(0x2a, "handle", 6);
  // Line breaks in texts cannot start a line of their own.
  EXPECT_EQ(page, "T=Evil  r=1000\nu=/home/u/Evil  r=1000\ni=" +
                      std::string(static_cast<const char*>(expected)) +
                      "\na=about Evil  r=1000\nr=1000\nd=1001\n\n");
  // The object string decodes back into the agent and its handle.
  std::string i = page.substr(page.find("i=") + 2);
  AAgentDocHandle decoded(CString(i.substr(0, i.find('\n'))));
  EXPECT_EQ(decoded.GetAgentId(), 0x2au);
  ASSERT_EQ(decoded.handle()->size, 6u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(decoded.handle()->data), 6), "handle");
  EXPECT_EQ(KEMEndSearch(s), 0u);
}

TEST(KemSearch, NameThatIsNoHandleBecomesTheHandlesData) {
  std::string name("\x05\x00\x00\x00handle", 10);  // size word disagrees
  Build({{name, "T", "cat"}});
  IdxSearchHandle s = Start("cat", "cat");
  ASSERT_NE(s, nullptr);
  std::string page = Page(s, 0);
  std::string i = page.substr(page.find("i=") + 2);
  AAgentDocHandle decoded(CString(i.substr(0, i.find('\n'))));
  ASSERT_EQ(decoded.handle()->size, name.size());
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(decoded.handle()->data), name.size()), name);
  EXPECT_EQ(KEMEndSearch(s), 0u);
}

TEST(KemSearch, SmallBuffersReportTheNeededSize) {
  Build(Numbered(3));
  IdxSearchHandle s = Start("cat", "");
  ASSERT_NE(s, nullptr);
  std::string page = Page(s, 0);
  char small[16];
  uint32_t needed = 0;
  EXPECT_EQ(KEMGetSearchResult(s, 0, small, sizeof small, &needed), IDX_E_BUFFER_TOO_SMALL);
  EXPECT_EQ(needed, page.size() + 1);
  EXPECT_EQ(std::string(small), page.substr(0, 15));
  EXPECT_EQ(Page(s, 0), page);  // the search stays usable
  EXPECT_EQ(KEMEndSearch(s), 0u);

  // The header: the search is ended and none is handed out.
  IdxSearchHandle s2 = reinterpret_cast<IdxSearchHandle>(&needed);
  EXPECT_EQ(KEMStartSearch(0, "cat", "cat", kOptions, small, 4, &needed, &s2),
            IDX_E_BUFFER_TOO_SMALL);
  EXPECT_EQ(needed, std::string("M=3\nC=1\nK=cat\nc=3\nu=y\n\n").size() + 1);
  EXPECT_STREQ(small, "M=3");
  EXPECT_EQ(s2, nullptr);
}

TEST(KemSearch, BadCallsGiveTheirStatus) {
  IdxHandle writer = nullptr;
  Build({{"a", "A", "cat"}, {"b", "B", "dog", false}}, &writer);
  char buf[256];
  uint32_t needed = 0;
  // Each start writes its own handle, which holds a stale value before.
  int stale_target = 0;
  IdxSearchHandle stale = reinterpret_cast<IdxSearchHandle>(&stale_target);
  IdxSearchHandle s[6] = {stale, stale, stale, stale, stale, stale};
  struct {
    const char* what;
    IDXSTATUS got;
    IDXSTATUS want;
  } cases[] = {
      {"reserved not 0", KEMStartSearch(1, "cat", "", kOptions, buf, 256, &needed, &s[0]),
       IDX_E_BAD_ARGUMENT},
      {"no expression", KEMStartSearch(0, nullptr, "", kOptions, buf, 256, &needed, &s[1]),
       IDX_E_BAD_ARGUMENT},
      {"no options", KEMStartSearch(0, "cat", "", nullptr, buf, 256, &needed, &s[2]),
       IDX_E_BAD_ARGUMENT},
      {"no needed out", KEMStartSearch(0, "cat", "", kOptions, buf, 256, nullptr, &s[3]),
       IDX_E_BUFFER_TOO_SMALL},
      {"syntax error", KEMStartSearch(0, "(cat", "", kOptions, buf, 256, &needed, &s[4]),
       IDX_E_SYNTAX},
      {"no match, writer open", KEMStartSearch(0, "zebra", "", kOptions, buf, 256, &needed, &s[5]),
       IDX_E_INDEX_BUSY},
      {"no handle out", KEMStartSearch(0, "cat", "", kOptions, buf, 256, &needed, nullptr),
       IDX_E_BAD_ARGUMENT},
      {"null search", KEMGetSearchResult(nullptr, 0, buf, 256, &needed), IDX_E_BAD_ARGUMENT},
      {"end null search", KEMEndSearch(nullptr), IDX_E_BAD_ARGUMENT},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.got, c.want);
  }
  for (IdxSearchHandle h : s) EXPECT_EQ(h, nullptr);  // a failed start hands out none
  // A document stored without a data record cannot be shown.
  IdxSearchHandle d = Start("dog", "");
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(KEMGetSearchResult(d, 0, buf, sizeof buf, nullptr), IDX_E_BAD_ARGUMENT);
  EXPECT_EQ(KEMGetSearchResult(d, 0, buf, sizeof buf, &needed), IDX_E_FAILED);
  EXPECT_EQ(KEMEndSearch(d), 0u);
  EXPECT_EQ(IdxClose(writer, nullptr), 0u);
  // With the writer gone, an empty answer is a search.
  IdxSearchHandle none = Start("zebra", "");
  EXPECT_NE(none, nullptr);
  EXPECT_EQ(KEMEndSearch(none), 0u);
}

}  // namespace
