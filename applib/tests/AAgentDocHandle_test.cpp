#include "applib/AAgentDocHandle.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Data(const OBJECT_HANDLE* h) {
  return std::string(reinterpret_cast<const char*>(h->data), h->size);
}

TEST(AAgentDocHandleTest, BuildsAndParsesObjectStrings) {
  struct Case {
    uint32_t agent;
    std::string data;
    const char* text;
  } cases[] = {
      {1, std::string("AB\0", 3), "0100000003000000414200"},
      {1, "", "0100000000000000"},
      {5, "\xC8", "0500000001000000C8"},
      {0x12345678, "\x01\xFF",
       "78563412020000"
       "0001FF"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const AAgentDocHandle built(c.agent, c.data.data(), static_cast<uint32_t>(c.data.size()));
    EXPECT_EQ(std::string(c.text), static_cast<const CString&>(built).str());
    const AAgentDocHandle parsed{CString(c.text)};
    EXPECT_EQ(c.agent, parsed.GetAgentId());
    EXPECT_EQ(c.data.size(), parsed.handle()->size);
    EXPECT_EQ(c.data, Data(parsed.handle()));
  }
}

TEST(AAgentDocHandleTest, ParsesShortAndOddTextsLeniently) {
  struct Case {
    const char* text;
    uint32_t agent;
    std::string data;
  } cases[] = {
      {"", 0xFFFFFFFF, ""},
      {"0100", 0xFFFF0001, ""},
      {"01000000030000004142", 1, "AB"},  // the text ends early
      {"0100000003000000414", 1, "A"},    // an odd digit is no byte
      {"0a000000010000004a", 10, "J"},    // lower case is read
      {"zz00000001000000q1", 0, "\x01"},  // other characters count as 0
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const AAgentDocHandle parsed{CString(c.text)};
    EXPECT_EQ(c.agent, parsed.GetAgentId());
    EXPECT_EQ(c.data, Data(parsed.handle()));
    EXPECT_EQ(std::string(c.text), static_cast<const CString&>(parsed).str());
  }
}

TEST(AAgentDocHandleTest, SizeWordIsBoundedByTheText) {
  // Sizes that would wrap a 32-bit allocation or ask for gigabytes.
  for (const char* text : {"01000000FFFFFFFF41", "01000000FCFFFFFF", "0100000000000080414243"}) {
    SCOPED_TRACE(text);
    const AAgentDocHandle parsed{CString(text)};
    const std::string tail = std::string(text).size() > 16 ? std::string(text).substr(16) : "";
    EXPECT_EQ(tail.size() / 2, parsed.handle()->size);
    const AAgentDocHandle copy(parsed);
    EXPECT_EQ(parsed.handle()->size, copy.handle()->size);
  }
}

TEST(AAgentDocHandleTest, CopiesOwnTheirRecords) {
  AAgentDocHandle empty;
  EXPECT_EQ(AAgentDocHandle::kNoAgent, empty.GetAgentId());
  EXPECT_EQ(0u, empty.handle()->size);
  EXPECT_EQ("", static_cast<const CString&>(empty).str());

  std::string big(2000, 'x');
  AAgentDocHandle a(3, big.data(), static_cast<uint32_t>(big.size()));
  AAgentDocHandle b(a);
  a.SetDocHandle(4, "y", 1);
  EXPECT_EQ(big, Data(b.handle()));
  EXPECT_EQ(3u, b.GetAgentId());
  empty = b;
  EXPECT_EQ(big, Data(empty.handle()));
  EXPECT_EQ(
      "0400000001000000"
      "79",
      static_cast<const CString&>(a).str());
}

}  // namespace
