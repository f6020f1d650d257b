// A page through everything that reads it: the summarizer kit (sentences,
// key phrases), the HTML token reader and the key-word counter.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "hub/commands/AHtmlTokenReader.h"
#include "hub/commands/key_words.h"
#include "hub/summary/ASummaryEngine.h"

namespace {

class MemorySource : public CSource {
 public:
  explicit MemorySource(const std::string& bytes) : bytes_(bytes) {}
  int32_t RemainingLength() const override {
    return static_cast<int32_t>(bytes_.size() - position_);
  }
  int Read(void* buffer, int count) override {
    if (buffer == nullptr || count < 1) return 0;
    const size_t n = std::min(bytes_.size() - position_, static_cast<size_t>(count));
    memcpy(buffer, bytes_.data() + position_, n);
    position_ += n;
    return static_cast<int>(n);
  }
  int Close() override { return 0; }
  bool AtEnd() const override { return position_ >= bytes_.size(); }
  bool GetChar(char& c) override { return Read(&c, 1) == 1; }

 private:
  const std::string& bytes_;
  size_t position_ = 0;
};

struct Reader {
  const std::string* bytes;
  size_t position;
};

int ReadMemory(void* source, char* buffer, int count) {
  auto* r = static_cast<Reader*>(source);
  const size_t n = std::min(r->bytes->size() - r->position, static_cast<size_t>(count));
  memcpy(buffer, r->bytes->data() + r->position, n);
  r->position += n;
  return static_cast<int>(n);
}

ASummaryEngine& Engine() {
  static const std::string d = LUMORA_SUMMARY_DATA "/";
  static ASummaryEngine engine((d + "english.is").c_str(), (d + "summary.dct").c_str(),
                               (d + "english.tok").c_str(), (d + "english.sum").c_str(),
                               (d + "english.drp").c_str(), 0);
  return engine;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string page(reinterpret_cast<const char*>(data), size);
  ASummaryEngine& engine = Engine();
  if (!engine.IsReady()) __builtin_trap();
  Reader reader{&page, 0};
  if (engine.Summarize(ReadMemory, &reader, 2) != 0) __builtin_trap();
  const int total = engine.SentenceCount();
  if (total < 0) __builtin_trap();
  std::vector<xlt_extract> records(static_cast<size_t>(total) + 1);
  const int count = engine.ExtractSentences(records.data(), total + 1);
  if (count != total) __builtin_trap();
  for (int i = 0; i < count; ++i) {
    if (records[i].length == 0 || records[i].offset + uint64_t{records[i].length} > size) {
      __builtin_trap();
    }
  }
  CStringArray phrases;
  const int phrase_count = engine.ExtractKeyPhrases(3, phrases);
  if (phrase_count < 0 || phrase_count > 3) __builtin_trap();

  MemorySource tokens(page);
  AHtmlTokenReader tokenizer(&tokens);
  CString token;
  size_t held = 0;
  while (tokenizer.NextToken(token) != AHtmlTokenReader::kEnd) {
    if (token.GetLength() > AHtmlTokenReader::kMaxToken) __builtin_trap();
    held += static_cast<size_t>(token.GetLength());
    if (held > 2 * size + 1) __builtin_trap();  // no text carried round and round
  }
  MemorySource words(page);
  AWordCountTable counts;
  CountWords(words, nullptr, counts);
  return 0;
}
