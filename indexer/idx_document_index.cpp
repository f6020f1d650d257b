// The converter path's index calls on the index library.
#include "indexer/idx_document_index.h"

#include "common/TIVLog.h"

namespace indexer {

// The converter path restates the library's status so that it builds
// without the library; this is where both are seen.
static_assert(kIdxDocUnchanged == IDX_E_DOC_UNCHANGED);
static_assert(kMaxStoredRecord == kIdxMaxDocRecord);

uint32_t IdxDocumentIndex::AddDoc(const uint8_t* name, uint32_t length, uint32_t doc_time) {
  return IdxAddDoc(handle_, 1, name, length, static_cast<int32_t>(doc_time));
}

void IdxDocumentIndex::SetDocData(const uint8_t* data, uint32_t length) {
  if (length > 0xFFFF) return;
  IdxSetDocData(handle_, data, static_cast<uint16_t>(length));
}

uint32_t IdxDocumentIndex::AddWords(const char* text, uint32_t length) {
  uint32_t n = 0;
  if (IdxAddWord(handle_, text, length, &n) != IDX_OK) return 0;
  return n;
}

uint32_t IdxDocumentIndex::AddAttribute(const std::string& name, const std::string& value) {
  uint32_t n = 0;
  if (IdxAddAttribute(handle_, name.c_str(), value.c_str(), &n) != IDX_OK) return 0;
  return n;
}

uint32_t IdxDocumentIndex::AddDocEnd() {
  uint32_t n = 0;
  if (IdxAddDocEnd(handle_, &n) != IDX_OK) return 0;
  return n;
}

bool IdxDocumentIndex::StoredWithTime(const uint8_t* name, uint32_t length, uint32_t doc_time) {
  return IdxFindDoc(handle_, 0, static_cast<int32_t>(doc_time), name, length) == IDX_OK;
}

void IdxDocumentIndex::DiscardDoc(const uint8_t* name, uint32_t length) {
  IdxCommit(handle_);
  uint32_t n = 0;
  const IDXSTATUS s = IdxDeleteDoc(handle_, name, length, &n);
  if (s != IDX_OK) {
    TIVLog(0, __FILE__, __LINE__, "Failed discarding a partial document: 0x%x", s);
    return;
  }
  // Committed at once: until then the partial copy is still found stored
  // with the object's time, and a second try would take it as unchanged.
  IdxCommit(handle_);
}

}  // namespace indexer
