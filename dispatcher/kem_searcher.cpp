// The index library behind the local search; see kem_searcher.h.
#include "dispatcher/kem_searcher.h"

#include "index/AIdxException.h"
#include "index/idx_api.h"

namespace {

// Engine faults pass out of the text-search calls as the library's
// exception; a request thread answers them as a damaged index.
template <typename F>
DWORD Guarded(F&& call) {
  try {
    return call();
  } catch (AIdxException* e) {
    return e->m_kind == AIdxException::Qe4ErrorToException(lumora::idx::kFaultMemory)
               ? IDX_E_OUT_OF_MEMORY
               : IDX_E_BAD_RECORD;
  }
}

}  // namespace

DWORD KemSearcher::StartSearch(const char* expression, const char* ranking,
                               const uint32_t options[2], char* buffer, uint32_t size,
                               uint32_t* needed, void** search) {
  return Guarded([&] {
    IdxSearchHandle handle = nullptr;
    DWORD status = KEMStartSearch(0, expression, ranking, options, buffer, size, needed, &handle);
    *search = handle;
    return status;
  });
}

DWORD KemSearcher::GetSearchResult(void* search, uint32_t first, char* buffer, uint32_t size,
                                   uint32_t* needed) {
  return Guarded([&] {
    return KEMGetSearchResult(static_cast<IdxSearchHandle>(search), first, buffer, size, needed);
  });
}

DWORD KemSearcher::EndSearch(void* search) {
  return Guarded([&] { return KEMEndSearch(static_cast<IdxSearchHandle>(search)); });
}

bool KemSearcher::HasDocument(const void* name, uint32_t length) {
  try {
    IdxHandle index = nullptr;
    if (IdxOpen(kIdxOpenExisting, nullptr, &index) != IDX_OK) return false;
    // Mode 2: stored with any time.
    bool found = IdxFindDoc(index, 2, 0, name, length) == IDX_OK;
    IdxClose(index, nullptr);
    return found;
  } catch (AIdxException*) {
    return false;
  }
}
