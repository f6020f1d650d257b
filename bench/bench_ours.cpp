// Our side: the index library's exports, called as the indexer and the
// dispatcher call them. Indexing: a new index (IdxOpen create), per document
// IdxAddDoc, a small data record, the text in the converter's block size,
// IdxAddDocEnd; then IdxCommit and IdxClose. Queries: the folder is the
// default one and stays open (one IdxOpen reference) while every query runs
// through IdxStartSearch / IdxGetSearchResult, with the query's words as
// ranking words, as the dispatcher passes them.
#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <string>

#include "bench/bench_side.h"
#include "index/AIdxException.h"
#include "index/idx_api.h"
#include "platform/coding.h"

namespace {

// Text is handed over in blocks of the converter channel's size.
constexpr size_t kBlock = 64 * 1024;
// 2001-09-09: any fixed time will do; every document gets the same.
constexpr int32_t kDocTime = 1000000000;

void Check(IDXSTATUS status, const char* what) {
  if (status == IDX_OK) return;
  char text[64];
  std::snprintf(text, sizeof text, "%s: status 0x%08X", what, status);
  throw std::runtime_error(text);
}

class OurEngine : public bench::Engine {
 public:
  ~OurEngine() override {
    if (handle_ != nullptr) IdxClose(handle_, nullptr);
  }

  void BeginIndex(const std::string& folder) override {
    Check(IdxOpen(kIdxOpenCreate, folder.c_str(), &handle_), "IdxOpen");
  }

  void AddDocument(const bench::CorpusDoc& doc) override {
    Check(IdxAddDoc(handle_, 1, doc.name.data(), static_cast<uint32_t>(doc.name.size()), kDocTime),
          "IdxAddDoc");
    record_.clear();
    lumora::PutFixed32(&record_, ++docs_);
    lumora::PutFixed32(&record_, static_cast<uint32_t>(doc.text.size()));
    Check(IdxSetDocData(handle_, record_.data(), static_cast<uint16_t>(record_.size())),
          "IdxSetDocData");
    for (size_t at = 0; at < doc.text.size(); at += kBlock) {
      const size_t n = std::min(kBlock, doc.text.size() - at);
      uint32_t words = 0;
      Check(IdxAddWord(handle_, doc.text.data() + at, static_cast<uint32_t>(n), &words),
            "IdxAddWord");
    }
    uint32_t words = 0;
    Check(IdxAddDocEnd(handle_, &words), "IdxAddDocEnd");
  }

  void EndIndex() override {
    Check(IdxCommit(handle_), "IdxCommit");
    IdxHandle handle = handle_;
    handle_ = nullptr;
    Check(IdxClose(handle, nullptr), "IdxClose");
  }

  void OpenForQueries(const std::string& folder) override {
    Check(IdxSetDefaultDirectory(folder.c_str()), "IdxSetDefaultDirectory");
    Check(IdxOpen(kIdxOpenExisting, nullptr, &handle_), "IdxOpen");
  }

  uint64_t RunQuery(const bench::Query& q) override {
    std::string expression, ranking = bench::Join(q.words, " ");
    if (q.cls == "and") {
      expression = bench::Join(q.words, " AND ");
    } else if (q.cls == "or") {
      expression = bench::Join(q.words, " OR ");
    } else if (q.cls == "phrase") {
      expression = "\"" + ranking + "\"";
    } else if (q.cls == "near") {
      expression = bench::Join(q.words, " NEAR ");
    } else if (q.cls == "wildcard") {
      // Two stars: any run of letters after the prefix, as the others'
      // prefix queries.
      expression = ranking = q.words[0] + "**";
    } else {
      expression = q.words[0];
    }
    int32_t matches = 0, results = 0, terms = 0;
    IdxSearchHandle search = nullptr;
    const IDXSTATUS status = IdxStartSearch(nullptr, expression.c_str(), ranking.c_str(), &matches,
                                            &results, &terms, &search);
    // No match while another reference holds the index open (ours, here).
    if (status == IDX_E_INDEX_BUSY) return 0;
    Check(status, "IdxStartSearch");
    size_t name_bytes = 0;
    IDXSTATUS failure = IDX_OK;
    for (int32_t i = 0; i < results && i < bench::kResultsRead; ++i) {
      uint32_t name_length = 0, data_length = 0;
      int32_t time = 0, score = 0;
      failure = IdxGetSearchResult(search, -1, name_, sizeof name_, &name_length, data_,
                                   sizeof data_, &data_length, &time, &score);
      if (failure != IDX_OK) break;
      name_bytes += name_length;
      if (names != nullptr) names->emplace_back(name_, std::min<size_t>(name_length, sizeof name_));
    }
    const IDXSTATUS end = IdxEndSearch(search);
    Check(failure, "IdxGetSearchResult");
    Check(end, "IdxEndSearch");
    if (results > 0 && name_bytes == 0) throw std::runtime_error("results without names");
    return static_cast<uint64_t>(matches);
  }

 private:
  IdxHandle handle_ = nullptr;
  uint32_t docs_ = 0;
  std::string record_;
  char name_[4096];
  char data_[4096];
};

}  // namespace

int main(int argc, char** argv) {
  OurEngine engine;
  try {
    return bench::BenchMain(argc, argv, &engine);
  } catch (AIdxException* e) {
    std::fprintf(stderr, "%s: index fault: %s\n", argv[0], e->what());
    return 1;
  }
}
