// DocumentIndex over the index library's Idx* calls, on one open handle.
// The caller holds the converter lock, so one document at a time is added
// through the process's shared handle.
#pragma once

#include <cstdint>
#include <string>

#include "index/idx_api.h"
#include "indexer/object_indexer.h"

namespace indexer {

class IdxDocumentIndex : public DocumentIndex {
 public:
  explicit IdxDocumentIndex(IdxHandle handle) : handle_(handle) {}

  uint32_t AddDoc(const uint8_t* name, uint32_t length, uint32_t doc_time) override;
  // A record longer than 16 bits cannot fit the index's stored record and
  // is not handed over.
  void SetDocData(const uint8_t* data, uint32_t length) override;
  uint32_t AddWords(const char* text, uint32_t length) override;
  uint32_t AddAttribute(const std::string& name, const std::string& value) override;
  uint32_t AddDocEnd() override;
  bool StoredWithTime(const uint8_t* name, uint32_t length, uint32_t doc_time) override;
  // New documents are invisible to deletion until committed: commits, then
  // deletes the document (the deletion becomes durable with the next
  // commit).
  void DiscardDoc(const uint8_t* name, uint32_t length) override;

  IdxHandle handle() const { return handle_; }

 private:
  IdxHandle handle_;
};

}  // namespace indexer
