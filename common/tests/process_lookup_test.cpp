#include "common/process_lookup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>

#include "platform/kernel/process.h"
#include "platform/testing/process_guard.h"
#include "platform/testing/test_root.h"

namespace {

TEST(ProcessLookup, FindsByNameInAnyCaseAndEnds) {
  // A copy of sleep under a name no other process has.
  const std::string root = lumora::testing::TestRoot();
  std::string name = "tiv_quill_" + root.substr(root.rfind('-') + 1);
  std::transform(name.begin(), name.end(), name.begin(),
                 [](unsigned char c) { return std::tolower(c); });
  const std::string exe = root + "/" + name;
  std::filesystem::copy_file("/bin/sleep", exe);
  std::optional<lumora::Process> child = lumora::Process::Start({exe, "30"});
  ASSERT_TRUE(child.has_value());
  lumora::testing::ProcessGuard end_child(*child);

  std::string upper = name;
  std::transform(upper.begin(), upper.end(), upper.begin(),
                 [](unsigned char c) { return std::toupper(c); });
  GetProcHandleFromNameInit();
  HANDLE found = nullptr;
  for (int tries = 0; tries < 200 && found == nullptr; ++tries) {
    found = GetProcHandleFromName(CString(upper));  // exec may not have happened yet
    if (found == nullptr) child->Wait(5);
  }
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(GetProcHandleId(found), static_cast<uint32_t>(child->pid()));
  EXPECT_EQ(TerminateProcHandle(found), TRUE);
  CloseProcHandle(found);
  EXPECT_EQ(child->Wait(10000), WAIT_OBJECT_0);
  EXPECT_EQ(GetProcHandleFromName(CString(upper)), nullptr);
  EXPECT_EQ(GetProcHandleFromName(CString("no-such-program-at-all")), nullptr);
  GetProcHandleFromNameDeinit();
}

}  // namespace
