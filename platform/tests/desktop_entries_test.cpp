// The desktop session's entries under a private set of XDG folders: the
// Exec quoting, and a file type written, answered by the session's tools
// where they are installed, and removed again.
#include "platform/shell/desktop_entries.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "platform/files/fs.h"
#include "platform/files/paths.h"
#include "platform/files/tempfile.h"
#include "platform/kernel/process.h"
#include "platform/kit/made_folders.h"
#include "platform/testing/test_root.h"

namespace lumora {
namespace {

TEST(DesktopEntriesTest, ExecValueSplitsBackIntoTheArguments) {
  const struct {
    std::vector<std::string> argv;
    std::string field_code;
    std::string exec;
  } cases[] = {
      {{"/opt/a/TIV_STARTUP", "-reboot"}, "", "/opt/a/TIV_STARTUP -reboot"},
      {{"/opt/my app/TIV_RUN", "50%"}, "%f", "\"/opt/my app/TIV_RUN\" 50%% %f"},
      {{"/a", "", "x$y", "b\\c"}, "", "/a \"\" \"x\\\\$y\" \"b\\\\\\\\c\""},
      {{"/a", "line\nbreak"}, "", ""},
      {{}, "%f", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.exec);
    EXPECT_EQ(DesktopExecValue(c.argv, c.field_code), c.exec);
  }
}

// Sets the XDG folders to a private set under the test's root and puts them
// back after.
class DesktopEntriesFolders : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : kNames) {
      const char* value = getenv(name);
      saved_.push_back(value ? std::optional<std::string>(value) : std::nullopt);
    }
    root_ = lumora::testing::TestRoot();
    setenv("XDG_CONFIG_HOME", (root_ + "/config").c_str(), 1);
    setenv("XDG_DATA_HOME", (root_ + "/data").c_str(), 1);
    // Only our own data folder: the system's types and programs are not
    // asked about.
    setenv("XDG_DATA_DIRS", (root_ + "/none").c_str(), 1);
    setenv("XDG_CONFIG_DIRS", (root_ + "/none").c_str(), 1);
  }
  void TearDown() override {
    for (size_t i = 0; i < std::size(kNames); ++i) {
      if (saved_[i]) {
        setenv(kNames[i], saved_[i]->c_str(), 1);
      } else {
        unsetenv(kNames[i]);
      }
    }
  }

  static constexpr const char* kNames[] = {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_DATA_DIRS",
                                           "XDG_CONFIG_DIRS"};
  std::vector<std::optional<std::string>> saved_;
  std::string root_;
};

std::string ReadAll(const std::string& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct ToolRun {
  bool installed = false;
  int exit_code = -1;
  std::string output;  // its standard output, without the last line breaks
};

// Runs a tool of the desktop session to its end, where it is installed.
ToolRun RunTool(const std::vector<std::string>& argv, const std::string& out) {
  ToolRun run;
  std::vector<std::string> shell{
      "/bin/sh", "-c",
      "out=$1; shift; command -v \"$1\" >/dev/null || exit 127; exec \"$@\" > \"$out\"", "sh", out};
  shell.insert(shell.end(), argv.begin(), argv.end());
  std::optional<Process> p = Process::Start(shell);
  if (!p || p->Wait(INFINITE) != WAIT_OBJECT_0) return run;
  run.exit_code = p->ExitCode().value_or(-1);
  run.installed = run.exit_code != 127;
  std::ifstream in(out);
  run.output.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  while (!run.output.empty() && run.output.back() == '\n') run.output.pop_back();
  return run;
}

TEST_F(DesktopEntriesFolders, FileTypeIsWrittenKnownAndRemoved) {
  const DesktopFileType type{"lumora-test", "application/x-lumora-test", "A test request",
                             "*.lumtest", "Lumora Test"};
  ASSERT_TRUE(RegisterDesktopFileType(type, {"/opt/my app/TIV_RUN"}));
  const std::string package = root_ + "/data/mime/packages/lumora-test.xml";
  const std::string entry = root_ + "/data/applications/lumora-test.desktop";
  EXPECT_EQ(StatPath(package), PathKind::kFile);
  EXPECT_EQ(StatPath(entry), PathKind::kFile);

  const std::string out = root_ + "/out.txt";
  const ToolRun valid = RunTool({"desktop-file-validate", entry}, out);
  if (valid.installed) {
    EXPECT_EQ(valid.exit_code, 0) << ReadAll(out);
  }
  const std::string request = root_ + "/ask.lumtest";
  std::ofstream(request) << "query";
  const ToolRun filetype = RunTool({"xdg-mime", "query", "filetype", request}, out);
  if (filetype.installed) {
    EXPECT_EQ(filetype.output, type.mime_type);
  }
  const ToolRun app = RunTool({"xdg-mime", "query", "default", type.mime_type}, out);
  if (app.installed) {
    EXPECT_EQ(app.output, "lumora-test.desktop");
  }

  EXPECT_TRUE(RemoveDesktopFileType(type.id));
  EXPECT_EQ(StatPath(package), PathKind::kMissing);
  EXPECT_EQ(StatPath(entry), PathKind::kMissing);
  // The folders made for the type, and the databases generated in them, go.
  RemoveMadeFolders();
  EXPECT_EQ(StatPath(root_ + "/data"), PathKind::kMissing);
}

TEST_F(DesktopEntriesFolders, AutostartEntryIsWrittenAndRemoved) {
  ASSERT_TRUE(WriteAutostartEntry("lumora-test.desktop", "Lumora Test", {"/opt/a/TIV_STARTUP"}));
  const std::string entry = root_ + "/config/autostart/lumora-test.desktop";
  const std::string text = ReadAll(entry);
  EXPECT_NE(text.find("\nExec=/opt/a/TIV_STARTUP\n"), std::string::npos);
  const ToolRun valid = RunTool({"desktop-file-validate", entry}, root_ + "/out.txt");
  if (valid.installed) {
    EXPECT_EQ(valid.exit_code, 0) << ReadAll(root_ + "/out.txt");
  }
  EXPECT_FALSE(WriteAutostartEntry("../x.desktop", "Lumora Test", {"/a"}));
  EXPECT_FALSE(WriteAutostartEntry("x.desktop", "two\nlines", {"/a"}));
  EXPECT_TRUE(RemoveAutostartEntry("lumora-test.desktop"));
  EXPECT_EQ(StatPath(entry), PathKind::kMissing);
  RemoveMadeFolders();
  EXPECT_EQ(StatPath(root_ + "/config"), PathKind::kMissing);
}

}  // namespace
}  // namespace lumora
