// libFuzzer target over the converter's answers as the indexer reads them
// from the command block: whatever bytes the converter left there (input
// padded with zeros to the block's size) are decoded as an OPEN, a GET_ATTR
// and a READ answer, and an attribute record that the GET_ATTR answer
// carries goes on through the run's document step: read with the answer's
// count, data record built with the READ answer's text as the first block.
//
// A count past the block must be a failed answer; nothing may be read past
// the block or throw.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/ACDR.h"
#include "common/word_enum.h"
#include "converters/quill/QuillBlock.h"
#include "indexer/converter_client.h"
#include "indexer/doc_data.h"
#include "indexer/fuzz/private_root.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  indexer_fuzz::UsePrivateRoot();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The block is mapped whole, so every answer is read from all of it.
  static std::vector<uint8_t> block(quill::kBlockSize);
  std::fill(block.begin(), block.end(), 0);
  std::copy(data, data + std::min<size_t>(size, block.size()), block.begin());

  uint32_t status = 0, doc_time = 0, count = 0;
  indexer::DecodeOpenAnswer(block.data(), &status, &doc_time);

  std::string record;
  const bool attr_ok = indexer::DecodeAttrAnswer(block.data(), &status, &count, &record);
  if (record.size() > quill::kDataSize || (!attr_ok && !record.empty())) std::abort();
  const bool have_attributes = attr_ok && status == 0;

  std::string text;
  const bool read_ok = indexer::DecodeReadAnswer(block.data(), &status, &text);
  if (text.size() > quill::kDataSize || (!read_ok && !text.empty())) std::abort();

  std::vector<indexer::Attribute> attributes;
  if (!have_attributes || !indexer::ReadAttributesChecked(record, count, &attributes)) return 0;
  static const WORDENUM_VECTORS words = EnglishWordProcs();
  const std::string built = indexer::BuildDocData(
      3, 0, indexer::DocSummary(text.data(), static_cast<uint32_t>(text.size()), words),
      attributes);
  if (built.size() < 4 + 4 + 4 + 5 * 5 + 4) std::abort();
  return 0;
}
