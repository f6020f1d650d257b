// The index engine's exception and its fault hook: the library's one way to
// fail. Storage and query code never returns an error code for a broken file
// or an exhausted resource: it calls qe4_abort, which logs the fault and
// throws AIdxException.
//
// It is thrown by pointer, unlike the rest of the system's exceptions,
// because that is the engine's given interface: its callers (the indexer,
// the dispatcher's local search) catch AIdxException*. The pointer is to an
// instance owned by the throwing thread (each thread has its own, so faults
// on several threads at once never share one): the catcher must not delete
// it, and it stays as thrown until that thread has raised three further
// faults.
//
// Where it stops: the Idx* and KEM* exports (C++ functions) let it pass to
// their callers in the indexer and the dispatcher, which catch it before
// their thread's top or plug-in edge and report it there; the search
// server's procedures turn it into an IDXSTATUS for the other process, so it
// never crosses a process boundary.
#pragma once

#include <cstdint>
#include <exception>

#include "index/export.h"
#include "platform/mfc/CString.h"

namespace lumora::idx {

// Engine fault numbers. They are part of the library's contract: kinds seen
// by callers are derived from them (Qe4ErrorToException).
enum Qe4Fault : int {
  kFaultInternal = 0,
  kFaultCreate = 1,
  kFaultOpen = 2,
  kFaultWrite = 3,
  kFaultRead = 4,
  kFaultSeek = 5,
  kFaultCheckpoint = 6,
  kFaultUnmap = 7,
  kFaultStillOpen = 8,
  kFaultMemory = 9,
  kFaultMissing = 10,
  kFaultCorrupt = 11,
  kFaultMutex = 12,
};

}  // namespace lumora::idx

class TIV_IDX_EXPORT AIdxException : public std::exception {
 public:
  AIdxException();
  ~AIdxException() override;

  void Create(int kind, uint32_t extra, const char* name, const char* source, int line);
  // Formats the user message into `buffer` (cut to `size`); TRUE always.
  int GetErrorMessage(char* buffer, unsigned size, unsigned* help_context = nullptr) const;
  const char* what() const noexcept override;

  static int Qe4ErrorToException(int fault);
  [[noreturn]] static void ThrowQe4Error(int fault, uint32_t extra, const char* name,
                                         const char* source, int line);

  int m_kind = 0;
  uint32_t m_extra = 0;
  CString m_name;
  CString m_source;
  int m_line = 0;
  // Fault number behind the kind, kept for logs and tests; kNoFault when
  // thrown by kind (ThrowIdxException).
  static constexpr int kNoFault = -1;
  int m_fault = kNoFault;
};

// Fills an instance of the calling thread and throws a pointer to it.
[[noreturn]] TIV_IDX_EXPORT void ThrowIdxException(int kind, uint32_t extra, const char* name,
                                                   const char* source, int line);
[[noreturn]] TIV_IDX_EXPORT void ThrowIdxQe4Exception(int fault, uint32_t extra, const char* name,
                                                      const char* source, int line);

// The fault hook: logs "qe4_abort (...)" and throws. Never returns.
[[noreturn]] TIV_IDX_EXPORT void qe4_abort(int fault, const char* name, const char* source,
                                           int line);

// Where qe4_abort logs; null (the default) logs nothing. The library
// interface installs the module log here.
// The engine's string table: 200, 300 to 304; "" for another id.
const char* IdxString(int id);

using Qe4LogProc = void (*)(int level, const char* file, int line, const char* text);
TIV_IDX_EXPORT void qe4_set_log(Qe4LogProc proc);

// Default index folder named in messages 300 and 304.
TIV_IDX_EXPORT void qe4_set_default_index_dir(const char* dir);

#define QE4_ABORT(fault, name) ::qe4_abort((fault), (name), __FILE__, __LINE__)
