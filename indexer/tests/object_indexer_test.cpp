// One object through the real converter into a recording index.
#include "indexer/object_indexer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "indexer/tests/quill_fixture.h"

namespace indexer {
namespace {

// Records the calls of a run as text.
class RecordingIndex : public DocumentIndex {
 public:
  uint32_t AddDoc(const uint8_t* name, uint32_t length, uint32_t doc_time) override {
    calls.push_back("AddDoc " + std::string(reinterpret_cast<const char*>(name) + 4));
    return add_doc_result;
  }
  void SetDocData(const uint8_t* data, uint32_t length) override {
    doc_data.assign(reinterpret_cast<const char*>(data), length);
    calls.push_back("SetDocData");
  }
  uint32_t AddWords(const char* text, uint32_t length) override {
    calls.push_back("AddWords " + std::to_string(length));
    return 1;
  }
  uint32_t AddAttribute(const std::string& name, const std::string& value) override {
    if (name == "tiva") calls.push_back("tiva " + value);
    return 1;
  }
  uint32_t AddDocEnd() override {
    calls.push_back("AddDocEnd");
    return 0;
  }

  uint32_t add_doc_result = 0;
  std::vector<std::string> calls;
  std::string doc_data;
};

class ObjectIndexerTest : public QuillFixture {
 protected:
  ObjectResult Index(const std::string& file, RecordingIndex* index, bool crawl = false) {
    const std::vector<uint32_t> h = Handle(file);
    ObjectJob job;
    job.agent_type = kFolderAgent;
    job.handle = reinterpret_cast<const OBJECT_HANDLE*>(h.data());
    job.crawl = crawl;
    job.words = EnglishWordProcs();
    return IndexObjectThroughConverter(job, client_.get(), index, &progress_);
  }

  void SetUp() override {
    QuillFixture::SetUp();
    if (IsSkipped()) return;
    client_ = std::make_unique<ConverterClient>(Options(1500));
    ASSERT_TRUE(client_->SetUp());
  }

  std::unique_ptr<ConverterClient> client_;
  RunProgress progress_;
};

TEST_F(ObjectIndexerTest, OutcomesOfOneObject) {
  Write("small.txt", "Hello\r\nworld");
  Write("image.bin", std::string("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16));
  Write("crash.txt", "never read");
  static const struct {
    const char* file;
    uint32_t add_doc_result;
    bool crawl;
    IndexReport report;
    std::vector<std::string> calls;
  } kCases[] = {
      {"small.txt",
       0,
       false,
       kReportIndexed,
       {"AddDoc small.txt", "SetDocData", "tiva xx7", "AddWords 12", "AddDocEnd"}},
      {"small.txt", kIdxDocUnchanged, true, kReportAlreadyIndexed, {"AddDoc small.txt"}},
      {"small.txt", 0xE0040201, false, kReportFailed, {"AddDoc small.txt"}},
      {"absent.txt", 0, false, kReportFailed, {}},
      // No text: added without data record and words.
      {"image.bin", 0, false, kReportFailed, {"AddDoc image.bin", "AddDocEnd"}},
      {"crash.txt", 0, false, kReportFailed, {}},
      // The converter is started again for the next object.
      {"small.txt",
       0,
       false,
       kReportIndexed,
       {"AddDoc small.txt", "SetDocData", "tiva xx7", "AddWords 12", "AddDocEnd"}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.file);
    RecordingIndex index;
    index.add_doc_result = c.add_doc_result;
    EXPECT_EQ(Index(c.file, &index, c.crawl).report, c.report);
    EXPECT_EQ(index.calls, c.calls);
  }
  EXPECT_EQ(client_->start_count(), 2u);
  std::lock_guard<std::mutex> lock(progress_.mu);
  EXPECT_EQ(progress_.documents, 2u);
}

TEST_F(ObjectIndexerTest, DataRecordCarriesSummaryAndAgent) {
  Write("small.txt", "Hello\r\nworld");
  RecordingIndex index;
  ASSERT_EQ(Index("small.txt", &index).report, kReportIndexed);
  std::vector<unsigned char> bytes(index.doc_data.begin(), index.doc_data.end());
  ACDR rec(bytes.data(), static_cast<uint32_t>(bytes.size()));
  unsigned short version = 0;
  uint32_t type = 0, flags = 1;
  CString summary;
  rec >> version;
  rec.readULong(type).readULong(flags);
  rec >> summary;
  EXPECT_EQ(version, 48);
  EXPECT_EQ(type, kFolderAgent);
  EXPECT_EQ(flags, 0u);
  EXPECT_STREQ(summary, "Hello world");
}

}  // namespace
}  // namespace indexer
