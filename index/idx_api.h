// The index library's interface: what the indexer, the dispatcher and the
// search server call. Every caller in a process shares one reference-counted
// index object; searches, enumerations, look-ups and deletions take the
// reader side of its guard, commits and compactions the writer side.
//
// Results are 0 or a status 0xE0040200 + n (common/idx_status.h). The exports are C++
// functions (C++ linkage) so that exceptions may cross them: engine faults
// (a broken file, exhausted memory) are not statuses but pass out of the
// Idx* and KEM* calls as `AIdxException*` (an instance of the throwing
// thread; catch the pointer, never delete it), with every lock and
// reference the call took given back. A failed allocation (std::bad_alloc)
// becomes IDX_E_OUT_OF_MEMORY.
//
// One index per process: the first open (or search) names the folder and
// everybody shares it until the last reference goes. A later IdxOpen or
// IdxStartSearch naming another folder meanwhile gets IDX_E_INDEX_BUSY; a
// null folder (the default one, which IdxOpen still checks) or an empty
// search folder shares the open index. A writer (any IdxOpen) that
// finds the index opened for reading only by searches waits until they
// have ended; so does IdxOpen(kIdxOpenCreate) for every other user. Do not open for writing from a
// thread that holds a search.
//
// Adding a document: IdxAddDoc holds the index's add lock until
// IdxAddDocEnd; IdxSetDocData, IdxAddWord, IdxAddAttribute and
// IdxAddLiteral must come from that thread in between.
#pragma once

#include <cstdint>

#include "common/idx_status.h"
#include "index/export.h"

// Opaque handles. A search handle crosses the search server's wire as a
// 32-bit value that only the server can interpret.
struct IdxIndex;
struct IdxSearch;
struct IdxFind;
using IdxHandle = IdxIndex*;
using IdxSearchHandle = IdxSearch*;
using IdxFindHandle = IdxFind*;

// Statuses: common/idx_status.h.

// IdxOpen modes (flags & 0xFF); (flags & 0xFF00) == 0x200 asks for 2 tiers.
constexpr uint32_t kIdxOpenCreate = 1;    // a new, empty index
constexpr uint32_t kIdxOpenExisting = 2;  // an existing index only
constexpr uint32_t kIdxOpenOrCreate = 4;  // open, creating when absent

// A document's time, its name and its data record are stored in one record
// of at most this many bytes (the time 8, the name padded to 4 bytes, the
// data record's length 4, the data record): IdxAddDoc refuses a name that
// leaves no room, and a data record past what is left is not kept.
constexpr uint32_t kIdxMaxDocRecord = 4096;

// IdxAddDoc modes 0..4 are the document layer's lms_BeginDoc modes; mode 1
// adds, or replaces a copy stored with another time. IdxAddDocEnd commits
// by itself once 300000 locations were added since the last commit.

// --- Index object ------------------------------------------------------------
TIV_IDX_EXPORT IDXSTATUS IdxOpen(uint32_t flags, const char* folder, IdxHandle* out);
// *size (when given) = bytes of the index folder after the last close, else
// 0. A failed flush keeps the reference: close again.
TIV_IDX_EXPORT IDXSTATUS IdxClose(IdxHandle handle, uint32_t* size);
TIV_IDX_EXPORT IDXSTATUS IdxAddDoc(IdxHandle handle, uint32_t mode, const void* name,
                                   uint32_t length, int32_t time);
TIV_IDX_EXPORT IDXSTATUS IdxSetDocData(IdxHandle handle, const void* data, uint16_t length);
TIV_IDX_EXPORT IDXSTATUS IdxAddWord(IdxHandle handle, const char* text, uint32_t length,
                                    uint32_t* count);
TIV_IDX_EXPORT IDXSTATUS IdxAddAttribute(IdxHandle handle, const char* name, const char* value,
                                         uint32_t* count);
TIV_IDX_EXPORT IDXSTATUS IdxAddLiteral(IdxHandle handle, const char* word);
TIV_IDX_EXPORT IDXSTATUS IdxAddDocEnd(IdxHandle handle, uint32_t* count);
TIV_IDX_EXPORT IDXSTATUS IdxCommit(IdxHandle handle);
// *more = 1 while further compaction steps remain.
TIV_IDX_EXPORT IDXSTATUS IdxCompact(IdxHandle handle, uint32_t* more);
TIV_IDX_EXPORT IDXSTATUS IdxDeleteDoc(IdxHandle handle, const void* name, uint32_t length,
                                      uint32_t* count);
TIV_IDX_EXPORT IDXSTATUS IdxFindFirstDoc(IdxHandle handle, const char* pattern, IdxFindHandle* out,
                                         uint32_t* count);
TIV_IDX_EXPORT IDXSTATUS IdxFindNextDoc(IdxFindHandle find, int32_t* time, void* name,
                                        uint32_t name_size, uint32_t* name_length, void* data,
                                        uint32_t data_size, uint32_t* data_length);
TIV_IDX_EXPORT IDXSTATUS IdxFindCloseDoc(IdxFindHandle find);
TIV_IDX_EXPORT IDXSTATUS IdxFindDoc(IdxHandle handle, uint32_t mode, int32_t time, const void* name,
                                    uint32_t length);
TIV_IDX_EXPORT IDXSTATUS IdxSetDefaultDirectory(const char* folder);
TIV_IDX_EXPORT IDXSTATUS IdxGetDefaultDirectory(uint32_t size, char* buffer);
// 1 when the whole tree was walked, 0 otherwise (not a status). Sizes
// beyond 32 bits are clamped.
TIV_IDX_EXPORT int IdxGetIndexSize(const char* folder, uint32_t* size);

// --- Searches ----------------------------------------------------------------
// folder null or empty: the default folder.
TIV_IDX_EXPORT IDXSTATUS IdxStartSearch(const char* folder, const char* expression,
                                        const char* ranking, int32_t* matches, int32_t* results,
                                        int32_t* terms, IdxSearchHandle* out);
TIV_IDX_EXPORT IDXSTATUS IdxGetSearchTerm(IdxSearchHandle search, int32_t index, char* buffer,
                                          uint32_t size, uint32_t* length, int32_t* count);
// index -1: the result after the one delivered last. After
// IDX_E_BUFFER_TOO_SMALL (a null or 0-size buffer never fits) the next call
// delivers that same result again, whatever index it names.
TIV_IDX_EXPORT IDXSTATUS IdxGetSearchResult(IdxSearchHandle search, int32_t index, void* name,
                                            uint32_t name_size, uint32_t* name_length, void* data,
                                            uint32_t data_size, uint32_t* data_length,
                                            int32_t* time, int32_t* score);
TIV_IDX_EXPORT IDXSTATUS IdxEndSearch(IdxSearchHandle search);

// --- Text search (the dispatcher's) --------------------------------------------
// options (required): {result limit, unused}. Header and result records
// are "key=value\n" lines ending with an empty line; CR and LF inside
// values are sent as blanks. Uses the default folder. On
// IDX_E_BUFFER_TOO_SMALL the search is already ended (*needed says how
// much room to give the next start).
TIV_IDX_EXPORT IDXSTATUS KEMStartSearch(uint32_t reserved, const char* expression,
                                        const char* ranking, const uint32_t options[2],
                                        char* buffer, uint32_t size, uint32_t* needed,
                                        IdxSearchHandle* out);
// At most 10 result records from `first` (0-based). IDX_E_FAILED when a
// result's data record does not decode. After IDX_E_BUFFER_TOO_SMALL the
// search stays usable.
TIV_IDX_EXPORT IDXSTATUS KEMGetSearchResult(IdxSearchHandle search, uint32_t first, char* buffer,
                                            uint32_t size, uint32_t* needed);
TIV_IDX_EXPORT IDXSTATUS KEMEndSearch(IdxSearchHandle search);

// --- Search server (interface IdxSearch over local RPC) -----------------------
// Serves until StopRPCServer is called from another thread; 1 on a clean
// end (or when the process already listens), 0 on failure.
TIV_IDX_EXPORT int StartRPCServer(int reserved);
TIV_IDX_EXPORT int StopRPCServer(int reserved);
