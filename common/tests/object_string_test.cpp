#include "common/object_string.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

std::vector<unsigned char> Handle(std::initializer_list<unsigned char> data) {
  std::vector<unsigned char> bytes(4 + data.size());
  const uint32_t size = static_cast<uint32_t>(data.size());
  std::memcpy(bytes.data(), &size, 4);
  std::copy(data.begin(), data.end(), bytes.begin() + 4);
  return bytes;
}

TEST(ObjectString, EncodesAndDecodesWorkedExamples) {
  struct Case {
    uint32_t type;
    std::vector<unsigned char> handle;
    const char* text;
  };
  const std::vector<unsigned char> big(4 + 200, 0x5A);
  std::vector<unsigned char> sized = big;
  const uint32_t size = 200;
  std::memcpy(sized.data(), &size, 4);
  const Case kCases[] = {
      {1, Handle({0x41, 0x42, 0x00}), "0100000003000000414200"},
      {5, Handle({}), "0500000000000000"},
      {0xA1B2C3D4, Handle({0xFF, 0x0F}), "D4C3B2A102000000FF0F"},
      {2, sized, nullptr},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.type);
    auto* handle = reinterpret_cast<const OBJECT_HANDLE*>(c.handle.data());
    CString text("prefix:");
    ObjectToObjectString(c.type, handle, text);
    ASSERT_EQ(text.Left(7), "prefix:");
    const CString encoded = text.Mid(7);
    if (c.text != nullptr) {
      EXPECT_EQ(encoded, c.text);
    }
    if (c.handle.size() == 204) {
      EXPECT_EQ(encoded.Mid(8, 8), "C8000000");
    }

    uint32_t type = 0;
    OBJECT_HANDLE* back = nullptr;
    ASSERT_EQ(ObjectStringToObject(encoded, &type, &back), 1);
    EXPECT_EQ(type, c.type);
    ASSERT_EQ(back->size, handle->size);
    EXPECT_EQ(std::memcmp(back->data, handle->data, handle->size), 0);
    FreeObjectHandle(back);
  }
}

TEST(ObjectString, RefusesSizeWordBeyondText) {
  static const char* const kTexts[] = {
      "",
      "01000000",
      "010000000300000041420",  // one digit short
      "01000000FFFFFFFF4142",   // a size of 4 GB
      "0100000003000000",       // header only
  };
  for (const char* text : kTexts) {
    SCOPED_TRACE(text);
    uint32_t type = 77;
    OBJECT_HANDLE* handle = reinterpret_cast<OBJECT_HANDLE*>(1);
    EXPECT_EQ(ObjectStringToObject(text, &type, &handle), 0);
    EXPECT_EQ(handle, nullptr);
    EXPECT_EQ(type, 77u);
  }
}

TEST(ObjectString, LowerCaseDigitsDoNotGiveTheSameHandle) {
  uint32_t type = 0;
  OBJECT_HANDLE* handle = nullptr;
  ASSERT_EQ(ObjectStringToObject("0100000001000000ab", &type, &handle), 1);
  EXPECT_NE(handle->data[0], 0xAB);
  FreeObjectHandle(handle);
}

}  // namespace
