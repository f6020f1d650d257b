// The DDE bus: one live owner per service name, and peers whose frames are
// too large or out of order are cut off before anything reaches the owner.
#include "platform/windows/dde.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/coding.h"
#include "platform/rpc/unix_socket.h"

namespace {

int g_calls = 0;

HDDEDATA Counting(UINT, UINT, HCONV, HSZ, HSZ, HDDEDATA, uintptr_t, uintptr_t) {
  ++g_calls;
  return reinterpret_cast<HDDEDATA>(1);
}

TEST(DdeBusTest, ServiceNameHasOneLiveOwner) {
  DWORD a = 0, b = 0;
  ASSERT_EQ(DMLERR_NO_ERROR, DdeInitialize(&a, Counting, 0, 0));
  ASSERT_EQ(DMLERR_NO_ERROR, DdeInitialize(&b, Counting, 0, 0));
  HSZ upper = DdeCreateStringHandle(a, "Svc", CP_WINANSI);
  HSZ lower = DdeCreateStringHandle(b, "SVC", CP_WINANSI);
  EXPECT_NE(nullptr, DdeNameService(a, upper, nullptr, DNS_REGISTER));
  EXPECT_EQ(nullptr, DdeNameService(b, lower, nullptr, DNS_REGISTER));
  DdeNameService(a, upper, nullptr, DNS_UNREGISTER);
  EXPECT_NE(nullptr, DdeNameService(b, lower, nullptr, DNS_REGISTER));
  DdeFreeStringHandle(a, upper);
  DdeFreeStringHandle(b, lower);
  DdeUninitialize(a);
  DdeUninitialize(b);
}

TEST(DdeBusTest, BadFramesCloseTheConnectionUnseen) {
  DWORD inst = 0;
  ASSERT_EQ(DMLERR_NO_ERROR, DdeInitialize(&inst, Counting, 0, 0));
  HSZ name = DdeCreateStringHandle(inst, "Svc", CP_WINANSI);
  ASSERT_NE(nullptr, DdeNameService(inst, name, nullptr, DNS_REGISTER));
  g_calls = 0;

  std::string transact_first(1, '\x02');
  lumora::PutFixed32(&transact_first, XTYP_POKE);
  lumora::PutFixed32(&transact_first, CF_TEXT);
  lumora::PutLengthPrefixed(&transact_first, "item");
  transact_first.push_back('\0');
  std::string long_topic(1, '\x01');
  lumora::PutLengthPrefixed(&long_topic, "Svc");
  lumora::PutVarint32(&long_topic, lumora::kDdeMaxBytes + 1);
  long_topic.append(lumora::kDdeMaxBytes + 1, 't');
  std::string huge_length;
  lumora::PutFixed32(&huge_length, 0x7FFFFFFF);

  struct Case {
    const char* what;
    std::string bytes;  // sent as they stand
    bool framed;
  } const kCases[] = {
      {"transaction before connect", transact_first, true},
      {"topic over the cap", long_topic, true},
      {"frame length over the cap", huge_length, false},
      {"unknown frame", std::string(1, '\x09'), true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    lumora::UnixSocket s;
    ASSERT_EQ(lumora::SocketStatus::kOk,
              lumora::UnixSocket::Connect(lumora::EndpointPath("dde-svc"), 5000, &s));
    if (c.framed) {
      ASSERT_EQ(lumora::SocketStatus::kOk, s.SendFrame(c.bytes, 5000));
    } else {
      ASSERT_EQ(lumora::SocketStatus::kOk, s.SendAll(c.bytes.data(), c.bytes.size(), 5000));
    }
    std::string reply;
    EXPECT_EQ(lumora::SocketStatus::kClosed, s.ReceiveFrame(&reply, 1024, 10000));
  }
  EXPECT_EQ(0, g_calls);
  DdeFreeStringHandle(inst, name);
  DdeUninitialize(inst);
}

}  // namespace
