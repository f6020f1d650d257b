// libFuzzer target over an agent's attribute record as the indexer reads it:
// the record is read with the count that came beside it (not its own), then
// the document data record is built from it and its attributes are handed
// to the index, as a run does for every document.
//
// Input: u32 count (little-endian) as the agent or converter announced it,
// then the attribute record's bytes. A malformed record must be refused
// without a throw; a well-formed one must give a data record whose fields
// read back in order.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/ACDR.h"
#include "common/word_enum.h"
#include "indexer/doc_data.h"
#include "indexer/fuzz/private_root.h"
#include "platform/coding.h"

namespace {

class CountingSink : public indexer::AttributeSink {
 public:
  uint32_t AddAttribute(const std::string& name, const std::string& value) override {
    return static_cast<uint32_t>(name.size() + value.size() > 0);
  }
};

// Reads the data record back the way its readers walk it.
void CheckDataRecord(const std::string& built, size_t attributes) {
  std::vector<unsigned char> bytes(built.begin(), built.end());
  ACDR rec(bytes.data(), static_cast<uint32_t>(bytes.size()));
  unsigned short version = 0;
  uint32_t agent = 0, flags = 0, pairs = 0;
  CString text;
  rec >> version;
  rec.readULong(agent).readULong(flags);
  for (int i = 0; i < 5; ++i) rec >> text;
  rec.readULong(pairs);
  if (version != kDocRecordVersion || pairs > attributes) std::abort();
  for (uint32_t i = 0; i < pairs; ++i) rec >> text >> text;
  if (rec.bytes_remaining() != 0) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  indexer_fuzz::UsePrivateRoot();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  const uint32_t count = lumora::DecodeFixed32(reinterpret_cast<const char*>(data));
  const std::string record(reinterpret_cast<const char*>(data) + 4, size - 4);

  std::vector<indexer::Attribute> attributes;
  if (!indexer::ReadAttributesChecked(record, count, &attributes)) {
    if (!attributes.empty()) std::abort();
    return 0;
  }
  if (attributes.size() != count) std::abort();

  static const WORDENUM_VECTORS words = EnglishWordProcs();
  const std::string summary =
      indexer::DocSummary(record.data(), static_cast<uint32_t>(record.size()), words);
  const std::string built = indexer::BuildDocData(0x1f, 0, summary, attributes);
  CheckDataRecord(built, attributes.size());

  CountingSink sink;
  indexer::AddAttributes(attributes, 0x1f, &sink);
  indexer::AttributeValue(attributes, indexer::kAttrLocation);
  return 0;
}
