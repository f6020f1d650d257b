#include "common/redirected_io.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/CAgent.h"
#include "common/tests/test_agent_registry.h"

namespace {

std::vector<unsigned char> Handle(const char* name) {
  const uint32_t size = static_cast<uint32_t>(std::strlen(name) + 1);
  std::vector<unsigned char> bytes(4 + size);
  std::memcpy(bytes.data(), &size, 4);
  std::memcpy(bytes.data() + 4, name, size);
  return bytes;
}

class RedirectedIo : public ::testing::Test {
 protected:
  void SetUp() override {
    tiv_cmn::testing::RegisterAgent("Test", tiv_cmn::testing::kTestAgentDll, 1);
    agents_.Load(nullptr, TIVClientDefault);
    ASSERT_EQ(agents_.GetCountEnabled(), 1u);
    read_ = &agents_[0].vectors->read;
  }
  CAgent agents_;
  READ_VECTORS* read_ = nullptr;
};

TEST_F(RedirectedIo, ReadsThroughTheAgent) {
  std::vector<unsigned char> h = Handle("alpha");
  uint32_t doc_time = 0;
  void* rio = rIoConnect(reinterpret_cast<OBJECT_HANDLE*>(h.data()), read_, &doc_time);
  ASSERT_NE(rio, RIO_CONNECT_FAILED);
  EXPECT_EQ(doc_time, 1000u);
  auto* block = static_cast<RIO_HANDLE*>(rio);
  EXPECT_EQ(block->tag, kRioTag);
  EXPECT_EQ(block->write, nullptr);
  EXPECT_EQ(block->open, nullptr);

  EXPECT_EQ(rIoSeekObject(rio, 0, 6), 0);
  uint32_t pos = 0;
  EXPECT_EQ(rIoTellObject(rio, &pos), 0);
  EXPECT_EQ(pos, 6u);
  uint8_t buf[64];
  uint32_t got = 0;
  EXPECT_EQ(block->read(rio, buf, sizeof(buf), &got), 0);  // through the block
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), got), "document text");
  EXPECT_EQ(rIoReadObject(rio, buf, sizeof(buf), &got), kRioEndOfData);

  uint32_t used = 0, count = 0;
  EXPECT_EQ(rIoReadObjectAttributes(rio, nullptr, 0, &used, &count), ERROR_INSUFFICIENT_BUFFER);
  std::vector<uint8_t> attrs(used);
  EXPECT_EQ(rIoReadObjectAttributes(rio, attrs.data(), used, &used, &count), 0);
  EXPECT_EQ(count, 2u);
  EXPECT_NE(rIoGetInfoObject(rio, 1, nullptr), 0);

  EXPECT_EQ(rIoCloseObject(rio), 0);
}

TEST_F(RedirectedIo, DeadHandlesAreRefused) {
  std::vector<unsigned char> h = Handle("gamma");
  uint32_t doc_time = 0;
  void* rio = rIoConnect(reinterpret_cast<OBJECT_HANDLE*>(h.data()), read_, &doc_time);
  ASSERT_NE(rio, RIO_CONNECT_FAILED);
  ASSERT_EQ(rIoCloseObject(rio), 0);

  RIO_HANDLE fake{};
  fake.tag = kRioTag;  // tagged but never connected
  fake.vectors = read_;
  uint8_t buf[4];
  uint32_t n = 0;
  for (void* dead : {rio, static_cast<void*>(&fake), static_cast<void*>(nullptr)}) {
    SCOPED_TRACE(dead == rio ? "closed" : dead == nullptr ? "null" : "never connected");
    EXPECT_EQ(rIoCloseObject(dead), kRioBadObject);
    EXPECT_EQ(rIoReadObject(dead, buf, sizeof(buf), &n), kRioBadObject);
    EXPECT_EQ(rIoReadObjectAttributes(dead, buf, sizeof(buf), &n, &n), kRioBadObject);
    EXPECT_EQ(rIoSeekObject(dead, 0, 0), kRioBadObject);
    EXPECT_EQ(rIoTellObject(dead, &n), kRioBadObject);
    EXPECT_EQ(rIoGetInfoObject(dead, 0, nullptr), kRioBadObject);
  }
}

TEST_F(RedirectedIo, FailedOpenGivesNoHandle) {
  std::vector<unsigned char> h = Handle("no such document");
  uint32_t doc_time = 0;
  EXPECT_EQ(rIoConnect(reinterpret_cast<OBJECT_HANDLE*>(h.data()), read_, &doc_time),
            RIO_CONNECT_FAILED);
}

// An agent that fails its open but leaves an object value behind.
int32_t SloppyOpen(void** object, OBJECT_HANDLE*, uint32_t*) {
  static int dummy;
  *object = &dummy;
  return 8;
}

TEST_F(RedirectedIo, FailedOpenWithObjectLeftGivesNoHandle) {
  READ_VECTORS sloppy{};
  sloppy.openObject = SloppyOpen;
  std::vector<unsigned char> h = Handle("x");
  uint32_t doc_time = 0;
  EXPECT_EQ(rIoConnect(reinterpret_cast<OBJECT_HANDLE*>(h.data()), &sloppy, &doc_time),
            RIO_CONNECT_FAILED);
}

}  // namespace
