#include "common/reg_helpers.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

const CString kKey = CString(kProductRoot) + "\\Test";

DWORD StoredSize(const char* key, const char* value) {
  HKEY k = nullptr;
  DWORD size = 0;
  if (RegOpenKey(HKEY_LOCAL_MACHINE, key, &k) != ERROR_SUCCESS) return 0;
  RegQueryValueEx(k, value, nullptr, nullptr, nullptr, &size);
  RegCloseKey(k);
  return size;
}

TEST(RegHelpers, ValuesRoundTrip) {
  ASSERT_TRUE(SetRegValue(kKey + "\\Deep\\Er", "Text", CString("0123456789")));
  EXPECT_TRUE(RegKeyExists(kKey + "\\Deep\\Er"));           // parents made on the way
  EXPECT_EQ(StoredSize(kKey + "\\Deep\\Er", "Text"), 11u);  // with its NUL
  CString text;
  ASSERT_TRUE(GetRegValue(kKey + "\\Deep\\Er", "Text", text));
  EXPECT_EQ(text, "0123456789");

  ASSERT_TRUE(SetRegValue(kKey, "Number", 0xDEADBEEFu));
  ASSERT_TRUE(SetRegValue(kKey, "Signed", -2));
  uint32_t u = 0;
  int i = 0;
  EXPECT_TRUE(GetRegValue(kKey, "Number", &u));
  EXPECT_EQ(u, 0xDEADBEEFu);
  EXPECT_TRUE(GetRegValue(HKEY_LOCAL_MACHINE, kKey, "Signed", &i));
  EXPECT_EQ(i, -2);

  const unsigned char data[5] = {1, 2, 3, 4, 5};
  ASSERT_TRUE(SetRegValue(kKey, "Blob", data, sizeof(data)));
  unsigned char out[5] = {};
  uint32_t size = 0;
  EXPECT_FALSE(GetRegValue(kKey, "Blob", out, 4, &size));  // one byte short
  EXPECT_EQ(size, 5u);
  EXPECT_EQ(out[0], 0);
  EXPECT_TRUE(GetRegValue(kKey, "Blob", out, 5, &size));
  EXPECT_EQ(out[4], 5);
}

TEST(RegHelpers, ReadsOfMissingKeysFailAndLeaveNoKey) {
  const CString agent = CString(kAgentsKey) + "\\Nobody";
  int enable = 7;
  CString text("untouched");
  EXPECT_FALSE(GetRegValue(agent, "Enable", &enable));
  EXPECT_FALSE(GetRegValue(agent, "DLL", text));
  EXPECT_EQ(enable, 7);
  EXPECT_EQ(text, "untouched");
  EXPECT_FALSE(RegKeyExists(agent));
  ASSERT_TRUE(SetRegValue(kKey, "x", 1u));
  EXPECT_FALSE(GetRegValue(kKey, "missing", &enable));
}

TEST(RegHelpers, EnumeratorsKeepLongNames) {
  const std::string long_name(255, 'n');  // the longest key name the store takes
  SetRegValue(CString(kAgentsKey) + "\\a", "DLL", CString("a.so"));
  SetRegValue(CString(kAgentsKey) + "\\" + long_name.c_str(), "DLL", CString("b.so"));
  SetRegValue(CString(kAgentsKey) + "\\z", "DLL", CString("c.so"));
  uint32_t count = 0;
  const std::vector<CString> agents = EnumAgents(&count);
  ASSERT_EQ(count, 3u);
  EXPECT_EQ(agents[0], CString(kAgentsKey) + "\\a");
  EXPECT_EQ(agents[1], CString(kAgentsKey) + "\\" + long_name.c_str());
  EXPECT_EQ(agents[2], CString(kAgentsKey) + "\\z");

  const CString values = kKey + "\\Values";
  const std::string long_text(400, 'v');
  SetRegValue(values, "first", CString("one"));
  SetRegValue(values, std::string(300, 'k').c_str(), CString("two"));
  SetRegValue(values, "third", CString(long_text));
  SetRegValue(values, "dword", 0x00434241u);  // the last byte is cut
  const unsigned char empty = 0;
  SetRegValue(values, "empty", &empty, 0);
  const std::vector<CString> texts = EnumValuesOfaKey(values);
  ASSERT_EQ(texts.size(), 5u);
  EXPECT_EQ(texts[0], "one");
  EXPECT_EQ(texts[1], "two");
  EXPECT_EQ(texts[2].str(), long_text);
  EXPECT_EQ(texts[3], "ABC");
  EXPECT_EQ(texts[4], "");
}

TEST(RegHelpers, EnumRootsFindsTheAgentByType) {
  const CString a = CString(kAgentsKey) + "\\A";
  const CString b = CString(kAgentsKey) + "\\B";
  SetRegValue(a, "Type", 3u);
  SetRegValue(b, "Type", 4u);
  SetRegValue(b + "\\Roots\\r2", "x", 1u);
  SetRegValue(b + "\\Roots\\r1", "x", 1u);
  EXPECT_EQ(EnumRoots(4), (std::vector<CString>{b + "\\Roots\\r1", b + "\\Roots\\r2"}));
  EXPECT_TRUE(EnumRoots(99).empty());
  EXPECT_FALSE(RegKeyExists(a + "\\Roots"));
  EXPECT_TRUE(EnumRoots(3).empty());
  EXPECT_TRUE(RegKeyExists(a + "\\Roots"));  // made by the enumeration
}

TEST(RegHelpers, AgentData) {
  SetRegValue(kAgentsKey, "NextType", 20u);
  struct Case {
    const char* name;
    bool dll, type, enable, safe;
    int result;
    uint32_t expect_type;
    int expect_safe;
  };
  static const Case kCases[] = {
      {"complete", true, true, true, true, 1, 9, 0},
      {"no SafeMode counts as 1", true, true, true, false, 1, 9, 1},
      {"no Type takes NextType", true, false, true, true, 1, 20, 0},
      {"no DLL", false, true, true, true, 0, 0, 0},
      {"no Enable", true, true, false, true, 0, 0, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const CString key = CString(kAgentsKey) + "\\" + c.name;
    if (c.dll) SetRegValue(key, "DLL", CString("x.so"));
    if (c.type) SetRegValue(key, "Type", 9u);
    if (c.enable) SetRegValue(key, "Enable", 1u);
    if (c.safe) SetRegValue(key, "SafeMode", 0u);
    uint32_t type = 0;
    CString dll;
    int enable = 0, safe = 0;
    ASSERT_EQ(GetAgentData(key, &type, dll, &enable, &safe), c.result);
    if (c.result == 0) continue;
    EXPECT_EQ(type, c.expect_type);
    EXPECT_EQ(safe, c.expect_safe);
    uint32_t stored = 0;
    EXPECT_TRUE(GetRegValue(key, "Type", &stored));
    EXPECT_EQ(stored, c.expect_type);
  }
  uint32_t next = 0;
  GetRegValue(kAgentsKey, "NextType", &next);
  EXPECT_EQ(next, 21u);

  // Without NextType a missing Type cannot be assigned.
  const CString lone = CString(kGatewaysKey) + "\\NotAnAgent";
  SetRegValue(lone, "DLL", CString("x.so"));
  SetRegValue(lone, "Enable", 1u);
  HKEY agents = nullptr;
  ASSERT_EQ(RegOpenKey(HKEY_LOCAL_MACHINE, kAgentsKey, &agents), ERROR_SUCCESS);
  RegDeleteValue(agents, "NextType");
  RegCloseKey(agents);
  uint32_t type = 0;
  CString dll;
  int enable = 0, safe = 0;
  EXPECT_EQ(GetAgentData(lone, &type, dll, &enable, &safe), 0);
}

TEST(RegHelpers, ConcurrentTypeAssignmentGivesDistinctTypes) {
  SetRegValue(kAgentsKey, "NextType", 1u);
  constexpr int kThreads = 4, kPerThread = 5;
  std::vector<std::vector<uint32_t>> types(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t, &types] {
      for (int i = 0; i < kPerThread; ++i) {
        const CString key = CString(kAgentsKey) + "\\" + std::to_string(t * 100 + i).c_str();
        SetRegValue(key, "DLL", CString("x.so"));
        SetRegValue(key, "Enable", 1u);
        uint32_t type = 0;
        CString dll;
        int enable = 0, safe = 0;
        if (GetAgentData(key, &type, dll, &enable, &safe)) types[t].push_back(type);
      }
    });
  }
  for (std::thread& th : threads) th.join();
  std::set<uint32_t> all;
  for (const auto& list : types) {
    EXPECT_EQ(list.size(), static_cast<size_t>(kPerThread));
    all.insert(list.begin(), list.end());
  }
  EXPECT_EQ(all.size(), static_cast<size_t>(kThreads * kPerThread));
  uint32_t next = 0;
  GetRegValue(kAgentsKey, "NextType", &next);
  EXPECT_EQ(next, 1u + kThreads * kPerThread);
}

}  // namespace
