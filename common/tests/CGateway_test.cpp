#include "common/CGateway.h"

#include <gtest/gtest.h>

#include "common/reg_helpers.h"
#include "common/tests/test_agent_registry.h"

namespace {

CString Gateway(const char* name, const char* dll, uint32_t type, int enable) {
  const CString key = CString(kGatewaysKey) + "\\" + name;
  SetRegValue(key, "DLL", CString(dll));
  SetRegValue(key, "Type", type);
  SetRegValue(key, "Name", CString(name));
  if (enable >= 0) SetRegValue(key, "Enable", static_cast<uint32_t>(enable));
  return key;
}

uint32_t Terminated() {
  uint32_t calls = 0;
  GetRegValue(kGatewaysKey, "Terminated", &calls);
  return calls;
}

TEST(CGateway, LoadsEnabledGatewaysAndTerminatesThem) {
  tiv_cmn::testing::RegisterAgent("unused", tiv_cmn::testing::kTestAgentDll, 0);  // AppPath
  Gateway("a", tiv_cmn::testing::kTestAgentDll, 1, -1);  // no Enable: enabled
  Gateway("b", tiv_cmn::testing::kTestAgentDll, 2, 0);
  Gateway("c", "TIV_NOSUCHGATEWAY.so", 3, 1);
  Gateway("d", tiv_cmn::testing::kTestAgentDll, 4, 1);
  {
    CGateway all;
    ASSERT_EQ(all.GetCount(), 2u);
    EXPECT_EQ(all.GetIndex(1), 0u);
    EXPECT_EQ(all.GetIndex(4), 1u);
    EXPECT_EQ(all.GetIndex(2), 2u);  // disabled: not there
    EXPECT_EQ(all[1].displayName, "d");
    ASSERT_NE(all[1].table, nullptr);
  }
  EXPECT_EQ(Terminated(), 2u);
  {
    CGateway one(2);  // by type, whatever its Enable
    ASSERT_EQ(one.GetCount(), 1u);
    EXPECT_EQ(one[0].type, 2u);
  }
  EXPECT_EQ(Terminated(), 3u);
  CGateway missing(3);
  EXPECT_EQ(missing.GetCount(), 0u);
}

}  // namespace
