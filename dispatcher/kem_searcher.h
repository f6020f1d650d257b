// The local searcher of the running product: the index library's text
// search over the default index folder, which the hosting program names
// with IdxSetDefaultDirectory. It holds no state; the server's context
// installs one (ServerContext::InstallIndexSearcher).
#pragma once

#include "dispatcher/local_searcher.h"

class KemSearcher : public LocalSearcher {
 public:
  DWORD StartSearch(const char* expression, const char* ranking, const uint32_t options[2],
                    char* buffer, uint32_t size, uint32_t* needed, void** search) override;
  DWORD GetSearchResult(void* search, uint32_t first, char* buffer, uint32_t size,
                        uint32_t* needed) override;
  DWORD EndSearch(void* search) override;
  bool HasDocument(const void* name, uint32_t length) override;
};
