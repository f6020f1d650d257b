// A document batch as the index core takes it from the document layer: the
// words of new documents with their locations, and the documents' data
// records. Batch locations are relative (from 1); the commit shifts them by
// the index's running base. `location_count` is one past the last location
// used in the batch.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "index/format/data_file.h"

namespace lumora::idx {

// A word of a batch and its locations, ascending and unique, in storage
// the batch owns.
struct Qe4BatchWord {
  std::string_view text;
  const uint32_t* locations = nullptr;
  uint32_t count = 0;
};

struct Qe4Batch {
  std::vector<Qe4DocRecord> docs;
  // Each word's locations, ascending and unique.
  std::map<std::string, std::vector<uint32_t>> words;
  // More words, as the document layer hands them over without copying them:
  // in std::string order, each once, over `storage`.
  std::vector<Qe4BatchWord> sorted_words;
  std::vector<std::unique_ptr<char[]>> storage;
  uint32_t location_count = 1;
};

using Qe4BatchRef = std::shared_ptr<Qe4Batch>;

}  // namespace lumora::idx
