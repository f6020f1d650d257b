#include "platform/rpc/rpc_marshal.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/rpc/rpc.h"
#include "platform/rpc/rpc_wire.h"

namespace lumora {
namespace {

TEST(RpcMarshalTest, ValuesRoundTripInOrder) {
  RpcWriter w;
  w.PutInt32(-5);
  w.PutUInt32(0xFFFFFFFEu);
  w.PutBytes(std::string("a\0b", 3));
  w.PutString("");
  w.PutString("tiva:xx1f");
  ASSERT_TRUE(w.ok());

  RpcReader r(w.data());
  int32_t i;
  uint32_t u;
  std::string_view bytes;
  std::string empty, text;
  ASSERT_TRUE(r.GetInt32(&i));
  ASSERT_TRUE(r.GetUInt32(&u));
  ASSERT_TRUE(r.GetBytes(&bytes));
  ASSERT_TRUE(r.GetString(&empty));
  ASSERT_TRUE(r.GetString(&text));
  EXPECT_EQ(-5, i);
  EXPECT_EQ(0xFFFFFFFEu, u);
  EXPECT_EQ(std::string("a\0b", 3), bytes);
  EXPECT_EQ("", empty);
  EXPECT_EQ("tiva:xx1f", text);
  EXPECT_TRUE(r.AtEnd());
  EXPECT_TRUE(r.ok());
}

TEST(RpcMarshalTest, WorkedBytes) {
  RpcWriter w;
  w.PutInt32(0x01020304);
  w.PutBytes("hi", 2);
  EXPECT_EQ(std::string("\x01\x04\x03\x02\x01"
                        "\x02\x02\x00\x00\x00hi",
                        12),
            w.data());
}

// Each input is hostile; the read asked for must fail and stay failed.
TEST(RpcMarshalTest, HostileInputFailsWithoutReadingPastTheEnd) {
  static const struct {
    const char* what;
    std::string bytes;
    int read;  // 0 int32, 1 bytes (cap 16), 2 size (cap 100), 3 string, 4 into 4-byte buffer
  } kCases[] = {
      {"empty", "", 0},
      {"wrong tag", std::string("\x02\x00\x00\x00\x00", 5), 0},
      {"short int", std::string("\x01\x01\x02", 3), 0},
      {"length past end",
       std::string("\x02\x05\x00\x00\x00"
                   "abc",
                   8),
       1},
      {"huge length",
       std::string("\x02\xff\xff\xff\xff"
                   "abc",
                   8),
       1},
      {"length over cap", std::string("\x02\x11\x00\x00\x00") + std::string(17, 'x'), 1},
      {"negative size", std::string("\x01\xff\xff\xff\xff", 5), 2},
      {"size over cap", std::string("\x01\x65\x00\x00\x00", 5), 2},
      {"string with NUL",
       std::string("\x02\x03\x00\x00\x00"
                   "a\0b",
                   8),
       3},
      {"more than the buffer",
       std::string("\x02\x05\x00\x00\x00"
                   "abcde",
                   10),
       4},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    RpcReader r(c.bytes);
    int32_t i = 7;
    uint32_t u = 7;
    std::string_view v;
    std::string s = "untouched";
    char buf[4] = {'q', 'q', 'q', 'q'};
    bool got = true;
    switch (c.read) {
      case 0:
        got = r.GetInt32(&i);
        break;
      case 1:
        got = r.GetBytes(&v, 16);
        break;
      case 2:
        got = r.GetSize(&u, 100);
        break;
      case 3:
        got = r.GetString(&s);
        break;
      case 4:
        got = r.GetBytesInto(buf, sizeof(buf), &u);
        break;
    }
    EXPECT_FALSE(got);
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(7, i);
    EXPECT_EQ(7u, u);
    EXPECT_EQ("untouched", s);
    EXPECT_EQ(std::string("qqqq"), std::string(buf, 4));
    // Sticky: a later well-formed read fails too.
    EXPECT_FALSE(r.GetInt32(&i));
  }
}

TEST(RpcMarshalTest, NullReferencePointerFailsTheWriter) {
  RpcWriter w;
  w.PutString(nullptr);
  w.PutInt32(1);
  EXPECT_FALSE(w.ok());
  EXPECT_EQ(RPC_X_NULL_REF_POINTER, w.error());
}

TEST(RpcWireTest, RequestAndReplyRoundTrip) {
  std::string req = EncodeRpcRequest("2D722172-65ee-11d1-a6a7-0000f877dd14", 1, 0, 3, "args");
  RpcRequestHeader h;
  std::string_view args;
  ASSERT_TRUE(DecodeRpcRequest(req, &h, &args));
  EXPECT_TRUE(SameUuid("2d722172-65ee-11d1-a6a7-0000f877dd14", h.uuid));
  EXPECT_EQ(1, h.major);
  EXPECT_EQ(0, h.minor);
  EXPECT_EQ(3u, h.procnum);
  EXPECT_EQ("args", args);
  // Every truncation of the header fails.
  for (size_t n = 0; n < req.size() - 4; ++n) {
    SCOPED_TRACE(n);
    EXPECT_FALSE(DecodeRpcRequest(req.substr(0, n), &h, &args));
  }

  uint32_t status;
  std::string_view out;
  std::string ok = EncodeRpcReply(0, "out");
  ASSERT_TRUE(DecodeRpcReply(ok, &status, &out));
  EXPECT_EQ(0u, status);
  EXPECT_EQ("out", out);
  std::string denied = EncodeRpcReply(RPC_S_ACCESS_DENIED, "dropped");
  ASSERT_TRUE(DecodeRpcReply(denied, &status, &out));
  EXPECT_EQ(RPC_S_ACCESS_DENIED, status);
  EXPECT_EQ("", out);
  EXPECT_FALSE(DecodeRpcReply("\x01\x02", &status, &out));
}

TEST(RpcWireTest, EndpointNamesComeFromUuidAndVersion) {
  EXPECT_EQ("rpc-d54c8b3a-8722-11d1-a6b6-0000f877dd14-1.0",
            RpcEndpointName("D54C8B3A-8722-11d1-a6b6-0000f877dd14", 1, 0));
  static const struct {
    const char* text;
    bool ok;
  } kUuids[] = {
      {"a3384720-8721-11d1-a6b6-0000f877dd14", true},
      {"A3384720-8721-11D1-A6B6-0000F877DD14", true},
      {"a3384720-8721-11d1-a6b6-0000f877dd1", false},
      {"a3384720-8721-11d1-a6b6-0000f877dd14x", false},
      {"a3384720_8721-11d1-a6b6-0000f877dd14", false},
      {"../../../../etc/passwd-0000-0000000000", false},
      {"g3384720-8721-11d1-a6b6-0000f877dd14", false},
  };
  for (const auto& c : kUuids) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.ok, IsUuidText(c.text));
  }
}

}  // namespace
}  // namespace lumora
