// Update kits through the whole start-up pass, with recording stand-ins:
// the kit's programs and TIV_INS are scripts that log their name and
// arguments, the application library is a stand-in that logs its calls.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstring>

#include "platform/files/fs.h"
#include "platform/kit/kit.h"
#include "startup/startup/AStartupDlg.h"
#include "startup/startup/kit_install.h"
#include "startup/startup/startup_texts.h"
#include "startup/startup/tests/startup_fixture.h"

namespace startup_test {
namespace {

std::string Recorder(const std::string& name, int exit_code) {
  return "#!/bin/sh\necho \"" + name + " $*\" >> \"$LUMORA_ROOT/calls.log\"\nexit " +
         std::to_string(exit_code) + "\n";
}

std::map<std::string, std::string> Snapshot(const std::string& dir) {
  std::map<std::string, std::string> files;
  DIR* d = opendir(dir.c_str());
  while (dirent* e = d ? readdir(d) : nullptr) {
    const std::string name = e->d_name;
    if (name != "." && name != "..") files[name] = ReadFile(dir + "/" + name);
  }
  if (d) closedir(d);
  return files;
}

struct KitCase {
  const char* name;
  int installer_exit;
  std::vector<std::string> args;
  // Changes the kit after its manifest is written.
  std::function<void(const std::string& kit)> spoil;
  std::string manifest_extra;  // file lines added to the manifest
  uint64_t free_bytes;
  bool lock_library;
  std::vector<std::string> calls;
  std::vector<std::string> boxes;
  bool program_folder_unchanged;
  // Changes the kit once it has passed its checks.
  std::function<void(const std::string& kit)> after_check = nullptr;
};

void PrintTo(const KitCase& c, std::ostream* os) { *os << c.name; }

class StartupKitInstallTest : public StartupTest, public ::testing::WithParamInterface<KitCase> {
 protected:
  void MakeKit(const KitCase& c) {
    const std::string kit = base_ + "/cd";
    WriteFile(kit + "/TIV_PREINS", Recorder("TIV_PREINS", 0), 0755);
    WriteFile(kit + "/ScopeTree", "tree builder kit copy", 0755);
    WriteFile(kit + "/TIV_POSTINS", "post-install kit copy", 0755);
    WriteFile(kit + "/libtideEngine.so", "new push engine", 0644);
    WriteFile(kit + "/libTivLib.so", ReadFile(app_ + "/libTivLib.so"), 0644);
    std::string manifest = "LUMORA-KIT 1\nversion 2.0\n";
    for (const char* f :
         {"TIV_PREINS", "ScopeTree", "TIV_POSTINS", "libtideEngine.so", "libTivLib.so"}) {
      const std::string bytes = ReadFile(kit + "/" + f);
      manifest += "file " + lumora::Sha256Hex(bytes) + " " + std::to_string(bytes.size()) +
                  (std::string(f).find(".so") == std::string::npos ? " 755 " : " 644 ") + f + "\n";
    }
    manifest += c.manifest_extra + "\nnotes\n";
    WriteFile(kit + "/kdt.txt", manifest);
    if (c.spoil) c.spoil(kit);
  }
};

const std::string kNotInstalled = "could not be installed";
const KitCase kCases[] = {
    {"installed",
     1,
     {},
     nullptr,
     "",
     1ull << 40,
     false,
     {"TIV_PREINS ", "TIV_INS -SWITCH", "ScopeTree ", "TIV_POSTINS ", "start_procs "},
     {},
     false},
    {"installed with -install",
     1,
     {"-install", "two words"},
     nullptr,
     "",
     1ull << 40,
     false,
     {"terminate_procs", "TIV_PREINS ", "TIV_INS -install", "ScopeTree ", "TIV_POSTINS ",
      "start_procs -install \"two words\""},
     {},
     false},
    {"nothing installed",
     0,
     {},
     nullptr,
     "",
     1ull << 40,
     false,
     {"TIV_PREINS ", "TIV_INS -SWITCH", "start_procs "},
     {},
     false},
    {"installer fails",
     2,
     {},
     nullptr,
     "",
     1ull << 40,
     false,
     {"TIV_PREINS ", "TIV_INS -SWITCH"},
     {},
     false},
    {"release installed",
     1,
     {},
     [](const std::string& kit) {
       lumora::MakeDirs(kit + "/../sys");
       WriteFile(kit + "/../sys/tivrel.rpl", "");
     },
     "",
     1ull << 40,
     false,
     {"start_procs "},
     {},
     true},
    {"flipped byte",
     1,
     {},
     [](const std::string& kit) { WriteFile(kit + "/ScopeTree", "tree builder kit copz", 0755); },
     "",
     1ull << 40,
     false,
     {"start_procs "},
     {"File ScopeTree " + kNotInstalled},
     true},
    {"unlisted program",
     1,
     {},
     [](const std::string& kit) {
       std::string m = ReadFile(kit + "/kdt.txt");
       const size_t at = m.find("TIV_POSTINS\n");
       m.erase(m.rfind("file ", at), m.find('\n', at) + 1 - m.rfind("file ", at));
       WriteFile(kit + "/kdt.txt", m);
     },
     "",
     1ull << 40,
     false,
     {"start_procs "},
     {"File TIV_POSTINS " + kNotInstalled},
     true},
    {"path out of the kit",
     1,
     {},
     nullptr,
     "file " + lumora::Sha256Hex("") + " 0 755 ../x\n",
     1ull << 40,
     false,
     {"start_procs "},
     {"File kdt.txt " + kNotInstalled},
     true},
    {"link",
     1,
     {},
     [](const std::string& kit) {
       const std::string real = kit + "/../real_preins";
       rename((kit + "/TIV_PREINS").c_str(), real.c_str());
       symlink(real.c_str(), (kit + "/TIV_PREINS").c_str());
     },
     "",
     1ull << 40,
     false,
     {"start_procs "},
     {"File TIV_PREINS " + kNotInstalled},
     true},
    {"held lock",
     1,
     {},
     nullptr,
     "",
     1ull << 40,
     true,
     {"TIV_PREINS ", "start_procs "},
     {StartupString(1)},
     true},
    {"low disk",
     1,
     {},
     nullptr,
     "",
     4999999,
     false,
     {"TIV_PREINS "},
     {"Not enough disk space to continue"},
     true},
    // The kit changed between its check and its installation: nothing
    // unchecked runs or goes in, and nothing crashes.
    {"manifest removed after its check",
     1,
     {},
     nullptr,
     "",
     1ull << 40,
     false,
     {"TIV_PREINS ", "TIV_INS -SWITCH", "ScopeTree ", "TIV_POSTINS ", "start_procs "},
     {},
     false,
     [](const std::string& kit) { unlink((kit + "/kdt.txt").c_str()); }},
    {"manifest and push engine replaced after their check",
     1,
     {},
     nullptr,
     "",
     1ull << 40,
     false,
     {"TIV_PREINS "},
     {"File libtideEngine.so " + kNotInstalled},
     true,
     [](const std::string& kit) {
       const std::string evil = "evil push engine";
       WriteFile(kit + "/libtideEngine.so", evil, 0644);
       std::string m = ReadFile(kit + "/kdt.txt");
       const size_t at = m.find(" libtideEngine.so\n");
       const size_t line = m.rfind("file ", at);
       m.replace(line, at - line,
                 "file " + lumora::Sha256Hex(evil) + " " + std::to_string(evil.size()) + " 644");
       WriteFile(kit + "/kdt.txt", m);
     }},
    {"pre-install program swapped after its check",
     1,
     {},
     nullptr,
     "",
     1ull << 40,
     false,
     {"start_procs "},
     {"File TIV_PREINS " + kNotInstalled},
     true,
     [](const std::string& kit) {
       WriteFile(kit + "/TIV_PREINS", Recorder("unchecked TIV_PREINS", 0), 0755);
     }},
};

// The order of the kit's steps, what runs and what starts, and the program
// folder left byte-identical by a refused kit.
TEST_P(StartupKitInstallTest, RunsACheckedKitInOrderAndRefusesABadOne) {
  const KitCase& c = GetParam();
  {
    WriteFile(app_ + "/libTivLib.so", ReadFile(lumora::testing::BinDir() + "/standin/libTivLib.so"),
              0755);
    WriteFile(app_ + "/TIV_INS", Recorder("TIV_INS", c.installer_exit), 0755);
    WriteFile(app_ + "/ScopeTree", Recorder("ScopeTree", 0), 0755);
    WriteFile(app_ + "/TIV_POSTINS", Recorder("TIV_POSTINS", 0), 0755);
    WriteFile(app_ + "/libtideEngine.so", "old push engine");
    MakeKit(c);
    int lock_fd = -1;
    if (c.lock_library) {
      lock_fd = open((app_ + "/libTivLib.so").c_str(), O_RDONLY);
      ASSERT_EQ(flock(lock_fd, LOCK_EX), 0);
    }
    const auto before = Snapshot(app_);

    AStartupDlg dialog(c.args);
    dialog.free_space = [&c](const std::string&, uint64_t* bytes) {
      *bytes = c.free_bytes;
      return true;
    };
    dialog.locked_pass_ms = 1;
    const std::string kit = base_ + "/cd";
    if (c.after_check) dialog.kit_checked = [&c, &kit] { c.after_check(kit); };
    dialog.Work();
    if (lock_fd >= 0) close(lock_fd);

    EXPECT_EQ(Lines(ReadFile(root_ + "/calls.log")), c.calls);
    std::vector<std::string> texts = BoxTexts();
    ASSERT_EQ(texts.size(), c.boxes.size());
    for (size_t i = 0; i < texts.size(); ++i) EXPECT_EQ(texts[i].rfind(c.boxes[i], 0), 0u);
    if (c.program_folder_unchanged) {
      EXPECT_EQ(Snapshot(app_), before);
    } else {
      EXPECT_EQ(ReadFile(app_ + "/libtideEngine.so"), "new push engine");
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Kits, StartupKitInstallTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<KitCase>& info) {
                           std::string name = info.param.name;
                           for (char& ch : name) {
                             if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           }
                           return name;
                         });

// The hook library: a kit's copy goes to the system folder as the spare,
// and a program folder that has lost its own gets the spare back before the
// product starts; one it has is kept.
class StartupHookLibraryTest : public StartupTest {};

TEST_F(StartupHookLibraryTest, KitCopyGoesToTheSpareWhichRestoresAMissingOne) {
  struct Case {
    const char* name;
    const char* kit;    // the kit's copy; nullptr: no kit waits
    const char* spare;  // in the system folder before the pass
    const char* own;    // in the program folder before the pass
    const char* spare_after;
    const char* own_after;  // nullptr: still missing
  } cases[] = {
      {"kit's copy", "new hook", nullptr, nullptr, "new hook", "new hook"},
      {"kit's copy over an old spare", "new hook", "old hook", "own hook", "new hook", "own hook"},
      {"missing one restored", nullptr, "spare hook", nullptr, "spare hook", "spare hook"},
      {"own one kept", nullptr, "spare hook", "own hook", "spare hook", "own hook"},
      {"no spare to restore from", nullptr, nullptr, nullptr, nullptr, nullptr},
  };
  const std::string spare = base_ + "/sys/" + kHookLibrary;
  const std::string own = app_ + "/" + kHookLibrary;
  const std::string kit = base_ + "/cd";
  WriteFile(app_ + "/libTivLib.so", ReadFile(lumora::testing::BinDir() + "/standin/libTivLib.so"),
            0755);
  WriteFile(app_ + "/TIV_INS", Recorder("TIV_INS", 0), 0755);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const std::string& path : {spare, own, kit + "/kdt.txt", kit + "/" + kHookLibrary}) {
      unlink(path.c_str());
    }
    if (c.spare != nullptr) {
      lumora::MakeDirs(base_ + "/sys");
      WriteFile(spare, c.spare, 0755);
    }
    if (c.own != nullptr) WriteFile(own, c.own, 0755);
    if (c.kit != nullptr) {
      WriteFile(kit + "/" + kHookLibrary, c.kit, 0755);
      WriteFile(kit + "/kdt.txt", "LUMORA-KIT 1\nversion 2.0\nfile " + lumora::Sha256Hex(c.kit) +
                                      " " + std::to_string(strlen(c.kit)) + " 755 " +
                                      kHookLibrary + "\n\nnotes\n");
    }
    AStartupDlg dialog({});
    dialog.free_space = [](const std::string&, uint64_t* bytes) {
      *bytes = 1ull << 40;
      return true;
    };
    dialog.locked_pass_ms = 1;
    dialog.Work();
    EXPECT_TRUE(BoxTexts().empty());
    const auto content = [](const std::string& path) {
      return lumora::StatPath(path) == lumora::PathKind::kFile ? ReadFile(path) : "<missing>";
    };
    EXPECT_EQ(content(spare), c.spare_after ? c.spare_after : "<missing>");
    EXPECT_EQ(content(own), c.own_after ? c.own_after : "<missing>");
  }
}

}  // namespace
}  // namespace startup_test
