// HandedPages: what the bar agent's RPC link reads of the pages handed over
// to the agent. The document list (ADocumentIndexer) holds the pages and
// owns the link; the link reaches the pages only through this face, so
// neither stands on the other.
#pragma once

#include <cstdint>

#include "common/agent_contract.h"

class HandedPages {
 public:
  // Removes and deletes the page with an equal key; false when none.
  virtual bool RemoveDocFromList(const OBJECT_HANDLE* key) = 0;

  // The next block of the page with an equal key: kDocMoreText or
  // kDocTextEnded; an unlisted key reads as an ended page (0 bytes).
  virtual int ReadDocumentBlock(const OBJECT_HANDLE* key, unsigned char* block, uint32_t block_size,
                                uint32_t* bytes_read) = 0;

 protected:
  ~HandedPages() = default;
};
