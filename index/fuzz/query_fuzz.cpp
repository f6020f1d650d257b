// libFuzzer target over the query language: any bytes as the expression
// and the ranking words of a search over a small fixed index end in a
// result or a failure code; scores stay within the normaliser's range.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "index/AIdxException.h"
#include "index/core/index_core.h"
#include "index/documents/lms_AddDoc.h"
#include "index/fuzz/scratch_dir.h"
#include "index/query/qe4query.h"

using namespace lumora::idx;

namespace {

LmsContext* Index() {
  static LmsContext* ctx = [] {
    LmsContext* c = nullptr;
    std::string dir = lumora::idx::fuzz::ScratchDir() + "/query";
    std::filesystem::create_directories(dir);
    if (lms_OpenIndex(dir, "rw+", 6, &c) != 0) std::abort();
    const char* docs[] = {"cat dog apple ", "abcd abcde cat ", "dog fish pear ", "Cat DOG "};
    int32_t time = 883656000;
    for (const char* d : docs) {
      std::string name = d;
      uint32_t n = 0;
      if (lms_BeginDoc(c, name.data(), static_cast<uint32_t>(name.size()), time, 0) != 0 ||
          lms_AddWords(c, d, static_cast<uint32_t>(name.size()), 0, &n) != 0 ||
          lms_AddAttribute(c, "title", 0, n) != 0 || lms_EndDoc(c, &n) != 0)
        std::abort();
      time += 86400;
    }
    if (lms_Commit(c, 0) != 0) std::abort();
    return c;
  }();
  return ctx;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  size_t split = text.find('\n');
  std::string r = split == std::string::npos ? "" : text.substr(split + 1);
  std::string e = text.substr(0, split);
  Qe4Instance* inst = qe4_read_lock(Index()->engine);
  Qe4Result result;
  Qe4Error error;
  int rc = qe4query(r, e, 10, 0, inst, 0, &result, &error);
  qe4_read_unlock(inst);
  if (rc != 0 && rc != kQuerySyntax && rc != kQueryTooLong && rc != kQueryBadExpression)
    std::abort();
  if (rc != 0 && error.text.empty()) std::abort();
  for (const auto& x : result.results)
    if (qe4_shown_score(x.first, result.normaliser) > 1000) std::abort();
  return 0;
}
