// libFuzzer target over the search records as the dispatcher decodes them:
// the header and the result records that the index library writes for a
// search (each document's record from its stored data record), run through
// the local search with the shipped template, so that every decoded field
// reaches the page.
//
// Input: one byte giving `stq`, then the header text, then the buffers that
// the following result fetches return, each ended by a NUL byte (the
// library's texts hold none). Past the last buffer the searcher answers "no
// more results", as the library does past its last match; a buffer larger
// than the dispatcher's is answered "too small" first.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "dispatcher/ALocalSearch.h"
#include "dispatcher/CRequestParser.h"
#include "dispatcher/fuzz/fuzz_setup.h"
#include "dispatcher/local_searcher.h"
#include "dispatcher/search_request.h"

namespace {

using dispatcher_fuzz::Server;

class FuzzSearcher : public LocalSearcher {
 public:
  DWORD StartSearch(const char*, const char*, const uint32_t*, char* buffer, uint32_t size,
                    uint32_t* needed, void** search) override {
    if (!Put(pieces.empty() ? std::string() : pieces[0], buffer, size, needed))
      return IDX_E_BUFFER_TOO_SMALL;
    *search = this;
    return 0;
  }
  DWORD GetSearchResult(void*, uint32_t first, char* buffer, uint32_t size,
                        uint32_t* needed) override {
    if (first < start) return IDX_E_NO_MORE_RESULTS;
    const size_t piece = 1 + (first - start) / 10;
    if (piece >= pieces.size()) return IDX_E_NO_MORE_RESULTS;
    return Put(pieces[piece], buffer, size, needed) ? 0 : IDX_E_BUFFER_TOO_SMALL;
  }
  DWORD EndSearch(void*) override { return 0; }

  std::vector<std::string> pieces;
  uint32_t start = 0;

 private:
  static bool Put(const std::string& text, char* buffer, uint32_t size, uint32_t* needed) {
    *needed = static_cast<uint32_t>(text.size() + 1);
    if (*needed > size) return false;
    std::copy(text.begin(), text.end(), buffer);
    buffer[text.size()] = '\0';
    return true;
  }
};

// Agent services 1 and 2 belong to agents 3 and 7.
class Fields : public AgentFieldLists {
 public:
  int32_t GetAgentId(unsigned s) const override { return s == 1 ? 3 : s == 2 ? 7 : -1; }
  bool Available(unsigned) const override { return true; }
  int32_t FieldCode(unsigned, std::string_view name) const override {
    return name == "title" ? 1 : 0;
  }
};

dispatcher_fuzz::Spaces g_spaces;
FuzzSearcher g_searcher;
Fields g_fields;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_spaces = dispatcher_fuzz::SetUpDispatcher(
      dispatcher_fuzz::ReadBytes(std::string(DISPATCHER_SOURCE_DIR) + "/Template.htm"));
  Server().SetLocalSearchBackend(&g_searcher, &g_fields);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  g_searcher.start = data[0];
  g_searcher.pieces.clear();
  const std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  size_t pos = 0;
  while (pos <= rest.size()) {
    size_t end = rest.find('\0', pos);
    if (end == std::string::npos) end = rest.size();
    g_searcher.pieces.push_back(rest.substr(pos, end - pos));
    pos = end + 1;
  }
  CRequestParser request{Server(), CString("req=s&pg=q&svc=" + std::to_string(g_spaces.local) +
                                           "&q=apple&stq=" + std::to_string(g_searcher.start))};
  HandleSearch([](const CString&) { return 0; }, request);
  return 0;
}
