// The Find entry through the file browser with the built application
// library and indexer, and a stand-in bar program (window "Lumora Trovix",
// logging every WM_APP message to <root>/ZentaHub.log).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/kernel/process.h"
#include "platform/settings/registry.h"
#include "platform/shell/shell_host.h"
#include "platform/testing/process_guard.h"
#include "platform/testing/program.h"
#include "platform/testing/registry_values.h"
#include "platform/testing/test_root.h"
#include "platform/windows/message.h"
#include "platform/windows/window.h"

namespace {

using lumora::testing::SetRegNumber;
using lumora::testing::SetRegText;

namespace fs = std::filesystem;
using lumora::testing::BinDir;
using lumora::testing::Eventually;
using lumora::testing::RunToEnd;
using lumora::testing::TestRoot;

constexpr char kRoot[] = "SOFTWARE\\KorvaneSystems\\Lumora Search\\Local Desk\\CurrentVersion";

std::string ReadText(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST(ShellmateProductTest, FindEntryStartsBothProgramsThenOnlyShowsTheBar) {
  // Nothing this test starts outlives it, whatever fails.
  lumora::testing::ProcessGuard guard({"TIV_BRINDO", "ZentaHub"});
  const std::string root = TestRoot(), app = root + "/app", docs = root + "/docs";
  fs::create_directories(app);
  fs::create_directories(docs);
  ASSERT_EQ(RunToEnd({"TIV_BRINDO", "--setup", "--no-mail", docs}), 0);
  for (const char* lib : {"libShellmate.so", "libTivLib.so"}) {
    fs::copy_file(BinDir() + "/" + lib, app + "/" + lib);
  }
  fs::copy_file(BinDir() + "/proc_peer", app + "/ZentaHub");
  fs::permissions(app + "/ZentaHub", fs::perms::owner_all);
  fs::create_symlink(BinDir() + "/TIV_BRINDO", app + "/TIV_BRINDO");
  fs::copy_file(BRINDO_TEMPLATE, app + "/Template.htm");
  SetRegText(HKEY_LOCAL_MACHINE, kRoot, "AppPath", app);
  SetRegText(HKEY_CLASSES_ROOT, "CLSID\\{07830D31-A95E-11cf-A12A-AA000400F8ED}\\InprocServer32", "",
             app + "/libShellmate.so");
  SetRegNumber(HKEY_LOCAL_MACHINE, std::string(kRoot) + "\\Brindo", "EndOtherPrograms", 0);
  SetRegNumber(HKEY_LOCAL_MACHINE, std::string(kRoot) + "\\Dispatcher", "Port",
               20000 + (getpid() % 20000));
  ASSERT_EQ(RunToEnd({"ScopeTree"}), 0);

  ASSERT_EQ(lumora::ChooseFindEntry(app, "Lumora Trovix", {docs}), S_OK);
  EXPECT_TRUE(Eventually([] { return FindWindow(nullptr, "Lumora Trovix Indexer") != 0; }));
  EXPECT_TRUE(Eventually([] { return FindWindow(nullptr, "Lumora Trovix") != 0; }));
  const std::string hub_log = root + "/ZentaHub.log";
  ASSERT_TRUE(Eventually([&] { return Count(ReadText(hub_log), "ready") >= 1; }));

  // With the bar running, the entry shows it. (The stand-in bar is not
  // single-instance, so further starts are not counted here.)
  ASSERT_EQ(lumora::ChooseFindEntry(app, "Lumora Trovix", {docs}), S_OK);
  EXPECT_TRUE(Eventually([&] { return Count(ReadText(hub_log), "msg 16 0 0") >= 1; }));

  // The quit messages end the indexer and every stand-in bar: their
  // windows go, and then their processes.
  const auto running = [] {
    return lumora::FindProcessesByName("TIV_BRINDO").size() +
           lumora::FindProcessesByName("ZentaHub").size();
  };
  EXPECT_TRUE(Eventually([&] {
    const HWND indexer = FindWindow(nullptr, "Lumora Trovix Indexer");
    if (indexer != 0) PostMessage(indexer, 0x8001, 0xC0001, 0xC0001);
    const HWND bar = FindWindow(nullptr, "Lumora Trovix");
    if (bar != 0) PostMessage(bar, 0x800E, 0xC000E, 0xC000E);
    return indexer == 0 && bar == 0 && running() == 0;
  }));
}

}  // namespace
