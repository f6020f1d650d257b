// Test support for the dispatcher: a per-test install folder with a page
// template, settings in the test's own settings store, a search tree with a
// few services, and a scripted LocalSearcher.
#pragma once

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "applib/AFolderTree.h"
#include "applib/ASearchService.h"
#include "common/reg_helpers.h"
#include "dispatcher/CConfigInfo.h"
#include "dispatcher/CDispatcherApp.h"
#include "dispatcher/local_searcher.h"
#include "dispatcher/server_context.h"
#include "platform/files/tempfile.h"
#include "platform/mfc/CMemFile.h"
#include "platform/testing/test_root.h"

namespace dispatcher_test {

// The library's one server state, as its entry points reach it.
inline ServerContext& Server() { return DispatcherApp().Server(); }

inline std::string AppDir() { return lumora::testing::TestRoot() + "/app"; }
inline std::string DataDir() { return lumora::testing::TestRoot() + "/data"; }

// A template made of the given sections, each followed by 0x80.
inline std::string MakeTemplate(const std::map<int, std::string>& sections) {
  std::string out;
  for (int i = 1; i <= 17; ++i) {
    auto it = sections.find(i);
    if (it != sections.end()) out += it->second;
    out += '\x80';
  }
  return out;
}

inline void WriteFile(const std::string& path, const std::string& bytes) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The paths of the request files in the data folder's "other" folder.
inline std::set<std::string> RequestFiles() {
  std::set<std::string> out;
  const std::string other = DataDir() + "/other/";
  for (const std::string& name : lumora::ListFolder(other))
    if (name.compare(0, 3, "LMT") == 0) out.insert(other + name);
  return out;
}

// The shipped template.
inline std::string ShippedTemplate() {
  return ReadFile(std::string(DISPATCHER_SOURCE_DIR) + "/Template.htm");
}

// Settings: install and data folders, the template, and DWORD settings of
// the Dispatcher key; then reloads the settings object.
inline void InstallSettings(const std::string& template_bytes,
                            const std::map<std::string, uint32_t>& dwords = {}) {
  std::filesystem::create_directories(AppDir());
  std::filesystem::create_directories(DataDir());
  SetRegValue(kProductRoot, "AppPath", CString(AppDir()));
  SetRegValue(kProductRoot, "BasePath", CString(DataDir()));
  SetRegValue(kProductRoot, "Language", CString("EN"));
  for (const auto& [name, value] : dwords) SetRegValue(kDispatcherKey, name.c_str(), value);
  WriteFile(AppDir() + "/Template.htm", template_bytes);
  Server().Config().Load();
}

struct Tree {
  uint32_t local = 0;  // a local space over agent services 1 and 2
  uint32_t all = 0;    // the local space with identifier 1015
  uint32_t web = 0;    // a web space
};

// Builds the search tree in the settings object and gives the node indexes.
inline Tree BuildTree() {
  return Server().Config().WithTree([](AFolderTree& tree) {
    tree.Flush(1);
    auto* local = new ASearchService("Documents", 1001);
    local->AgentServices().BSET(1);
    local->AgentServices().BSET(2);
    auto* all = new ASearchService("Everything", 1015);
    auto* web = new ASearchService("Web", 1002);
    web->Type(kServiceWeb);
    web->MaxResultPage(10);
    tree.Add(local, 0);
    tree.Add(all, 0);
    tree.Add(web, 0);
    tree.AutoActivate();
    return Tree{local->LINKIndex(), all->LINKIndex(), web->LINKIndex()};
  });
}

// The tree's archive: two trees are equal when their archives are.
inline std::string Archive(AFolderTree& tree) {
  CMemFile file;
  CArchive ar(&file, CArchive::store);
  ar << tree;
  ar.Close();
  return file.Detach();
}

inline std::string StoredArchive() {
  AFolderTree stored;
  return stored.Load(AFolderTree::kValueName) ? Archive(stored) : std::string();
}

// Agent services 1 and 2 belong to agents 3 and 7, both available unless
// told otherwise; the field "title" has code 1 everywhere.
class FakeFields : public AgentFieldLists {
 public:
  int32_t GetAgentId(unsigned s) const override { return s == 1 ? 3 : s == 2 ? 7 : -1; }
  bool Available(unsigned s) const override { return available; }
  int32_t FieldCode(unsigned, std::string_view name) const override {
    return name == "title" ? 1 : 0;
  }
  bool available = true;
};

// A searcher over `matches` documents numbered from 0, with a scripted
// start status; it records what it was asked.
class FakeSearcher : public LocalSearcher {
 public:
  DWORD StartSearch(const char* expression, const char* ranking, const uint32_t options[2],
                    char* buffer, uint32_t size, uint32_t* needed, void** search) override {
    expressions.push_back(expression);
    start_sizes.push_back(size);
    max_results = options[0];
    if (start_status) return start_status;
    std::string header = "M=" + std::to_string(matches) +
                         "\nC=2\nK=apple\nc=3\nu=y\nK=the\nc=9\nu=n\n" + header_padding + "\n";
    *needed = static_cast<uint32_t>(header.size() + 1);
    if (*needed > size) return IDX_E_BUFFER_TOO_SMALL;
    std::copy(header.begin(), header.end(), buffer);
    buffer[header.size()] = '\0';
    *search = this;
    ++open;
    return 0;
  }
  DWORD GetSearchResult(void* search, uint32_t first, char* buffer, uint32_t size,
                        uint32_t* needed) override {
    firsts.push_back(first);
    if (first >= matches) return IDX_E_NO_MORE_RESULTS;
    std::string records;
    for (uint32_t i = first; i < matches && i < first + 10; ++i) records += Record(i);
    *needed = static_cast<uint32_t>(records.size() + 1);
    if (*needed > size) return IDX_E_BUFFER_TOO_SMALL;
    std::copy(records.begin(), records.end(), buffer);
    buffer[records.size()] = '\0';
    return 0;
  }
  DWORD EndSearch(void* search) override {
    --open;
    ++ended;
    return 0;
  }
  std::string Record(uint32_t i) const {
    auto it = records_override.find(i);
    if (it != records_override.end()) return it->second;
    return "T=Doc " + std::to_string(i) + "\nu=/home/u/doc" + std::to_string(i) +
           ".txt\ni=0100000001000000" + "41" + "\na=Summary " + std::to_string(i) +
           "\nr=" + std::to_string(900 - i) + "\nd=946684800\n\n";
  }

  uint32_t matches = 0;
  DWORD start_status = 0;
  std::string header_padding;
  std::map<uint32_t, std::string> records_override;
  std::vector<std::string> expressions;
  std::vector<uint32_t> start_sizes;
  std::vector<uint32_t> firsts;
  uint32_t max_results = 0;
  int open = 0;
  int ended = 0;
};

}  // namespace dispatcher_test
