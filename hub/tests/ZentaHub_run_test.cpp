// The toolbar program as the product runs it: the resident indexer of
// run.sh (TIV_BRINDO --serve) starts it once it serves, as the start-up
// does, unless the bar's "cStartZentaBar" says no; a second indexer starts
// no second bar; the indexer's quit ends the bar with it.
#include <gtest/gtest.h>

#include <signal.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "common/reg_helpers.h"
#include "indexer/tests/indexer_on_root.h"
#include "platform/process.h"
#include "platform/testing/program.h"
#include "platform/testing/test_root.h"
#include "platform/window.h"

namespace {

namespace fs = std::filesystem;
using lumora::testing::Eventually;
using lumora::testing::Program;
using lumora::testing::TestRoot;

constexpr char kTitle[] = "Lumora Trovix";
constexpr char kBarKey[] =
    "SOFTWARE\\KorvaneSystems\\Lumora Search\\Local Desk\\CurrentVersion\\Zentabar";
constexpr char kIndexerKey[] =
    "SOFTWARE\\KorvaneSystems\\Lumora Search\\Local Desk\\CurrentVersion\\Brindo";

// An installation as run.sh leaves it: the settings of a first run, the
// search tree, and the toolbar program with its hook library in the
// install folder. The indexer ends the other programs when it quits.
bool SetUpProduct() {
  if (!lumora::testing::SetUpIndexerRoot({.app_files = {BRINDO_TEMPLATE}})) return false;
  const std::string app = TestRoot() + "/app";
  for (const char* file : {"ZentaHub", "libTivHook.so"}) {
    fs::copy_file(lumora::testing::BinDir() + "/" + file, app + "/" + file);
  }
  SetRegValue(kIndexerKey, "EndOtherPrograms", 1u);
  return true;
}

// Ends whatever this test started and is still running, whatever failed.
void EndLeftovers() {
  for (const char* name : {"TIV_BRINDO", "ZentaHub"}) {
    for (pid_t pid : lumora::FindProcessesByName(name)) lumora::EndProcess(pid);
  }
  Eventually([] {
    return lumora::FindProcessesByName("TIV_BRINDO").empty() &&
           lumora::FindProcessesByName("ZentaHub").empty();
  });
}

TEST(ZentaHubRunTest, TheServingIndexerStartsOneBarUnlessTheSettingSaysNo) {
  struct Case {
    const char* name;
    std::optional<uint32_t> start_bar;  // nullopt: as setup wrote it (first)
    size_t bars;
  };
  const Case cases[] = {
      {"as setup writes it", std::nullopt, 1},
      {"1", 1u, 1},
      {"0", 0u, 0},
      {"2", 2u, 0},
  };
  ASSERT_TRUE(SetUpProduct());
  uint32_t written = 0;
  ASSERT_TRUE(GetRegValue(kBarKey, "cStartZentaBar", &written));
  EXPECT_EQ(written, 1u);
  // The cases run in turn on one installation, the setting changed between.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.start_bar) SetRegValue(kBarKey, "cStartZentaBar", *c.start_bar);

    std::optional<Program> indexer;
    ASSERT_NE(lumora::testing::ServeIndexer(indexer), 0) << indexer->Output();
    // The bar starts before the search address is told.
    EXPECT_EQ(lumora::FindProcessesByName("ZentaHub").size(), c.bars);
    if (c.bars != 0) {
      ASSERT_TRUE(Eventually([] { return FindWindow("#32770", kTitle) != 0; }));
      const pid_t bar = lumora::FindProcessesByName("ZentaHub").front();

      // A second run finds the indexer running: it ends, and the bar
      // stays the one there was.
      Program second({"TIV_BRINDO", "--serve"}, TestRoot() + "/second.txt");
      EXPECT_EQ(second.Wait(60000), 1) << second.Output();
      EXPECT_EQ(lumora::FindProcessesByName("ZentaHub"), std::vector<pid_t>{bar});
    }

    // Ctrl-C at the indexer ends the bar with it.
    indexer->Signal(SIGINT);
    EXPECT_EQ(indexer->Wait(60000), 0) << indexer->Output();
    EXPECT_TRUE(Eventually([] {
      return lumora::FindProcessesByName("ZentaHub").empty() && FindWindow("#32770", kTitle) == 0;
    }));
    EndLeftovers();
  }
}

}  // namespace
