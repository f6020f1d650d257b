// One object through the real converter into a recording index.
#include "indexer/object_indexer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "indexer/tests/quill_fixture.h"
#include "platform/kernel/process.h"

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
    // No case here waits out a silent converter (a crash is seen as the
    // process's end), so the converter has the program's own time to
    // answer, however loaded the machine.
    client_ = std::make_unique<ConverterClient>(Options(ConverterClient::kDefaultWaitMs));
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
      // The converter reads a document at its first READ, after AddDoc.
      {"crash.txt", 0, false, kReportFailed, {"AddDoc crash.txt", "AddDocEnd"}},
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

// Keeps each document's text whole, and what ended when.
class TextIndex : public DocumentIndex {
 public:
  uint32_t AddDoc(const uint8_t* name, uint32_t length, uint32_t doc_time) override {
    events.push_back("AddDoc " + std::string(reinterpret_cast<const char*>(name) + 4));
    texts.emplace_back();
    return 0;
  }
  void SetDocData(const uint8_t*, uint32_t) override {}
  uint32_t AddWords(const char* text, uint32_t length) override {
    if (events.empty() || events.back().compare(0, 6, "AddDoc") != 0 ||
        events.back() == "AddDocEnd") {
      events.push_back("words outside a document");
    }
    texts.back().append(text, length);
    if (on_words) on_words();
    return 1;
  }
  uint32_t AddAttribute(const std::string&, const std::string&) override { return 1; }
  uint32_t AddDocEnd() override {
    events.push_back("AddDocEnd");
    return 0;
  }
  void DiscardDoc(const uint8_t* name, uint32_t) override {
    events.push_back("DiscardDoc " + std::string(reinterpret_cast<const char*>(name) + 4));
  }

  std::vector<std::string> events;
  std::vector<std::string> texts;
  std::function<void()> on_words;
};

// Numbered lines: `bytes` long, different in every block.
std::string Lines(size_t bytes) {
  std::string text;
  for (int i = 0; text.size() < bytes; ++i) text += "line" + std::to_string(i) + "\r\n";
  text.resize(bytes);
  return text;
}

class HeldEndTest : public ObjectIndexerTest {
 protected:
  // The crawl's way: each object's end held and ended while the next
  // object's OPEN is with the converter.
  ObjectResult Crawl(const std::string& file, TextIndex* index) {
    const std::vector<uint32_t> h = Handle(file);
    ObjectJob job;
    job.agent_type = kFolderAgent;
    job.handle = reinterpret_cast<const OBJECT_HANDLE*>(h.data());
    job.crawl = true;
    job.words = EnglishWordProcs();
    job.begin_after_first_block = true;
    job.hold = &held_;
    const ObjectResult r = IndexObjectThroughConverter(job, client_.get(), index, &progress_);
    EXPECT_EQ(held_.held, r.end_held) << file;
    return r;
  }

  HeldDocument held_;
};

TEST_F(HeldEndTest, EveryDocumentArrivesWholeAndEndsBeforeTheNextBegins) {
  const std::string big = Lines(3 * 65520 + 777);  // four blocks
  const std::string exact = Lines(65520);          // exactly one full block
  Write("a.txt", "alpha bravo");
  Write("big.txt", big);
  Write("exact.txt", exact);
  Write("c.txt", "charlie");
  TextIndex index;
  const struct {
    const char* file;
    uint32_t reads;
  } kCases[] = {{"a.txt", 1}, {"big.txt", 4}, {"absent.txt", 0}, {"exact.txt", 1}, {"c.txt", 1}};
  for (const auto& c : kCases) {
    const ObjectResult r = Crawl(c.file, &index);
    EXPECT_EQ(r.reads, c.reads) << c.file;
    EXPECT_FALSE(r.converter_died) << c.file;
    EXPECT_EQ(r.end_held, c.reads != 0) << c.file;
  }
  ASSERT_TRUE(held_.held);
  EndHeldDocument(&index, &progress_, &held_);
  EXPECT_EQ(index.texts, (std::vector<std::string>{"alpha bravo", big, exact, "charlie"}));
  EXPECT_EQ(index.events, (std::vector<std::string>{"AddDoc a.txt", "AddDocEnd", "AddDoc big.txt",
                                                    "AddDocEnd", "AddDoc exact.txt", "AddDocEnd",
                                                    "AddDoc c.txt", "AddDocEnd"}));
  EXPECT_EQ(client_->start_count(), 1u);
}

TEST_F(HeldEndTest, ConverterLostMidDocumentDropsItAndTheNextObjectGetsANewOne) {
  Write("a.txt", "alpha");
  Write("big.txt", Lines(4 * 65520));
  Write("c.txt", "charlie");
  TextIndex index;
  ASSERT_EQ(Crawl("a.txt", &index).report, kReportIndexed);
  // The converter is ended while the first block's words are added:
  // whichever READ it answered before, a later one goes unanswered.
  index.on_words = [&] {
    if (index.events.back() != "AddDoc big.txt") return;  // a.txt's held words
    index.on_words = nullptr;
    lumora::EndProcess(*client_->pid());
  };
  const ObjectResult lost = Crawl("big.txt", &index);
  EXPECT_TRUE(lost.converter_died);
  EXPECT_FALSE(lost.end_held);
  EXPECT_EQ(lost.report, kReportFailed);
  ASSERT_EQ(Crawl("c.txt", &index).report, kReportIndexed);
  EndHeldDocument(&index, &progress_, &held_);
  EXPECT_EQ(index.events,
            (std::vector<std::string>{"AddDoc a.txt", "AddDocEnd", "AddDoc big.txt", "AddDocEnd",
                                      "DiscardDoc big.txt", "AddDoc c.txt", "AddDocEnd"}));
  EXPECT_EQ(index.texts.back(), "charlie");
  EXPECT_EQ(client_->start_count(), 2u);
  // The dropped document is not among those counted.
  EXPECT_EQ(progress_.documents, 2u);
}

// Remembers what it stored, with its time, as the real index does.
class StoringIndex : public TextIndex {
 public:
  uint32_t AddDoc(const uint8_t* name, uint32_t length, uint32_t doc_time) override {
    stored[std::string(reinterpret_cast<const char*>(name), length)] = doc_time;
    return TextIndex::AddDoc(name, length, doc_time);
  }
  bool StoredWithTime(const uint8_t* name, uint32_t length, uint32_t doc_time) override {
    if (on_lookup) on_lookup();
    auto it = stored.find(std::string(reinterpret_cast<const char*>(name), length));
    return it != stored.end() && it->second == doc_time;
  }

  std::map<std::string, uint32_t> stored;
  std::function<void()> on_lookup;
};

// A crawl in which nothing changed opens and closes each object: its agent
// gives the converter no byte and the converter converts nothing.
TEST_F(HeldEndTest, AnUnchangedObjectIsNeitherReadNorConverted) {
  const std::string read_log = lumora::testing::TestRoot() + "/reads.log";
  SetRegValue(CString(kAgentsKey) + "\\Folder", "ReadLog", CString(read_log.c_str()));
  Write("a.txt", "alpha bravo");
  Write("big.txt", Lines(3 * 65520));
  StoringIndex index;
  for (const char* file : {"a.txt", "big.txt"}) {
    ASSERT_EQ(Crawl(file, &index).report, kReportIndexed) << file;
  }
  EndHeldDocument(&index, &progress_, &held_);
  ASSERT_TRUE(std::filesystem::exists(read_log));
  std::filesystem::remove(read_log);

  for (const char* file : {"a.txt", "big.txt"}) {
    const ObjectResult r = Crawl(file, &index);
    EXPECT_EQ(r.report, kReportAlreadyIndexed) << file;
    EXPECT_EQ(r.reads, 0u) << file;
  }
  std::ifstream log(read_log);
  const std::string read((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
  EXPECT_EQ(read, "");
  EXPECT_EQ(index.texts.size(), 2u);
  EXPECT_EQ(client_->start_count(), 1u);
}

// The crawl does not wait for an unchanged object's CLOSE: it goes on to
// the next object, whose use of the channel takes the answer first. A
// converter that never answers it is replaced before that object.
TEST_F(HeldEndTest, AnUnchangedObjectsCloseIsAnsweredWhileTheCrawlGoesOn) {
  Write("a.txt", "alpha");
  Write("b.txt", "bravo");
  StoringIndex index;
  ASSERT_EQ(Crawl("a.txt", &index).report, kReportIndexed);
  EndHeldDocument(&index, &progress_, &held_);
  const ObjectResult again = Crawl("a.txt", &index);
  EXPECT_EQ(again.report, kReportAlreadyIndexed);
  EXPECT_EQ(client_->start_count(), 1u);

  // The converter ends before it sees the CLOSE.
  index.on_lookup = [&] {
    index.on_lookup = nullptr;
    lumora::EndProcess(*client_->pid());
  };
  const ObjectResult unanswered = Crawl("a.txt", &index);
  EXPECT_EQ(unanswered.report, kReportAlreadyIndexed);
  EXPECT_FALSE(unanswered.converter_died);
  ASSERT_EQ(Crawl("b.txt", &index).report, kReportIndexed);
  EndHeldDocument(&index, &progress_, &held_);
  EXPECT_EQ(client_->start_count(), 2u);
  EXPECT_EQ(index.texts, (std::vector<std::string>{"alpha", "bravo"}));
}

}  // namespace
}  // namespace indexer
