#include "common/CCustomExtension.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "agents/file/tests/fixture.h"
#include "common/CCustomExtDlg.h"
#include "platform/controls/dialog.h"
#include "platform/kernel/process.h"
#include "platform/settings/registry.h"

namespace file_agent {
namespace {

namespace fs = std::filesystem;

std::string CustomFolder() { return lumora::testing::TestRoot() + "/data/lmbin/Custom"; }
std::string OwnersKey(const char* ext) { return kFileAgentKey + "\\CustomExtensions\\" + ext; }

// Copies a built test plug-in into the converter folder as `name`.
void Install(const std::string& name, const char* built = "TESTCONV.so") {
  fs::create_directories(CustomFolder());
  chmod(CustomFolder().c_str(), 0700);
  const std::string to = CustomFolder() + "/" + name;
  fs::copy_file(lumora::testing::BinDir() + "/" + built, to, fs::copy_options::overwrite_existing);
  chmod(to.c_str(), 0755);
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class CCustomExtensionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::SetUpAgentSettings(lumora::testing::TestRoot(), {});
    CCustomExtension::SetOwnerChooser(
        [this](const std::string& message, const std::vector<std::string>& names) {
          asked.push_back(message.substr(0, 10));
          offered = names;
          return choice;
        });
  }
  void TearDown() override { CCustomExtension::SetOwnerChooser(nullptr); }
  uint32_t Owner(const char* ext, const char* library) {
    return ReadDword(OwnersKey(ext), library, 99);
  }

  std::vector<std::string> asked;  // first words of each message
  std::vector<std::string> offered;
  std::string choice;
};

TEST_F(CCustomExtensionTest, SplitsExtensionsEnablesNewOnesAndConverts) {
  SetRegValue(kIndexedExtensionsKey.c_str(), "TCX", 0u);
  Install("a.so");
  CCustomExtension host;
  host.Initialise(kFileAgentKey);
  EXPECT_TRUE(host.HasConverter("tcv"));
  EXPECT_TRUE(host.HasConverter("Tcx"));
  EXPECT_FALSE(host.HasConverter("txt"));
  EXPECT_EQ(ReadDword(kIndexedExtensionsKey, "TCV", 99), 1u);
  EXPECT_EQ(ReadDword(kIndexedExtensionsKey, "TCX", 99), 0u);  // kept as it was
  EXPECT_FALSE(RegKeyExists((kFileAgentKey + "\\CustomExtensions").c_str()));
  EXPECT_TRUE(asked.empty());

  testing::WriteFile(lumora::testing::TestRoot() + "/d.tcv", "words");
  testing::WriteFile(lumora::testing::TestRoot() + "/f.tcv", "fail");
  const auto first = host.CreateTextVersion("tcv", lumora::testing::TestRoot() + "/d.tcv");
  const auto second = host.CreateTextVersion("tcv", lumora::testing::TestRoot() + "/d.tcv");
  ASSERT_TRUE(first && second);
  EXPECT_NE(*first, *second);  // each conversion has a file of its own
  EXPECT_EQ(ReadFile(*first), "converted:words");
  EXPECT_EQ(fs::path(*first).parent_path(), lumora::testing::TestRoot() + "/data/other");
  EXPECT_EQ(fs::status(*first).permissions(), fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_FALSE(host.CreateTextVersion("tcv", lumora::testing::TestRoot() + "/f.tcv"));
  EXPECT_EQ(std::distance(fs::directory_iterator(fs::path(*first).parent_path()),
                          fs::directory_iterator()),
            2);  // the declined conversion left nothing
}

TEST_F(CCustomExtensionTest, ConflictsAreSettledAndAskedAgainOnlyWhenLibrariesChange) {
  Install("a.so");
  Install("b.so");
  choice = "B.SO";
  {
    CCustomExtension host;
    host.Initialise(kFileAgentKey);
    EXPECT_EQ(asked, (std::vector<std::string>{"More than ", "More than "}));  // TCV and TCX
    EXPECT_EQ(offered, (std::vector<std::string>{"A.SO", "B.SO"}));
    ASSERT_EQ(host.extensions().at("TCV").size(), 1u);
    EXPECT_EQ(host.extensions().at("TCV")[0]->name, "B.SO");
    EXPECT_EQ(Owner("TCV", "A.SO"), 0u);
    EXPECT_EQ(Owner("TCV", "B.SO"), 1u);
  }
  asked.clear();
  {
    CCustomExtension host;  // the same libraries: the recorded owner holds
    host.Initialise(kFileAgentKey);
    EXPECT_TRUE(asked.empty());
    EXPECT_EQ(host.extensions().at("TCV")[0]->name, "B.SO");
  }
  Install("c.so");
  choice = "C.SO";
  {
    CCustomExtension host;
    host.Initialise(kFileAgentKey);
    EXPECT_EQ(asked, (std::vector<std::string>{"A new DLL ", "A new DLL "}));
    EXPECT_EQ(Owner("TCV", "C.SO"), 1u);
    EXPECT_EQ(Owner("TCV", "B.SO"), 0u);
  }
  asked.clear();
  fs::remove(CustomFolder() + "/c.so");  // the owner goes
  choice = "";                           // and the user chooses nothing
  {
    CCustomExtension host;
    host.Initialise(kFileAgentKey);
    EXPECT_EQ(asked, (std::vector<std::string>{"More than ", "More than "}));
    EXPECT_EQ(Owner("TCV", "C.SO"), 99u);  // deleted
    EXPECT_TRUE(host.HasConverter("tcv"));
    EXPECT_TRUE(host.extensions().at("TCV").empty());  // served as it is
    EXPECT_FALSE(host.CreateTextVersion("tcv", lumora::testing::TestRoot() + "/x.tcv"));
  }
}

// Without a chooser the dialog asks: a person (the modal driver) sees both
// libraries and picks one; nobody watching, the first by name. The choice
// is stored either way.
TEST_F(CCustomExtensionTest, ConflictDialogAsksThePersonOrTakesTheFirstByName) {
  CCustomExtension::SetOwnerChooser(nullptr);
  Install("a.so");
  Install("b.so");
  struct Case {
    bool person;
    const char* owner;
    const char* other;
  };
  const Case cases[] = {{false, "A.SO", "B.SO"}, {true, "B.SO", "A.SO"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.person);
    RegDeleteTree(HKEY_LOCAL_MACHINE, (kFileAgentKey + "\\CustomExtensions").c_str());
    std::vector<std::vector<std::string>> shown;
    std::optional<lumora::ScopedModalDriver> person;
    if (c.person) {
      person.emplace([&](lumora::DialogModel& d) {
        ASSERT_EQ(d.template_id(), CCustomExtDlg::kDialog);
        EXPECT_EQ(d.title(), "Select DLL for File Extension");
        EXPECT_EQ(d.GetDlgItemText(CCustomExtDlg::kMessage).substr(0, 10), "More than ");
        EXPECT_EQ(d.Selection(CCustomExtDlg::kLibraries), 0);
        shown.push_back(d.Items(CCustomExtDlg::kLibraries));
        d.Click(IDCANCEL);  // closing is ignored
        EXPECT_FALSE(d.ended());
        d.SelectLine(CCustomExtDlg::kLibraries, 1);
        d.Click(IDOK);
      });
    }
    CCustomExtension host;
    host.Initialise(kFileAgentKey);
    if (c.person) {
      EXPECT_EQ(shown, std::vector<std::vector<std::string>>(2, {"A.SO", "B.SO"}));  // TCV, TCX
    }
    ASSERT_EQ(host.extensions().at("TCV").size(), 1u);
    EXPECT_EQ(host.extensions().at("TCV")[0]->name, c.owner);
    EXPECT_EQ(Owner("TCV", c.owner), 1u);
    EXPECT_EQ(Owner("TCV", c.other), 0u);
  }
}

TEST_F(CCustomExtensionTest, LibraryWithoutExportsStopsTheScan) {
  Install("a.so");
  Install("m.so", "NOEXPORTS.so");
  Install("z.so");
  CCustomExtension host;
  host.Initialise(kFileAgentKey);
  EXPECT_EQ(host.converter_count(), 1u);
  EXPECT_EQ(host.extensions().at("TCV").size(), 1u);
  EXPECT_TRUE(asked.empty());
}

// A plug-in loads only when neither its folder nor its file can be
// written by anyone but its owner: the test converter and the product's
// PDF plug-in as built.
TEST_F(CCustomExtensionTest, PluginsWritableByOthersAreRefused) {
  struct Case {
    const char* name;
    const char* built;
    const char* extension;
    mode_t folder, file;
    bool loaded;
  };
  // Refused cases come first: an extension once claimed stays on.
  const Case cases[] = {{"folder open to all", "TESTCONV.so", "TCV", 0777, 0755, false},
                        {"folder open to group", "TESTCONV.so", "TCV", 0770, 0755, false},
                        {"file open to others", "TESTCONV.so", "TCV", 0700, 0757, false},
                        {"private", "TESTCONV.so", "TCV", 0700, 0755, true},
                        {"PDF file open to others", "TIV_PDF.so", "PDF", 0700, 0777, false},
                        {"PDF folder open to group", "TIV_PDF.so", "PDF", 0730, 0755, false},
                        {"PDF private", "TIV_PDF.so", "PDF", 0700, 0755, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(CustomFolder());
    Install(c.built, c.built);
    chmod(CustomFolder().c_str(), c.folder);
    chmod((CustomFolder() + "/" + c.built).c_str(), c.file);
    CCustomExtension host;
    host.Initialise(kFileAgentKey);
    EXPECT_EQ(host.converter_count(), c.loaded ? 1u : 0u);
    EXPECT_EQ(host.HasConverter(c.extension), c.loaded);
    EXPECT_EQ(ReadDword(kIndexedExtensionsKey, c.extension, 99), c.loaded ? 1u : 99u);
  }
}

// Whether a library whose file name starts with `prefix` is mapped into
// this process.
bool Mapped(const std::string& prefix) {
  std::ifstream maps("/proc/self/maps");
  for (std::string line; std::getline(maps, line);) {
    const size_t slash = line.rfind('/');
    if (slash != std::string::npos && line.compare(slash + 1, prefix.size(), prefix) == 0) {
      return true;
    }
  }
  return false;
}

// Set in the environment of the new process in which the PDF plug-in test
// runs again.
constexpr char kFreshProcess[] = "LUMORA_TEST_FRESH_PROCESS";

// The product's PDF plug-in, as built, converts through the host; the PDF
// library loads with the first conversion, not with the plug-in, so that
// a host that converts no PDF never loads it. An earlier conversion in
// this process keeps the library for good, so the load is watched in a
// new process of this test program that runs this test alone.
TEST_F(CCustomExtensionTest, BuiltPdfPluginConvertsThroughTheHost) {
  const bool fresh = std::getenv(kFreshProcess) != nullptr;
  if (!fresh) {
    const ::testing::TestInfo* me = ::testing::UnitTest::GetInstance()->current_test_info();
    setenv(kFreshProcess, "1", 1);
    auto child =
        lumora::Process::Start({"/proc/self/exe", std::string("--gtest_filter=") +
                                                      me->test_suite_name() + "." + me->name()});
    unsetenv(kFreshProcess);
    ASSERT_TRUE(child.has_value());
    ASSERT_EQ(child->Wait(INFINITE), WAIT_OBJECT_0);
    EXPECT_EQ(child->ExitCode(), 0) << "the test failed in a new process";
  } else {
    ASSERT_FALSE(Mapped("libpoppler"));
  }
  Install("TIV_PDF.so", "TIV_PDF.so");
  CCustomExtension host;
  host.Initialise(kFileAgentKey);
  ASSERT_TRUE(host.HasConverter("pdf"));
  if (fresh) {
    EXPECT_FALSE(Mapped("libpoppler"));
  }
  const auto text = host.CreateTextVersion("pdf", PDF_FIXTURE);
  EXPECT_TRUE(Mapped("libpoppler"));
  ASSERT_TRUE(text.has_value());
  EXPECT_EQ(ReadFile(*text).rfind("\n *Pages 1--2 from  Harbour inspection notes*\n", 0), 0u)
      << ReadFile(*text);
  fs::remove(*text);
}

}  // namespace
}  // namespace file_agent
