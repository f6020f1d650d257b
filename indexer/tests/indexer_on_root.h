// Test support for tests that run the real indexer on their own test root:
// its first-run settings on a folder of one plain file, an install folder
// of the test's own, the search tree, then the resident indexer serving
// HTTP. Header-only.
#pragma once

#include <signal.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "common/reg_helpers.h"
#include "platform/testing/program.h"
#include "platform/testing/test_root.h"

namespace lumora::testing {

// Node indexes of spaces of the default search tree, as the search forms
// carry them ("svc"): "My Documents and Mail" (documents and every mail
// agent's messages) and "All Documents" (the file agent's).
constexpr int kDocumentsAndMailSpace = 4;
constexpr int kAllDocumentsSpace = 10;

struct IndexerRoot {
  // Copied into the install folder under their own names (the page
  // template among them).
  std::vector<std::string> app_files;
  // Libraries and programs of the build linked into the install folder.
  std::vector<std::string> libraries{"TIV_FILE.so"};
  // The Maildir that setup gives the MAPI agent (--mail=); "" for what
  // setup finds by itself.
  std::string maildir{};
  // The HTTP port the indexer is configured with.
  uint32_t port = 20000 + static_cast<uint32_t>(getpid() % 20000);
  // The bar agent registered as the toolbar program's setup does: pages
  // are read through the agent itself, which has no roots.
  bool bar_agent = false;
};

// Sets up `root` under TestRoot(): <root>/docs with one plain file as the
// indexer's first-run folder, <root>/app as the install folder, the
// settings, then the search tree. False (with the failure added) when a
// program fails.
inline bool SetUpIndexerRoot(const IndexerRoot& root) {
  namespace fs = std::filesystem;
  constexpr char kBarAgentKey[] =
      "SOFTWARE\\KorvaneSystems\\Lumora Search\\Local Desk\\CurrentVersion\\Agents\\Zenta Bar";
  constexpr char kDispatcherKey[] =
      "SOFTWARE\\KorvaneSystems\\Lumora Search\\Local Desk\\CurrentVersion\\Dispatcher";
  constexpr char kIndexerKey[] =
      "SOFTWARE\\KorvaneSystems\\Lumora Search\\Local Desk\\CurrentVersion\\Brindo";
  const std::string docs = TestRoot() + "/docs";
  fs::create_directories(docs);
  std::ofstream(docs + "/other.txt") << "plain words of a file\n";
  std::vector<std::string> setup = {"TIV_BRINDO", "--setup"};
  if (!root.maildir.empty()) setup.push_back("--mail=" + root.maildir);
  setup.push_back(fs::canonical(docs).string());
  if (RunToEnd(setup) != 0) return false;
  const std::string app = TestRoot() + "/app";
  fs::create_directories(app);
  for (const std::string& file : root.app_files) {
    fs::copy_file(file, app + "/" + fs::path(file).filename().string());
  }
  for (const std::string& lib : root.libraries) {
    fs::create_symlink(BinDir() + "/" + lib, app + "/" + lib);
  }
  SetRegValue(kProductRoot, "AppPath", CString(app.c_str()));
  SetRegValue(kIndexerKey, "EndOtherPrograms", 0u);
  SetRegValue(kDispatcherKey, "Port", root.port);
  if (root.bar_agent) {
    SetRegValue(kBarAgentKey, "DLL", CString("TIV_ZBA.so"));
    SetRegValue(kBarAgentKey, "Type", 8u);
    SetRegValue(kBarAgentKey, "Enable", 1u);
    SetRegValue(kBarAgentKey, "SafeMode", 0u);
    SetRegValue(kBarAgentKey, "Name", CString("Zenta Bar"));
  }
  return RunToEnd({"ScopeTree"}) == 0;
}

// Starts the resident indexer into `indexer`; its HTTP port once it
// serves, 0 when it ends first or does not serve in time.
inline uint16_t ServeIndexer(std::optional<Program>& indexer) {
  indexer.emplace(std::vector<std::string>{"TIV_BRINDO", "--serve"}, TestRoot() + "/serve.txt");
  uint16_t port = 0;
  const std::regex line("Search at http://127\\.0\\.0\\.1:([0-9]+)/\\?req=d\n");
  Eventually([&] {
    // Whether it has ended is asked before its output is read, so that what
    // it said before it ended is read.
    const bool ended = indexer->Wait(0) >= 0;
    std::smatch m;
    const std::string out = indexer->Output();
    if (std::regex_search(out, m, line)) port = static_cast<uint16_t>(std::stoi(m[1]));
    return port != 0 || ended;
  });
  return port;
}

// Ends a started indexer as the system does, expecting a clean end.
inline void StopIndexer(std::optional<Program>& indexer) {
  if (!indexer) return;
  indexer->Signal(SIGTERM);
  EXPECT_EQ(indexer->Wait(60000), 0) << indexer->Output();
}

}  // namespace lumora::testing
