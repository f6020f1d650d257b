#include "platform/kernel/signing_key.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>

namespace lumora {
namespace {

// The published HMAC-SHA256 test vector (key "Jefe").
TEST(SigningKeyTest, SignsAsHmacSha256) {
  EXPECT_EQ(SigningKey("Jefe").Sign("what do ya want for nothing?"),
            "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
}

// Only the signature made for the text under the same key verifies: not an
// altered, cut, re-cased or borrowed one, nor one of another run's key.
TEST(SigningKeyTest, OnlyItsOwnSignatureOfTheTextVerifies) {
  const SigningKey key;
  const std::string text = "http://example.com/a?b=1";
  const std::string signature = key.Sign(text);
  ASSERT_EQ(signature.size(), SigningKey::kSignatureLength);
  std::string altered = signature;
  altered[17] = altered[17] == '0' ? '1' : '0';
  std::string upper = signature;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  struct Case {
    const char* what;
    std::string text, signature;
    bool verifies;
  } cases[] = {
      {"its own", text, signature, true},
      {"one digit altered", text, altered, false},
      {"cut short", text, signature.substr(0, 63), false},
      {"one digit more", text, signature + "0", false},
      {"empty", text, "", false},
      {"upper case", text, upper, upper == signature},
      {"of another text", text + "&c=2", signature, false},
      {"another key's", text, SigningKey().Sign(text), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(key.Verifies(c.text, c.signature), c.verifies);
  }
}

}  // namespace
}  // namespace lumora
