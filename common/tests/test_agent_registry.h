// Test support: registers the test agent plug-in (TIV_TESTAGENT.so, built
// beside the tests) under the product's Agents key, with the install folder
// set to the folder of the built plug-ins.
#pragma once

#include <cstdint>

#include "common/reg_helpers.h"
#include "platform/mfc/CString.h"
#include "platform/testing/test_root.h"

namespace tiv_cmn::testing {

inline constexpr char kTestAgentDll[] = "TIV_TESTAGENT.so";

// ROOT\Agents\<name>; with a "Roots\r1" subkey when `with_root`.
inline CString RegisterAgent(const char* name, const char* dll, uint32_t enable,
                             bool with_root = true) {
  SetRegValue(kProductRoot, "AppPath", CString(lumora::testing::BinDir()));
  SetRegValue(kProductRoot, "BasePath", CString(lumora::testing::TestRoot()));
  uint32_t next;
  if (!GetRegValue(kAgentsKey, "NextType", &next)) SetRegValue(kAgentsKey, "NextType", 5u);
  const CString key = CString(kAgentsKey) + "\\" + name;
  SetRegValue(key, "DLL", CString(dll));
  SetRegValue(key, "Enable", enable);
  SetRegValue(key, "Name", CString(name) + " (registry)");
  if (with_root) SetRegValue(key + "\\Roots\\r1", "Path", CString("/somewhere"));
  return key;
}

}  // namespace tiv_cmn::testing
