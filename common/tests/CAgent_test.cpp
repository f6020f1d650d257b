#include "common/CAgent.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "common/ACDR.h"
#include "common/common_library.h"
#include "common/install_folder.h"
#include "common/loaded_library.h"
#include "common/messages.h"
#include "common/tests/language_fixture.h"
#include "common/tests/test_agent_registry.h"
#include "platform/controls/message_box.h"
#include "platform/mfc/CException.h"
#include "platform/windows/message.h"
#include "platform/windows/person.h"
#include "platform/windows/window.h"

namespace {

using tiv_cmn::testing::kTestAgentDll;
using tiv_cmn::testing::RegisterAgent;

uint32_t IndexObject(uint32_t, OBJECT_HANDLE*) { return 0; }

// A handle buffer whose data area can be regrown on 122.
struct HandleBuffer {
  explicit HandleBuffer(uint32_t capacity) { Resize(capacity); }
  void Resize(uint32_t capacity) {
    bytes.assign(4 + capacity, 0);
    Reset();
  }
  void Reset() { get()->size = static_cast<uint32_t>(bytes.size() - 4); }
  OBJECT_HANDLE* get() { return reinterpret_cast<OBJECT_HANDLE*>(bytes.data()); }
  std::string Name() { return reinterpret_cast<const char*>(get()->data); }
  std::vector<unsigned char> bytes;
};

TEST(CAgent, TestAgentRoundTrip) {
  const CString key = RegisterAgent("Test", kTestAgentDll, 1);
  CAgent agents;
  agents.Load(nullptr, TIVClientDefault);
  ASSERT_EQ(agents.GetCountTotal(), 1u);
  ASSERT_EQ(agents.GetCountEnabled(), 1u);
  const CAgentRecord& rec = agents[0];
  EXPECT_EQ(rec.type, 5u);
  EXPECT_EQ(rec.idText, "xx5");
  EXPECT_EQ(rec.keyPath, key);
  EXPECT_EQ(rec.rootKey, key + "\\Roots\\r1");
  EXPECT_EQ(rec.displayName, "Test Agent (client 0, callback no)");
  ASSERT_NE(rec.vectors, nullptr);
  AGENT_VECTORS* v = rec.vectors;

  // Crawl: find first / next, growing the buffer on 122, until 18.
  std::vector<std::string> names;
  int grows = 0;
  HandleBuffer buffer(16);
  HANDLE find = nullptr;
  uint32_t doc_time = 0;
  int32_t rc = v->findFirstObjectHandle(rec.rootKey, &find, buffer.get(), &doc_time);
  for (;;) {
    while (rc == ERROR_INSUFFICIENT_BUFFER) {
      ++grows;
      buffer.Resize(buffer.get()->size);
      rc = find == nullptr ? v->findFirstObjectHandle(rec.rootKey, &find, buffer.get(), &doc_time)
                           : v->findNextObjectHandle(find, buffer.get(), &doc_time);
    }
    if (rc == ERROR_NO_MORE_FILES) break;
    ASSERT_EQ(rc, 0);
    names.push_back(buffer.Name());
    buffer.Reset();
    rc = v->findNextObjectHandle(find, buffer.get(), &doc_time);
  }
  EXPECT_EQ(v->closeFindObjectHandle(find), 0);
  ASSERT_EQ(names.size(), 3u);
  EXPECT_EQ(names[0], "alpha");
  EXPECT_EQ(names[2], "gamma");
  EXPECT_EQ(grows, 1);

  // Open, read, read attributes (122 then grown), close.
  HandleBuffer handle(64);
  std::memcpy(handle.get()->data, "gamma", 6);
  handle.get()->size = 6;
  void* object = nullptr;
  ASSERT_EQ(v->read.openObject(&object, handle.get(), &doc_time), 0);
  EXPECT_EQ(doc_time, 1002u);
  std::string text;
  uint8_t block[5];
  uint32_t got = 0;
  while (v->read.readObject(object, block, sizeof(block), &got) == 0)
    text.append(reinterpret_cast<char*>(block), got);
  EXPECT_EQ(text, "third and last");

  std::vector<uint8_t> attrs(8);
  uint32_t used = 0, count = 0;
  ASSERT_EQ(v->read.readObjectAttributes(object, attrs.data(), 8, &used, &count),
            ERROR_INSUFFICIENT_BUFFER);
  ASSERT_GT(used, 8u);
  attrs.resize(used);
  ASSERT_EQ(v->read.readObjectAttributes(object, attrs.data(), used, &used, &count), 0);
  EXPECT_EQ(count, 2u);
  ACDR record(attrs.data(), used);
  uint32_t n = 0, kind = 9;
  CString name, value;
  record.readULong(n);
  EXPECT_EQ(n, 2u);
  record >> name >> value;
  record.readULong(kind);
  EXPECT_EQ(name, "title");
  EXPECT_EQ(value, "third and last");
  EXPECT_EQ(kind, 2u);
  record >> name >> value;
  record.readULong(kind);
  EXPECT_EQ(name, "location");
  EXPECT_EQ(value, "gamma");
  EXPECT_EQ(kind, 0u);
  EXPECT_EQ(v->read.closeObject(object), 0);

  // Attribute names: 32-bit offsets from the buffer's start.
  uint32_t needed = 0;
  std::vector<char> names_buffer(4);
  ASSERT_EQ(v->getAttributeNames(names_buffer.data(), 4, &needed, &count),
            ERROR_INSUFFICIENT_BUFFER);
  names_buffer.resize(needed);
  ASSERT_EQ(v->getAttributeNames(names_buffer.data(), needed, &needed, &count), 0);
  ASSERT_EQ(count, 2u);
  ACDR offsets(reinterpret_cast<unsigned char*>(names_buffer.data()), needed);
  uint32_t first = 0, second = 0;
  offsets.readULong(first).readULong(second);
  EXPECT_STREQ(names_buffer.data() + first, "title");
  EXPECT_STREQ(names_buffer.data() + second, "location");

  agents.Unload();
  EXPECT_EQ(agents.GetCountTotal(), 0u);
}

TEST(CAgent, RegistryEdgeCases) {
  RegisterAgent("A-Test", kTestAgentDll, 1);
  RegisterAgent("B-Disabled", kTestAgentDll, 0);
  RegisterAgent("C-Missing", "TIV_NOSUCHAGENT.so", 1);
  RegisterAgent("D-NoRoots", kTestAgentDll, 1, false);
  RegisterAgent("E-MissingToo", "TIV_NOSUCHAGENT2.so", 1);
  CAgent agents;
  agents.Load(nullptr, TIVClientConverter);  // no SafeMode values: all may load
  ASSERT_EQ(agents.GetCountTotal(), 5u);

  struct Expect {
    const char* name;
    uint32_t type;
    int enabled;
    bool table;
    const char* display;
    bool has_root;
  };
  static const Expect kExpected[] = {
      {"A-Test", 5, 1, true, "Test Agent (client 3, callback no)", true},
      {"B-Disabled", 6, 0, false, "B-Disabled (registry)", true},
      {"C-Missing", 10000, 0, false, "C-Missing (registry)", true},
      {"D-NoRoots", 8, 1, true, "Test Agent (client 3, callback no)", false},
      {"E-MissingToo", 10001, 0, false, "E-MissingToo (registry)", true},
  };
  for (uint32_t i = 0; i < 5; ++i) {
    const Expect& e = kExpected[i];
    SCOPED_TRACE(e.name);
    const CAgentRecord& r = agents[i];
    EXPECT_EQ(r.type, e.type);
    EXPECT_EQ(r.enabled, e.enabled);
    EXPECT_EQ(r.vectors != nullptr, e.table);
    EXPECT_EQ(r.displayName, e.display);
    EXPECT_EQ(!r.rootKey.IsEmpty(), e.has_root);
  }
  uint32_t index;
  EXPECT_FALSE(agents.GetIndexTotal(7, &index));  // the failed agent's real type
  EXPECT_TRUE(agents.GetIndexEnabled(8, &index));
  EXPECT_EQ(index, 3u);
  EXPECT_FALSE(agents.GetIndexEnabled(6, &index));
  EXPECT_TRUE(agents.GetIndexTotal(6, &index));

  // Types assigned from NextType are kept on the next load.
  uint32_t next = 0;
  ASSERT_TRUE(GetRegValue(kAgentsKey, "NextType", &next));
  EXPECT_EQ(next, 10u);
  agents.Unload();
  agents.Load(nullptr, TIVClientDefault);
  EXPECT_EQ(agents[3].type, 8u);
  ASSERT_TRUE(GetRegValue(kAgentsKey, "NextType", &next));
  EXPECT_EQ(next, 10u);
}

TEST(CAgent, LibrariesLoadFromTheInstallFolderOnly) {
  RegisterAgent("Test", "/nowhere/else/TIV_TESTAGENT.so", 1);
  CAgent agents;
  agents.Load(nullptr, TIVClientDefault);
  ASSERT_EQ(agents.GetCountEnabled(), 1u);  // the copy in AppPath

  SetRegValue(kProductRoot, "AppPath", CString("/opt/app"));
  struct Case {
    const char* registered;
    const char* path;
  };
  static const Case kCases[] = {
      {"TIV_FILE.so", "/opt/app/TIV_FILE.so"},
      {"/tmp/evil/TIV_FILE.so", "/opt/app/TIV_FILE.so"},
      {"C:\\Program Files\\TIV_FILE.so", "/opt/app/TIV_FILE.so"},
      {"../../lib/x.so", "/opt/app/x.so"},
      {"..", ""},
      {"sub/", ""},
      {"", ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.registered);
    EXPECT_EQ(tiv_cmn::InstallLibraryPath(c.registered), c.path);
  }
}

// While a settings page is open a person watches: the box of an agent that
// does not load waits for them, in the common library's language, and its
// text is in the log too.
TEST(CAgent, AgentThatFailsToLoadShowsItsBoxToTheWatchingPersonAndLogsIt) {
  RegisterAgent("Missing", "TIV_NOSUCHAGENT.so", 1);
  SetRegValue(kProductRoot, "AppPath", CString(lumora::testing::TestRoot() + "/app"));
  SetRegValue(kProductRoot, "Language", CString(tiv_cmn::testing::kMarkedLanguage));
  tiv_cmn::testing::InstallMarkedLanguage("TIV_CMN");
  ASSERT_STREQ(GetLanguage(), tiv_cmn::testing::kMarkedLanguage);

  lumora::SetPersonWatching(true);
  lumora::WindowInfo box, text;
  std::thread person([&] {
    HWND shown = 0;
    lumora::testing::Eventually([&] {
      for (HWND w : lumora::ListWindows(0)) {
        std::optional<lumora::WindowInfo> info = lumora::DescribeWindow(w);
        // The box is whole once its text is there: it may show before its
        // controls are made.
        if (info && info->class_name == "#32770" && info->visible &&
            GetDlgItem(w, kMessageBoxTextId) != 0) {
          box = *info;
          shown = w;
        }
      }
      return shown != 0;
    });
    if (shown == 0) return;
    text = lumora::DescribeWindow(GetDlgItem(shown, kMessageBoxTextId)).value_or(text);
    SendMessage(shown, WM_COMMAND, IDOK, 0);
  });
  CAgent agents;
  agents.Load(nullptr, TIVClientDefault);
  person.join();
  lumora::SetPersonWatching(false);

  EXPECT_EQ(agents.GetCountEnabled(), 0u);
  EXPECT_EQ(box.text, "\xAB" "14\xBB");
  EXPECT_EQ(text.text, "\xAB" "16\xBB");
  std::ifstream in(tiv_cmn::CommonLibrary::Get().log().path(), std::ios::binary);
  std::stringstream log;
  log << in.rdbuf();
  EXPECT_NE(log.str().find("\xAB" "14\xBB: \xAB" "16\xBB"), std::string::npos)
      << log.str();
}

TEST(CAgent, ConverterSkipsAgentsWithoutSafeMode) {
  const CString key = RegisterAgent("Unsafe", kTestAgentDll, 1);
  SetRegValue(key, "SafeMode", 0u);
  CAgent agents;
  agents.Load(nullptr, TIVClientConverter);
  ASSERT_EQ(agents.GetCountTotal(), 1u);
  EXPECT_EQ(agents[0].vectors, nullptr);
  EXPECT_EQ(agents.GetCountEnabled(), 0u);
  EXPECT_EQ(agents[0].safeMode, 0);
}

TEST(CAgent, SetEnableLoadsUnloadsAndStores) {
  const CString key = RegisterAgent("Test", kTestAgentDll, 0);
  // Stored as 4 binary bytes: a rewrite would turn it into a REG_DWORD.
  const unsigned char zero[4] = {0, 0, 0, 0};
  SetRegValue(key, "Enable", zero, 4);
  BrindoIFVectors callbacks{IndexObject};
  CAgent agents;
  agents.Load(&callbacks, TIVClientIndexer);
  ASSERT_EQ(agents.GetCountEnabled(), 0u);

  auto stored_type = [&key]() {
    HKEY k = nullptr;
    DWORD type = REG_NONE;
    if (RegOpenKey(HKEY_LOCAL_MACHINE, key, &k) == ERROR_SUCCESS) {
      RegQueryValueEx(k, "Enable", nullptr, &type, nullptr, nullptr);
      RegCloseKey(k);
    }
    return type;
  };
  agents.SetEnable(5, 0, &callbacks, TIVClientIndexer);  // already disabled
  EXPECT_EQ(stored_type(), REG_BINARY);

  agents.SetEnable(5, 1, &callbacks, TIVClientIndexer);
  EXPECT_EQ(agents[0].enabled, 1);
  EXPECT_EQ(agents[0].displayName, "Test Agent (client 1, callback yes)");
  uint32_t enable = 0;
  ASSERT_TRUE(GetRegValue(key, "Enable", &enable));
  EXPECT_EQ(enable, 1u);
  EXPECT_EQ(stored_type(), REG_DWORD);

  agents.SetEnable(5, 0, nullptr, TIVClientDefault);
  EXPECT_EQ(agents[0].enabled, 0);
  EXPECT_EQ(agents[0].vectors, nullptr);
  ASSERT_TRUE(GetRegValue(key, "Enable", &enable));
  EXPECT_EQ(enable, 0u);
}

TEST(CAgent, ReloadKeepsCallbacksAndClientOfLoad) {
  const CString key = RegisterAgent("Test", kTestAgentDll, 0);
  BrindoIFVectors callbacks{IndexObject};
  CAgent agents;
  agents.Load(&callbacks, TIVClientIndexer);
  ASSERT_EQ(agents.GetCountEnabled(), 0u);
  SetRegValue(key, "Enable", 1u);
  agents.Reload();
  ASSERT_EQ(agents.GetCountEnabled(), 1u);
  EXPECT_EQ(agents[0].displayName, "Test Agent (client 1, callback yes)");
  SetRegValue(key, "Enable", 0u);
  agents.Reload();
  EXPECT_EQ(agents.GetCountEnabled(), 0u);

  CAgent fresh;  // nothing loaded yet: Reload loads all as a default client
  fresh.Reload();
  EXPECT_EQ(fresh.GetCountTotal(), 1u);
}

// A second Load terminates and frees the agents of the first, so none is
// left initialised with nobody holding it.
TEST(CAgent, LoadingAgainTerminatesTheAgentsLoadedBefore) {
  RegisterAgent("Test", kTestAgentDll, 1);
  struct Case {
    const char* what;
    void (*load)(CAgent&);
  } cases[] = {
      {"every agent", [](CAgent& a) { a.Load(nullptr, TIVClientDefault); }},
      {"one type", [](CAgent& a) { a.Load(5, nullptr, TIVClientDefault); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CAgent agents;
    c.load(agents);
    c.load(agents);
    ASSERT_EQ(agents.GetCountEnabled(), 1u);
    ASSERT_NE(agents[0].module, nullptr);
    std::string error;
    auto live = reinterpret_cast<int (*)()>(agents[0].module->Symbol("TestAgentLiveInits", &error));
    ASSERT_NE(live, nullptr) << error;
    EXPECT_EQ(live(), 1);
  }
}

TEST(CAgent, LoadOneType) {
  RegisterAgent("A-Test", kTestAgentDll, 1);
  RegisterAgent("B-Test", kTestAgentDll, 0);
  struct Case {
    uint32_t type;
    int loaded;
  };
  static const Case kCases[] = {{5, 1}, {6, 0}, {42, 0}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.type);
    CAgent agents;
    EXPECT_EQ(agents.Load(c.type, nullptr, TIVClientDefault), c.loaded);
    EXPECT_EQ(agents.GetCountTotal(), 1u);
    EXPECT_EQ(agents.GetCountEnabled(), static_cast<uint32_t>(c.loaded));
  }
  // An agent whose registry data cannot be read stops the search.
  SetRegValue(CString(kAgentsKey) + "\\0-Broken", "Enable", 1u);
  CAgent agents;
  EXPECT_THROW(agents.Load(5, nullptr, TIVClientDefault), CUserException);
}

}  // namespace
