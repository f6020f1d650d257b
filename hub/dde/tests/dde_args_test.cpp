// The verbs' argument codec: items as browsers write them, replies in each
// data shape, and the error names.
#include "hub/dde/dde_args.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(DdeArgsTest, ReadsEchoItems) {
  struct Case {
    const char* item;
    const char* url;
    const char* mime;
    uint32_t window;
    const char* referrer;
  } const kCases[] = {
      {R"("http://a/b","text/html",4294967295,"")", "http://a/b", "text/html", 4294967295u, ""},
      {R"("http://a/?q=\"x\"","text/plain",7,"http://r/")", "http://a/?q=\"x\"", "text/plain", 7,
       "http://r/"},
      {R"("http://a/,b",,,)", "http://a/,b", "", 0, ""},
      {R"("unterminated)", "unterminated", "", 0, ""},
      {"", "", "", 0, ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.item);
    EXPECT_EQ(c.url, DdeArgQCS(c.item, 1));
    EXPECT_EQ(c.mime, DdeArgQCS(c.item, 2));
    EXPECT_EQ(c.window, DdeArgDW(c.item, 3));
    EXPECT_EQ(c.referrer, DdeArgQCS(c.item, 4));
  }
  // A quoted argument keeps its backslash-quote pairs until read as QCS.
  EXPECT_EQ(R"(a\"b)", *DdeRawArg(R"("a\"b")", 1));
  EXPECT_FALSE(DdeRawArg(R"("",x)", 1).has_value());
  EXPECT_EQ("x", DdeArgCS(R"("",x)", 2));
  EXPECT_TRUE(DdeArgBL("1,true", 2));
  EXPECT_FALSE(DdeArgBL("TRUEISH", 1));
}

TEST(DdeArgsTest, WritesItemsDecimalOrHex) {
  struct Case {
    const char* format;
    std::vector<DdeArg> values;
    bool hex;
    const char* expected;
  } const kCases[] = {
      {"DW", {4294967295u}, false, "4294967295"},
      {"DW", {4294967295u}, true, "0xffffffff"},
      {"DW", {0u}, true, "0"},
      {"QCS,QCS,DW,DW,QCS,QCS,CS",
       {"http://a/\"q\"", nullptr, 2u, 0u, nullptr, "text/html", nullptr},
       false,
       R"("http://a/\"q\"",,2,0,,"text/html",)"},
      {"CS", {"WWW_ListWindows"}, false, "WWW_ListWindows"},
      {"BL,BL", {DdeArg::Bool(true), DdeArg::Bool(false)}, false, "TRUE,FALSE"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(c.expected, EncodeDdeArgs(c.format, c.values, c.hex));
  }
}

TEST(DdeArgsTest, ReplyShapes) {
  // One DW is 4 bytes little-endian, also when written in hex.
  EXPECT_EQ(std::string("\xff\xff\xff\xff", 4), *MakeDdeReplyData("DW", {4294967295u}, true));
  EXPECT_EQ(std::string("\x2a\0\0\0", 4), *MakeDdeReplyData("DW", {42u}, false));
  EXPECT_EQ(std::string("\0\0", 2), *MakeDdeReplyData("BL", {DdeArg::Bool(false)}, false));
  EXPECT_EQ(std::string("\x01\0", 2), *MakeDdeReplyData("BL", {DdeArg::Bool(true)}, false));
  EXPECT_EQ(std::string("\"a\",\"b\"\0", 8), *MakeDdeReplyData("QCS,QCS", {"a", "b"}, false));
  EXPECT_FALSE(MakeDdeReplyData("QCS", {nullptr}, false).has_value());

  EXPECT_EQ(4294967295u, DdeReplyDW(std::string("\xff\xff\xff\xff\x01", 5)));
  EXPECT_EQ(0u, DdeReplyDW(std::string("\x01\x02", 2)));

  // Text is read by its size and ended; a long reply keeps 254 bytes and a quote.
  const std::string long_reply = "\"" + std::string(298, 'u') + "\"";
  ASSERT_EQ(300u, long_reply.size());
  const std::string text = DdeReplyText(long_reply);
  EXPECT_EQ(255u, text.size());
  EXPECT_EQ(long_reply.substr(0, 254) + "\"", text);
  EXPECT_EQ(std::string(253, 'u'), DdeArgQCS(text, 1));
  EXPECT_EQ("\"ab\"", DdeReplyText(std::string("\"ab\"", 4)));  // no zero at the end
  EXPECT_EQ("ab", DdeReplyText(std::string("ab\0cd", 5)));
}

TEST(DdeArgsTest, WindowListStopsAtZeroOrEnd) {
  struct Case {
    std::string data;
    std::vector<uint32_t> ids;
  } const kCases[] = {
      {std::string("\x01\0\0\0\x02\0\0\0\0\0\0\0\x03\0\0\0", 16), {1, 2}},
      {std::string("\x01\0\0\0\xff\xff\xff\xff", 8), {1, 0xFFFFFFFF}},  // no 0
      {std::string("\x01\0\0\0\x02\0", 6), {1}},                        // a torn id
      {std::string(), {}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.data.size());
    EXPECT_EQ(c.ids, DdeWindowList(c.data));
  }
}

TEST(DdeArgsTest, ErrorNames) {
  EXPECT_STREQ("", DdeErrorName(0));
  EXPECT_STREQ("ADVACKTIMEOUT", DdeErrorName(0x4000));
  EXPECT_STREQ("NO_CONV_ESTABLISHED", DdeErrorName(0x400A));
  EXPECT_STREQ("DMLERR_NOTPROCESSED", DdeErrorName(0x4009));
  EXPECT_STREQ("UNFOUND_QUEUE_ID", DdeErrorName(0x4011));
  EXPECT_STREQ("Unknown Error", DdeErrorName(0x4012));
  EXPECT_STREQ("Unknown Error", DdeErrorName(1));
}

}  // namespace
