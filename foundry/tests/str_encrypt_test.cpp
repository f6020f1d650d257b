#include "foundry/str_encrypt.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

TEST(StrEncryptTest, TableIsAPermutationThatDecryptUndoes) {
  std::set<unsigned char> images;
  for (int b = 0; b < 256; ++b) {
    char c = static_cast<char>(b);
    images.insert(static_cast<unsigned char>(charEncrypt(c)));
    EXPECT_EQ(c, charDecrypt(charEncrypt(c)));
  }
  EXPECT_EQ(256u, images.size());
}

TEST(StrEncryptTest, BufferAndStringFormsAgree) {
  std::string text("Secret\0text", 11);
  std::string buffer = text;
  EXPECT_EQ(11, strEncrypt(buffer.data(), 11));
  CString enc = strEncrypt(CString(text));
  EXPECT_EQ(buffer, enc.str());
  EXPECT_NE(text, buffer);
  EXPECT_EQ(text, strDecrypt(enc).str());
  EXPECT_EQ(0, strEncrypt(nullptr, 5));
  EXPECT_EQ(0, strEncrypt(buffer.data(), -1));
  EXPECT_EQ(enc.str(), buffer);
}

}  // namespace
