// The wire form of the toolbar program's and the bar agent's interfaces:
// the client stubs' bytes, the server stubs' decoding of the same bytes and
// their replies, requests and replies that the stubs refuse, and one round
// trip of every procedure over the local RPC transport.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/zb_stubs.h"
#include "common/zb_wire.h"
#include "platform/rpc/rpc_runtime.h"

namespace lumora::zb {
namespace {

using namespace std::string_literals;

std::string Hex(const std::string& bytes) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : bytes) {
    if (!out.empty()) out += ' ';
    out += kDigits[c >> 4];
    out += kDigits[c & 15];
  }
  return out;
}

// A key record: the URL with its NUL, after its length word.
std::vector<uint32_t> Key(const std::string& url) {
  const uint32_t n = static_cast<uint32_t>(url.size() + 1);
  std::vector<uint32_t> key((n + 4 + 3) / 4, 0);
  key[0] = n;
  std::memcpy(reinterpret_cast<char*>(key.data()) + 4, url.c_str(), n);
  return key;
}
const OBJECT_HANDLE* H(const std::vector<uint32_t>& key) {
  return reinterpret_cast<const OBJECT_HANDLE*>(key.data());
}

// n filler zeros, in Hex's form.
std::string Z(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += " 00";
  return s;
}

std::string I32(int32_t v) {
  std::string s = "\x01"s;
  for (int i = 0; i < 4; ++i) s += static_cast<char>((static_cast<uint32_t>(v) >> (8 * i)) & 0xFF);
  return s;
}
std::string Bytes(const std::string& b) {
  std::string s = "\x02"s;
  const uint32_t n = static_cast<uint32_t>(b.size());
  for (int i = 0; i < 4; ++i) s += static_cast<char>((n >> (8 * i)) & 0xFF);
  return s + b;
}

// What the server stubs handed to the manager procedures.
struct Seen {
  int calls = 0;
  std::string key;
  std::string attributes;
  int32_t time = 0, text_size = 0, status = 0, flag = 0;
  uint32_t maximum = 0;
};
Seen g_seen;

std::string KeyBytes(const OBJECT_HANDLE* h) {
  return std::string(reinterpret_cast<const char*>(h), 4 + h->size);
}

int32_t SeenIndex(const OBJECT_HANDLE* h, const uint8_t* attrs, uint32_t size, int32_t time,
                  int32_t text_size) {
  ++g_seen.calls;
  g_seen.key = KeyBytes(h);
  g_seen.attributes.assign(reinterpret_cast<const char*>(attrs), size);
  g_seen.time = time;
  g_seen.text_size = text_size;
  return 0;
}
int32_t SeenRead(const OBJECT_HANDLE* h, uint8_t* block, uint32_t maximum, int32_t* delivered) {
  ++g_seen.calls;
  g_seen.key = KeyBytes(h);
  g_seen.maximum = maximum;
  std::memcpy(block, "hello", 5);
  *delivered = 5;
  return kTextEnded;
}
int32_t SeenStatus(const OBJECT_HANDLE* h, int32_t status) {
  ++g_seen.calls;
  g_seen.key = KeyBytes(h);
  g_seen.status = status;
  return 0;
}
void SeenFlag(int32_t flag) {
  ++g_seen.calls;
  g_seen.flag = flag;
}

const AgentIndexManager kAgent = {SeenIndex};
const HubCallbackManager kHub = {SeenRead, SeenStatus, SeenFlag};

// Runs a server stub on request bytes: its status and reply bytes.
RPC_STATUS Serve(const RpcInterface& iface, uint32_t procnum, const std::string& request,
                 std::string* reply) {
  RpcCallInfo call{iface.context, {}};
  RpcReader in(request);
  RpcWriter out;
  const RPC_STATUS status = iface.procedures[procnum](call, in, out);
  *reply = out.data();
  return status;
}

const std::string kHttpA = "\x0A\x00\x00\x00http://a/\x00"s;
const std::string kHttpAArray = Bytes(kHttpA + std::string(56, '\0'));

TEST(ZbWire, BytesOfEachProcedureAsTheStubsWriteAndReadThem) {
  const auto key = Key("http://a/");
  const uint8_t record[] = {0xAA, 0xBB, 0xCC};
  const struct {
    const char* what;
    std::string request;  // as the client stub writes it
    RpcInterface iface;   // served by
    uint32_t procnum;
    std::string expected;  // the same bytes, written out
    std::string reply;     // the server stub's reply
  } kCases[] = {
      {"IndexZBDocument", IndexZBDocumentRequest(H(key), record, 3, 1, 5).data(),
       AgentIndexServerIf(&kAgent), kIndexZBDocument,
       "02 46 00 00 00 0A 00 00 00 68 74 74 70 3A 2F 2F 61 2F 00" + Z(56) +
           " 01 0A 00 00 00 02 03 00 00 00 AA BB CC 01 03 00 00 00 01 01 00 00 00 01 05 00 00 00",
       I32(0)},
      {"ReadDocument", ReadDocumentRequest(H(key), 4096).data(), HubCallbackServerIf(&kHub),
       kReadDocument,
       "02 46 00 00 00 0A 00 00 00 68 74 74 70 3A 2F 2F 61 2F 00" + Z(56) +
           " 01 0A 00 00 00 01 00 10 00 00 01 00 10 00 00",
       Bytes("hello") + I32(5) + I32(-9)},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Hex(c.request), c.expected);
    g_seen = {};
    std::string reply;
    ASSERT_EQ(Serve(c.iface, c.procnum, c.request, &reply), RPC_S_OK);
    EXPECT_EQ(g_seen.calls, 1);
    EXPECT_EQ(g_seen.key, kHttpA);
    EXPECT_EQ(Hex(reply), Hex(c.reply));
  }
  EXPECT_EQ(g_seen.maximum, 4096u);

  // The client stub reads the reply back.
  uint8_t block[4096];
  int32_t delivered = 0;
  EXPECT_EQ(ReadDocumentReply(Bytes("hello") + I32(5) + I32(-9), block, 4096, &delivered), -9);
  EXPECT_EQ(delivered, 5);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(block), 5), "hello");
}

TEST(ZbWire, ServerStubsRefuseRequestsThatDoNotDecode) {
  const std::string rest = I32(0) + I32(1) + I32(5);  // attribute size 0, time, text size
  const std::string record19 = kHttpA + std::string(56, '\0');
  std::string bad_word = kHttpA;
  bad_word[0] = 9;  // the record's size word disagrees with the size argument
  const struct {
    const char* what;
    uint32_t procnum;  // 0 IndexZBDocument, 10 + n hub procedure n
    std::string request;
  } kCases[] = {
      {"array shorter than 5 x (size + 4)", 0,
       Bytes(kHttpA + std::string(55, '\0')) + I32(10) + Bytes("") + rest},
      {"array longer", 0, Bytes(record19 + "x") + I32(10) + Bytes("") + rest},
      {"size word differs from the size", 0,
       Bytes(bad_word + std::string(56, '\0')) + I32(10) + Bytes("") + rest},
      {"negative size", 0, Bytes("") + I32(-4) + Bytes("") + rest},
      {"size above 65,516", 0,
       Bytes(std::string(5 * (65517 + 4), '\0')) + I32(65517) + Bytes("") + rest},
      {"attribute size differs from its bytes", 0,
       kHttpAArray + I32(10) + Bytes("abc") + I32(2) + I32(1) + I32(5)},
      {"negative attribute size", 0, kHttpAArray + I32(10) + Bytes("") + I32(-1) + I32(1) + I32(5)},
      {"trailing bytes", 0, kHttpAArray + I32(10) + Bytes("") + rest + I32(0)},
      {"truncated", 0, kHttpAArray + I32(10) + Bytes("")},
      {"a size where the array belongs", 0, I32(70) + I32(10) + Bytes("") + rest},
      {"block size differs from the maximum", 10, kHttpAArray + I32(10) + I32(4096) + I32(4097)},
      {"block above the cap", 10, kHttpAArray + I32(10) + I32(kMaxBlock + 1) + I32(kMaxBlock + 1)},
      {"negative block", 10, kHttpAArray + I32(10) + I32(-1) + I32(-1)},
      {"status call without its status", 11, kHttpAArray + I32(10)},
      {"flag as bytes", 12, Bytes("1")},
  };
  const RpcInterface agent = AgentIndexServerIf(&kAgent);
  const RpcInterface hub = HubCallbackServerIf(&kHub);
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    g_seen = {};
    std::string reply;
    const RPC_STATUS status = c.procnum < 10 ? Serve(agent, c.procnum, c.request, &reply)
                                             : Serve(hub, c.procnum - 10, c.request, &reply);
    EXPECT_EQ(status, RPC_X_BAD_STUB_DATA);
    EXPECT_EQ(g_seen.calls, 0);
  }
}

TEST(ZbWire, ClientStubRefusesAReplyLargerThanAsked) {
  const struct {
    const char* what;
    std::string reply;
  } kCases[] = {
      {"block longer than the maximum", Bytes(std::string(9, 'x')) + I32(8) + I32(0)},
      {"count beyond the block", Bytes("abc") + I32(4) + I32(0)},
      {"negative count", Bytes("abc") + I32(-1) + I32(0)},
      {"no result", Bytes("abc") + I32(3)},
      {"trailing bytes", Bytes("abc") + I32(3) + I32(0) + I32(0)},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    // A guard past the caller's 8 bytes shows any write beyond them.
    uint8_t block[16];
    std::memset(block, 0x5A, sizeof block);
    int32_t delivered = -7;
    try {
      ReadDocumentReply(c.reply, block, 8, &delivered);
      ADD_FAILURE() << "accepted";
    } catch (const RpcException& e) {
      EXPECT_EQ(e.code(), RPC_X_BAD_STUB_DATA);
    }
    EXPECT_EQ(delivered, -7);
    for (size_t i = 8; i < sizeof block; ++i) EXPECT_EQ(block[i], 0x5A);
  }
}

// Both interfaces served by a runtime of the test's own; every client stub
// reaches its manager procedure through the real transport.
TEST(ZbWire, EveryProcedureRoundTripsOverLocalRpc) {
  LocalRpcRuntime runtime;
  static const RpcInterface agent = AgentIndexServerIf(&kAgent);
  static const RpcInterface hub = HubCallbackServerIf(&kHub);
  ASSERT_EQ(runtime.ServerUseProtseq("ncalrpc", kMaxCalls, nullptr), RPC_S_OK);
  RPC_BINDING_VECTOR* vector = nullptr;
  ASSERT_EQ(runtime.ServerRegisterIf(&agent), RPC_S_OK);
  ASSERT_EQ(runtime.ServerRegisterIf(&hub), RPC_S_OK);
  ASSERT_EQ(runtime.ServerInqBindings(&vector), RPC_S_OK);
  ASSERT_EQ(runtime.EpRegister(&agent, vector, ""), RPC_S_OK);
  ASSERT_EQ(runtime.EpRegister(&hub, vector, ""), RPC_S_OK);
  ASSERT_EQ(runtime.ServerListen(1, kMaxCalls, 1), RPC_S_OK);

  char* text = nullptr;
  RPC_BINDING_HANDLE binding = nullptr;
  ASSERT_EQ(RpcStringBindingCompose(nullptr, "ncalrpc", nullptr, nullptr, nullptr, &text),
            RPC_S_OK);
  ASSERT_EQ(RpcBindingFromStringBinding(text, &binding), RPC_S_OK);

  const auto key = Key("http://example.org/page");
  const std::string key_bytes = KeyBytes(H(key));
  g_seen = {};
  const uint8_t record[] = {1, 2, 3, 4};
  EXPECT_EQ(IndexZBDocument(binding, H(key), record, 4, 77, 10000), 0);
  EXPECT_EQ(g_seen.key, key_bytes);
  EXPECT_EQ(g_seen.attributes, "\x01\x02\x03\x04");
  EXPECT_EQ(g_seen.time, 77);
  EXPECT_EQ(g_seen.text_size, 10000);

  uint8_t block[4096];
  int32_t delivered = 0;
  EXPECT_EQ(ReadDocument(binding, H(key), block, 4096, &delivered), kTextEnded);
  EXPECT_EQ(delivered, 5);
  EXPECT_EQ(g_seen.maximum, 4096u);
  EXPECT_EQ(ObjectIndexStatus(binding, H(key), 2), 0);
  EXPECT_EQ(g_seen.status, 2);
  SetHubLogFlag(binding, 1);
  EXPECT_EQ(g_seen.flag, 1);
  EXPECT_EQ(g_seen.calls, 4);

  RpcBindingFree(&binding);
  RpcStringFree(&text);
  runtime.MgmtStopServerListening();
  runtime.EpUnregister(&agent, vector);
  runtime.EpUnregister(&hub, vector);
  runtime.BindingVectorFree(&vector);
}

}  // namespace
}  // namespace lumora::zb
