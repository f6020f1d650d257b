// MAPI buffers: a block carries a small header that chains the blocks
// MAPIAllocateMore tied to it, so that freeing the root frees them all.
#include <cstdlib>
#include <cstring>
#include <new>

#include "agents/mapi/mapi_defs.h"

const IID IID_IUnknown{"IUnknown"};
const IID IID_IStream{"IStream"};
const IID IID_ILockBytes{"ILockBytes"};
const IID IID_IMessage{"IMessage"};
const IID IID_IMAPITable{"IMAPITable"};
const IID IID_IMAPIProp{"IMAPIProp"};
const IID IID_IMAPIFolder{"IMAPIFolder"};
const IID IID_IMsgStore{"IMsgStore"};
const IID IID_IMAPISession{"IMAPISession"};
const IID IID_IMAPIStatus{"IMAPIStatus"};
const IID IID_IMAPIMessageSite{"IMAPIMessageSite"};
const IID IID_IMAPIViewContext{"IMAPIViewContext"};
const IID IID_IMAPIViewAdviseSink{"IMAPIViewAdviseSink"};
const IID IID_IMAPIFormAdviseSink{"IMAPIFormAdviseSink"};
const IID IID_IMAPIForm{"IMAPIForm"};
const IID IID_IMAPIFormMgr{"IMAPIFormMgr"};
const IID IID_IPersistMessage{"IPersistMessage"};

namespace {

// 16 bytes, so that the caller's part keeps malloc's alignment.
struct alignas(16) BlockHeader {
  BlockHeader* more;  // the next block tied to the root, or null
};

BlockHeader* HeaderOf(void* buffer) { return static_cast<BlockHeader*>(buffer) - 1; }

void* NewBlock(ULONG size) {
  void* raw = std::calloc(1, sizeof(BlockHeader) + size);
  if (raw == nullptr) return nullptr;
  return static_cast<BlockHeader*>(raw) + 1;
}

}  // namespace

SCODE MAPIAllocateBuffer(ULONG size, void** buffer) {
  if (buffer == nullptr) return MAPI_E_INVALID_PARAMETER;
  *buffer = NewBlock(size);
  return *buffer == nullptr ? MAPI_E_NOT_ENOUGH_MEMORY : S_OK;
}

SCODE MAPIAllocateMore(ULONG size, void* object, void** buffer) {
  if (buffer == nullptr || object == nullptr) return MAPI_E_INVALID_PARAMETER;
  void* block = NewBlock(size);
  *buffer = block;
  if (block == nullptr) return MAPI_E_NOT_ENOUGH_MEMORY;
  BlockHeader* root = HeaderOf(object);
  HeaderOf(block)->more = root->more;
  root->more = HeaderOf(block);
  return S_OK;
}

ULONG MAPIFreeBuffer(void* buffer) {
  if (buffer == nullptr) return 0;
  BlockHeader* block = HeaderOf(buffer);
  while (block != nullptr) {
    BlockHeader* next = block->more;
    std::free(block);
    block = next;
  }
  return 0;
}

void FreeProws(SRowSet* rows) {
  if (rows == nullptr) return;
  SRow* row = &rows->aRow[0];
  for (ULONG i = 0; i < rows->cRows; ++i) MAPIFreeBuffer(row[i].lpProps);
  MAPIFreeBuffer(rows);
}
