#include "applib/AServiceFieldListMap.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "common/CAgent.h"
#include "common/tests/test_agent_registry.h"
#include "platform/controls/message_box.h"

namespace {

using tiv_cmn::testing::kTestAgentDll;
using tiv_cmn::testing::RegisterAgent;

CString Register(const char* name, const char* dll, uint32_t enable, uint32_t type) {
  CString key = RegisterAgent(name, dll, enable);
  SetRegValue(key, "Type", type);
  return key;
}

TEST(AFieldListTest, FindIsExactAndInsertKeepsTheFirstCode) {
  AFieldList list;
  list.Insert("title", 1);
  list.Insert("title", -1);
  list.Insert("zero", 0);
  EXPECT_EQ(1, list.Find("title"));
  EXPECT_EQ(0, list.Find("Title"));
  EXPECT_EQ(0, list.Find("zero"));
}

TEST(AFieldListTest, MergeKeepsEqualCodesAndTurnsConflictsIntoOne) {
  static const struct {
    const char* name;
    int32_t here, other, merged;  // here 0: absent here
  } kCases[] = {{"title", 1, -1, 1}, {"host", -1, -1, -1}, {"foo", 3, 2, 1}, {"new", 0, -1, -1}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    AFieldList here, other;
    here.Insert(c.name, c.here);
    other.Insert(c.name, c.other);
    EXPECT_EQ(c.merged, (here + other).Find(c.name));
    here += other;
    EXPECT_EQ(c.merged, here.Find(c.name));
  }
  AFieldList list;
  list.Insert("b", -1);
  list.Insert("B", 1);
  list.Insert("\xe9", 1);  // above ASCII: sorts last
  std::ostringstream out;
  list.PrintItemList(out);
  EXPECT_EQ("B, 1\nb, -1\n\xe9, 1\n", out.str());
}

TEST(AServiceFieldListMapTest, AgentServicesFollowTheAgentTypes) {
  static const struct {
    uint32_t type, service;
  } kCases[] = {{0, 64}, {1, 65}, {3, 66}, {5, 67}, {4, 68}, {6, 69}, {7, 70}, {8, 71}, {2, 70}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.type);
    EXPECT_EQ(c.service, AServiceFieldListMap::AgentIdToService(c.type));
  }
  AServiceFieldListMap map;
  EXPECT_EQ(5u, map.GetAgentId(67));
  EXPECT_EQ(AServiceFieldListMap::kNoAgent, map.GetAgentId(2));
}

TEST(AServiceFieldListMapTest, InitialiseFillsWebAndAgentLists) {
  Register("Enabled", kTestAgentDll, 1, 3);
  CAgent agents;
  agents.Load(nullptr, TIVClientDefault);
  AServiceFieldListMap map;
  ASSERT_TRUE(map.Initialise(agents));
  EXPECT_EQ(&map.GetFieldList(0), &map.GetFieldList(1));
  EXPECT_EQ(-1, map.GetFieldList(0).Find("url"));
  EXPECT_EQ(1, map.GetFieldList(0).Find("inreplyto"));
  EXPECT_EQ(1, map.GetFieldList(66).Find("title"));
  EXPECT_EQ(1, map.GetFieldList(66).Find("location"));
  EXPECT_TRUE(map.GetServiceStatus().BTEST(66));
  EXPECT_TRUE(map.GetServiceStatus().BTEST(1));
  EXPECT_TRUE(AServiceFieldListMap::m_bFieldListValid.BTEST(66));

  SetRegValue(CString(kAgentsKey) + "\\Enabled", "Enable", 0u);
  agents.Reload();
  map.Refresh(agents);
  EXPECT_FALSE(map.GetServiceStatus().BTEST(66));
}

TEST(AServiceFieldListMapTest, DisabledAgentGivesNamesWithoutChangingItsSetting) {
  const CString key = Register("Disabled", kTestAgentDll, 0, 4);
  CAgent agents;
  agents.Load(nullptr, TIVClientDefault);
  AServiceFieldListMap map;
  map.Initialise(agents);
  EXPECT_EQ(1, map.GetFieldList(68).Find("title"));
  EXPECT_TRUE(AServiceFieldListMap::m_bFieldListValid.BTEST(68));
  EXPECT_FALSE(map.GetServiceStatus().BTEST(68));
  EXPECT_EQ(4u, map.GetAgentId(68));
  uint32_t enable = 9;
  ASSERT_TRUE(GetRegValue(key, "Enable", &enable));
  EXPECT_EQ(0u, enable);
  EXPECT_EQ(0, agents[0].enabled);
}

TEST(AServiceFieldListMapTest, PlaceholdersNeverOverwriteARealService) {
  lumora::SetMessageBoxSink([](const lumora::MessageBoxRecord&) {});
  Register("A Broken", "/nowhere/broken.so", 1, 9);
  Register("B Broken", "/nowhere/broken2.so", 1, 11);
  Register("C Real", kTestAgentDll, 1, 7);
  CAgent agents;
  agents.Load(nullptr, TIVClientDefault);
  ASSERT_EQ(3u, agents.GetCountTotal());
  ASSERT_GE(agents[1].type, CAgent::kFirstPlaceholderType);
  AServiceFieldListMap map;
  map.Initialise(agents);
  EXPECT_EQ(7u, map.GetAgentId(70));
  EXPECT_TRUE(map.GetServiceStatus().BTEST(70));
  map.Refresh(agents);
  EXPECT_TRUE(map.GetServiceStatus().BTEST(70));
  lumora::SetMessageBoxSink(nullptr);
}

}  // namespace
