// An update end to end with the built programs: "TIV_STARTUP -install"
// stops the running indexer, the real TIV_INS installs a kit made of the
// build's files through the push engine, ScopeTree runs because the kit
// holds it, and the indexer is started again.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "platform/kernel/process.h"
#include "platform/kit/kit_install.h"
#include "platform/settings/registry.h"
#include "platform/testing/kit_fixture.h"
#include "platform/testing/process_guard.h"
#include "platform/testing/program.h"
#include "platform/testing/registry_values.h"
#include "platform/testing/test_root.h"
#include "platform/windows/message.h"
#include "platform/windows/window.h"
#include "startup/startup/install_env.h"

namespace {

using lumora::testing::SetRegNumber;
using lumora::testing::SetRegText;

namespace fs = std::filesystem;
using lumora::testing::BinDir;
using lumora::testing::Eventually;
using lumora::testing::KitEntry;
using lumora::testing::ReadBytes;
using lumora::testing::RunToEnd;
using lumora::testing::WriteBytes;
using lumora::testing::WriteKit;

constexpr char kIndexerTitle[] = "Lumora Trovix Indexer";

bool ValueExists(const std::string& key, const char* name) {
  HKEY h = nullptr;
  if (RegOpenKey(HKEY_LOCAL_MACHINE, key.c_str(), &h) != ERROR_SUCCESS) return false;
  DWORD size = 0;
  const bool found = RegQueryValueEx(h, name, nullptr, nullptr, nullptr, &size) == ERROR_SUCCESS;
  RegCloseKey(h);
  return found;
}

DWORD IndexerPid() {
  const HWND indexer = FindWindow(nullptr, kIndexerTitle);
  DWORD pid = 0;
  if (indexer != 0) GetWindowThreadProcessId(indexer, &pid);
  return pid;
}

// The build's programs as a kit's files, with a release note of `version`.
std::vector<KitEntry> BuildFiles(const std::string& version, bool tree_builder) {
  std::vector<KitEntry> files;
  std::vector<const char*> names = {"TIV_BRINDO", "TIV_INS", "libtideEngine.so", "libTivLib.so"};
  if (tree_builder) names.push_back("ScopeTree");
  for (const char* name : names) {
    files.push_back({name, ReadBytes(BinDir() + "/" + name), 0755});
  }
  files.push_back({"release.txt", "release " + version, 0644});
  return files;
}

TEST(StartupInstallTest, StartupInstallStopsIndexerInstallsKitRunsScopeTreeRestartsIndexer) {
  const std::string root = lumora::testing::TestRoot(), app = root + "/app";
  const std::string base = root + "/data", docs = root + "/docs";
  // The indexers it starts, the one the update starts among them.
  lumora::testing::ProcessGuard leftovers({"TIV_BRINDO", "TIV_STARTUP", "TIV_INS", "ScopeTree"});
  fs::create_directories(app);
  fs::create_directories(docs);
  ASSERT_EQ(RunToEnd({"TIV_BRINDO", "--setup", "--no-mail", docs}), 0);
  SetRegText(HKEY_LOCAL_MACHINE, kProductRootKey, "AppPath", app);
  SetRegText(HKEY_LOCAL_MACHINE, kProductRootKey, "BasePath", base);
  SetRegNumber(HKEY_LOCAL_MACHINE, std::string(kProductRootKey) + "\\Brindo", "EndOtherPrograms",
               0);
  SetRegNumber(HKEY_LOCAL_MACHINE, std::string(kProductRootKey) + "\\Dispatcher", "Port",
               20000 + (getpid() % 20000));
  SetRegNumber(HKEY_LOCAL_MACHINE, std::string(kProductRootKey) + "\\Zentabar", "cStartZentaBar",
               0);
  const std::string dispatcher_key = std::string(kProductRootKey) + "\\Dispatcher";

  // Release 1.0 installed (as a setup would) and running.
  WriteKit(root + "/setup", "1.0", BuildFiles("1.0", false));
  std::string failed;
  ASSERT_EQ(lumora::InstallKit(root + "/setup", app, &failed), lumora::kKitInstalled) << failed;
  ASSERT_EQ(ReadBytes(app + "/release.txt"), "release 1.0");
  auto first = lumora::Process::Start({app + "/TIV_BRINDO"}, app);
  ASSERT_TRUE(first);
  ASSERT_TRUE(Eventually([] { return IndexerPid() != 0; }));
  const DWORD first_pid = IndexerPid();
  HKEY h = nullptr;
  ASSERT_EQ(RegOpenKey(HKEY_LOCAL_MACHINE, dispatcher_key.c_str(), &h), ERROR_SUCCESS);
  RegDeleteValue(h, "TIVScopeTree");
  RegCloseKey(h);

  // Release 1.1 waits; the update runs as the menu's "Update" starts it.
  WriteKit(base + "/cd", "1.1", BuildFiles("1.1", true));
  ASSERT_EQ(RunToEnd({"TIV_STARTUP", "-install"}), 0);
  EXPECT_EQ(first->Wait(0), WAIT_OBJECT_0);  // stopped for the update
  EXPECT_EQ(ReadBytes(app + "/release.txt"), "release 1.1");
  EXPECT_NE(ReadBytes(app + "/kdt.txt").find("version 1.1\n"), std::string::npos);
  EXPECT_FALSE(fs::exists(base + "/cd/kdt.txt"));
  EXPECT_TRUE(ValueExists(dispatcher_key, "TIVScopeTree"));
  ASSERT_TRUE(Eventually([&] { return IndexerPid() != 0 && IndexerPid() != first_pid; }));

  EXPECT_TRUE(Eventually([] {
    const HWND indexer = FindWindow(nullptr, kIndexerTitle);
    if (indexer != 0) PostMessage(indexer, 0x8001, 0xC0001, 0xC0001);
    return indexer == 0;
  }));
}

}  // namespace
