// Pointer tokens: the 32-bit stand-in for a pointer in a message parameter.
// A process keeps one table of them; a token means nothing in another
// process, which is why a message that carries one never crosses over.
//
// Tokens are 0x40000000 | n, never 0; a null pointer is the parameter 0.
#pragma once

#include "platform/export.h"
#include "platform/win_types.h"

namespace lumora {

// Registers `p` until ReleaseParam. Returns 0 for a null pointer.
PLATFORM_EXPORT LPARAM PointerToParam(const void* p);
// The pointer a token stands for, or nullptr when it stands for none.
PLATFORM_EXPORT void* ParamToPointer(LPARAM token);
PLATFORM_EXPORT void ReleaseParam(LPARAM token);
// ParamToPointer then ReleaseParam: for the receiver of a posted message
// that owns the pointed-to object.
PLATFORM_EXPORT void* TakeParam(LPARAM token);

// A token that lives for a scope: for the sender of a synchronous message.
class ScopedParam {
 public:
  explicit ScopedParam(const void* p) : token_(PointerToParam(p)) {}
  ~ScopedParam() { ReleaseParam(token_); }
  ScopedParam(const ScopedParam&) = delete;
  ScopedParam& operator=(const ScopedParam&) = delete;

  LPARAM param() const { return token_; }
  WPARAM wparam() const { return static_cast<WPARAM>(token_); }

 private:
  LPARAM token_;
};

}  // namespace lumora
