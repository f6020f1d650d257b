// HMAC-SHA256 through libcrypto; see signing_key.h.
#include "platform/kernel/signing_key.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <stdexcept>

#include "platform/coding.h"
#include "platform/kernel/random_bytes.h"

namespace lumora {

SigningKey::SigningKey() : key_(kKeyBytes, '\0') { RandomBytes(key_.data(), key_.size()); }

SigningKey::SigningKey(std::string_view key) : key_(key) {}

std::string SigningKey::Sign(std::string_view text) const {
  unsigned char mac[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (!HMAC(EVP_sha256(), key_.data(), static_cast<int>(key_.size()),
            reinterpret_cast<const unsigned char*>(text.data()), text.size(), mac, &length) ||
      length * 2 != kSignatureLength) {
    throw std::runtime_error("HMAC-SHA256 failed");
  }
  return HexLower(std::string_view(reinterpret_cast<const char*>(mac), length));
}

bool SigningKey::Verifies(std::string_view text, std::string_view signature) const {
  const std::string expected = Sign(text);
  return signature.size() == kSignatureLength &&
         CRYPTO_memcmp(signature.data(), expected.data(), expected.size()) == 0;
}

}  // namespace lumora
