// SigningKey: a secret of one run of a program and the HMAC-SHA256 of texts
// under it. A server signs what it writes into a page it cannot trust (a
// link, a token) and later takes back only what carries a signature it
// made: a page may copy a signed text, never forge or alter one.
//
// Signatures are 64 lower-case hexadecimal digits; they are compared in
// time independent of where they differ.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "platform/export.h"

namespace lumora {

class PLATFORM_EXPORT SigningKey {
 public:
  static constexpr size_t kKeyBytes = 32;
  static constexpr size_t kSignatureLength = 64;

  // A fresh key from the kernel's random source (RandomBytes).
  SigningKey();
  // The key `key`, of any length; for tests.
  explicit SigningKey(std::string_view key);

  std::string Sign(std::string_view text) const;
  // Whether `signature` is Sign(text).
  bool Verifies(std::string_view text, std::string_view signature) const;

 private:
  std::string key_;
};

}  // namespace lumora
