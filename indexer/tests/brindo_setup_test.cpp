// First-run settings of mail: which store each kind of home gives the
// mail-file agent, and which mail agents are switched on.
#include "indexer/brindo_setup.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "common/reg_helpers.h"
#include "platform/files/dir_walk.h"
#include "platform/settings/registry.h"
#include "platform/shell/desktop_entries.h"
#include "platform/shell/shell_host.h"
#include "platform/testing/test_root.h"

namespace brindo {
namespace {

namespace fs = std::filesystem;

void WriteFile(const std::string& path, const std::string& bytes) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

std::string Agent(const char* subkey) { return std::string(kAgentsKey) + "\\" + subkey; }

std::string Text(const std::string& key, const char* value) {
  CString text;
  if (!GetRegValue(key.c_str(), value, text)) return "<none>";
  return text.str();
}

uint32_t Number(const std::string& key, const char* value) {
  uint32_t n = 99;
  GetRegValue(key.c_str(), value, &n);
  return n;
}

// PATH for one test: a folder that holds a `thunderbird` program.
class ScopedPath {
 public:
  explicit ScopedPath(const std::string& value) : old_(std::getenv("PATH")) {
    setenv("PATH", value.c_str(), 1);
  }
  ~ScopedPath() {
    if (old_.has_value()) setenv("PATH", old_->c_str(), 1);
  }

 private:
  std::optional<std::string> old_;
};

TEST(BrindoSetupTest, MailStoresOfEachKindOfHome) {
  const std::string root = lumora::RealPath(lumora::testing::TestRoot());
  const std::string bin = root + "/bin";
  WriteFile(bin + "/thunderbird", "#!/bin/sh\n");
  fs::permissions(bin + "/thunderbird", fs::perms::owner_all);
  ScopedPath path("/nonexistent:" + bin);
  const std::string docs = root + "/docs";
  fs::create_directories(docs);

  const std::string two_profiles =
      "[Profile1]\nName=other\nIsRelative=1\nPath=xyz.other\n\n"
      "[Profile0]\nName=default-release\nIsRelative=1\nPath=abc.default-release\nDefault=1\n\n"
      "[General]\nStartWithLastProfile=1\nVersion=2\n";
  const struct {
    const char* name;
    std::string profiles_ini;            // "" : none
    std::vector<std::string> mail_dirs;  // made below the home
    MailChoice::Kind kind;
    std::string mail;  // expected "MailPath" below the root; "" none
    std::string ctrl_ext;
  } kCases[] = {
      {"two profiles, the install's default",
       two_profiles + "[Install4F96D1932A9F858E]\nDefault=xyz.other\nLocked=1\n",
       {".thunderbird/xyz.other/Mail", ".thunderbird/abc.default-release/Mail"},
       MailChoice::kFind,
       "/home/.thunderbird/xyz.other/Mail",
       ""},
      {"two profiles, Default=1",
       two_profiles,
       {".thunderbird/xyz.other/Mail", ".thunderbird/abc.default-release/Mail"},
       MailChoice::kFind,
       "/home/.thunderbird/abc.default-release/Mail",
       ""},
      {"an absolute Path",
       "[Profile0]\nName=p\nIsRelative=0\nPath=ROOT/elsewhere/p\n",
       {"../elsewhere/p/Mail"},
       MailChoice::kFind,
       "/elsewhere/p/Mail",
       ""},
      {"no profile", "", {}, MailChoice::kFind, "", ""},
      {"a profile without local mail",
       "[Profile0]\nPath=q\nIsRelative=1\n",
       {".thunderbird/q"},
       MailChoice::kFind,
       "",
       ""},
      {"--mail=FOLDER", "", {"../mbox"}, MailChoice::kFolder, "/mbox", ""},
      {"--mail=a Maildir leaves the profile's mail found",
       two_profiles,
       {".thunderbird/abc.default-release/Mail", "../mbox/cur", "../mbox/new", "../mbox/tmp"},
       MailChoice::kFolder,
       "/home/.thunderbird/abc.default-release/Mail",
       ""},
      {"--no-mail",
       two_profiles,
       {".thunderbird/abc.default-release/Mail"},
       MailChoice::kNone,
       "",
       ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(root + "/home");
    fs::remove_all(root + "/elsewhere");
    fs::remove_all(root + "/mbox");
    RegDeleteTree(HKEY_LOCAL_MACHINE, kAgentsKey);
    const std::string home = root + "/home";
    fs::create_directories(home);
    std::string ini = c.profiles_ini;
    for (size_t at = ini.find("ROOT"); at != std::string::npos; at = ini.find("ROOT")) {
      ini.replace(at, 4, root);
    }
    if (!ini.empty()) WriteFile(home + "/.thunderbird/profiles.ini", ini);
    for (const std::string& d : c.mail_dirs) fs::create_directories(home + "/" + d);

    MailChoice mail;
    mail.kind = c.kind;
    mail.home = home;
    mail.folder = root + "/mbox";
    std::string error;
    ASSERT_EQ(brindo::Setup({docs}, root + "/app", mail, &error), 0) << error;

    const struct {
      const char* subkey;
      uint32_t type;
    } kAgents[] = {{"MHEudora", 3}, {"MHNetscape", 4}, {"MHInternet", 5}, {"MHPegasus", 6}};
    for (const auto& a : kAgents) {
      SCOPED_TRACE(a.subkey);
      const std::string key = Agent(a.subkey);
      EXPECT_EQ(Text(key, "DLL"), "TIV_MHMAIL.so");
      EXPECT_EQ(Number(key, "Type"), a.type);
      EXPECT_TRUE(RegKeyExists((key + "\\Roots\\0").c_str()));
      const bool store = std::string(a.subkey) == "MHNetscape" && !c.mail.empty();
      EXPECT_EQ(Number(key, "Enable"), store ? 1u : 0u);
    }
    const std::string netscape = Agent("MHNetscape");
    if (c.mail.empty()) {
      EXPECT_EQ(Text(netscape, "MailPath"), "<none>");
    } else {
      EXPECT_EQ(Text(netscape, "MailPath"), root + c.mail);
      EXPECT_EQ(Text(netscape, "CtrlFileExt"), c.ctrl_ext);
      EXPECT_EQ(Text(netscape, "ExePath"), bin);
    }
    EXPECT_EQ(Number(Agent("File"), "Enable"), 1u);
  }
}

std::string UserText(const std::string& key, const char* value) {
  HKEY handle = nullptr;
  if (RegOpenKeyEx(HKEY_CURRENT_USER, key.c_str(), 0, KEY_READ, &handle) != ERROR_SUCCESS) {
    return "<none>";
  }
  char text[1024];
  DWORD type = 0, size = sizeof text;
  const LONG rc =
      RegQueryValueEx(handle, value, nullptr, &type, reinterpret_cast<BYTE*>(text), &size);
  RegCloseKey(handle);
  return rc == ERROR_SUCCESS && type == REG_SZ ? std::string(text) : "<none>";
}

TEST(BrindoSetupTest, MaildirStoreOfEachKindOfHome) {
  const std::string root = lumora::RealPath(lumora::testing::TestRoot());
  const std::string docs = root + "/docs";
  fs::create_directories(docs);
  const std::string store = "Software\\Mail Profiles\\Default\\Stores\\Mail";
  const struct {
    const char* name;
    std::vector<std::string> maildirs;  // made below the root
    std::string env;                    // $MAILDIR below the root; "" unset
    MailChoice::Kind kind;
    std::string folder;    // --mail=FOLDER below the root
    std::string expected;  // the store's Path below the root; "" none
    bool mailboxes;        // the mail-file agent reads the folder
  } kCases[] = {
      {"MAILDIR", {"/home/Maildir", "/env"}, "/env", MailChoice::kFind, "", "/env", false},
      {"~/Maildir only", {"/home/Maildir"}, "", MailChoice::kFind, "", "/home/Maildir", false},
      {"MAILDIR not a Maildir", {"/home/Maildir"}, "/nowhere", MailChoice::kFind, "", "", false},
      {"neither", {}, "", MailChoice::kFind, "", "", false},
      {"--mail=FOLDER",
       {"/home/Maildir", "/chosen"},
       "",
       MailChoice::kFolder,
       "/chosen",
       "/chosen",
       false},
      {"--mail=a mailbox folder leaves ~/Maildir found",
       {"/home/Maildir"},
       "",
       MailChoice::kFolder,
       "/home",
       "/home/Maildir",
       true},
      {"--mail=a mailbox folder leaves MAILDIR found",
       {"/env"},
       "/env",
       MailChoice::kFolder,
       "/home",
       "/env",
       true},
      {"--no-mail", {"/home/Maildir"}, "", MailChoice::kNone, "", "", false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    for (const char* d : {"/home", "/env", "/chosen"}) fs::remove_all(root + d);
    fs::create_directories(root + "/home");
    RegDeleteTree(HKEY_LOCAL_MACHINE, kAgentsKey);
    RegDeleteTree(HKEY_CURRENT_USER, "Software\\Mail Profiles");
    for (const std::string& d : c.maildirs) {
      for (const char* sub : {"cur", "new", "tmp"}) fs::create_directories(root + d + "/" + sub);
    }
    MailChoice mail;
    mail.kind = c.kind;
    mail.home = root + "/home";
    mail.maildir = c.env.empty() ? "" : root + c.env;
    mail.folder = root + c.folder;
    std::string error;
    ASSERT_EQ(brindo::Setup({docs}, root + "/app", mail, &error), 0) << error;
    const std::string key = Agent("MAPI");
    EXPECT_EQ(Text(key, "DLL"), "TIV_MAPI.so");
    EXPECT_EQ(Number(key, "Type"), 1u);
    EXPECT_TRUE(RegKeyExists((key + "\\Roots\\MSExchange").c_str()));
    EXPECT_EQ(Number(key, "Public"), 0u);
    EXPECT_EQ(Number(key, "IPPS"), 0u);
    EXPECT_EQ(Number(key, "Enable"), c.expected.empty() ? 0u : 1u);
    EXPECT_EQ(UserText(store, "Path"), c.expected.empty() ? "<none>" : root + c.expected);
    if (!c.expected.empty()) {
      EXPECT_EQ(Number(key + "\\Profiles\\Default", "State"), 1u);
      EXPECT_EQ(UserText(store, "DisplayName"), "Mail");
    }
    // A Maildir named by --mail is the message store's, not a mailbox folder.
    EXPECT_EQ(Number(Agent("MHNetscape"), "Enable"), c.mailboxes ? 1u : 0u);
  }
}

std::string RootsKey() { return Agent("File") + "\\Roots"; }

// The file agent's roots: each root key's name and "Path".
std::map<std::string, std::string> Roots() {
  std::map<std::string, std::string> roots;
  for (const CString& key : EnumRoots(0)) {
    const std::string name = key.str().substr(key.str().rfind('\\') + 1);
    roots[name] = Text(key.str(), "Path");
  }
  return roots;
}

// Setup run again keeps a root named again with everything the settings
// page stored under it, drops the roots of folders no longer named and adds
// the new ones under names of their own; the file types chosen stay.
TEST(BrindoSetupTest, RootsNamedAgainKeepWhatIsStoredUnderThem) {
  const std::string root = lumora::RealPath(lumora::testing::TestRoot());
  for (const char* d : {"/a/skip", "/b", "/c"}) fs::create_directories(root + d);
  fs::create_directory_symlink(root + "/a", root + "/link-to-a");
  MailChoice none;
  none.kind = MailChoice::kNone;
  std::string error;
  ASSERT_EQ(brindo::Setup({root + "/a", root + "/b"}, root + "/app", none, &error), 0) << error;
  ASSERT_EQ(Roots(), (std::map<std::string, std::string>{{"r1", root + "/a"}, {"r2", root + "/b"}}));
  // As the file page stores an excluded folder.
  const std::string r1 = RootsKey() + "\\r1";
  SetRegValue(r1.c_str(), "Partial", 1u);
  SetRegValue((r1 + "\\Exclude").c_str(), "0", CString(root + "/a/skip"));
  SetRegValue(r1.c_str(), "Other", 7u);
  // As the File Types dialog stores its choices.
  const std::string types = Agent("File") + "\\IndexedExtensions";
  SetRegValue(Agent("File").c_str(), "IndexAll", 0u);
  SetRegValue(types.c_str(), "HTM", 0u);
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, types.c_str(), 0, KEY_ALL_ACCESS, &key),
            ERROR_SUCCESS);
  RegDeleteValue(key, "RTF");
  RegCloseKey(key);

  const struct {
    const char* name;
    std::vector<std::string> folders;  // below the root
    std::map<std::string, std::string> roots;
  } kRuns[] = {
      {"the same folders", {"/a", "/b"}, {{"r1", "/a"}, {"r2", "/b"}}},
      {"one dropped, one new", {"/c", "/a/"}, {{"r1", "/a"}, {"r2", "/c"}}},
      {"the same folder through a link", {"/link-to-a"}, {{"r1", "/a"}}},
  };
  for (const auto& run : kRuns) {
    SCOPED_TRACE(run.name);
    std::vector<std::string> folders;
    for (const std::string& f : run.folders) folders.push_back(root + f);
    ASSERT_EQ(brindo::Setup(folders, root + "/app", none, &error), 0) << error;
    std::map<std::string, std::string> expected;
    for (const auto& [name, folder] : run.roots) expected[name] = root + folder;
    EXPECT_EQ(Roots(), expected);
    EXPECT_EQ(Number(r1, "Partial"), 1u);
    EXPECT_EQ(Number(r1, "Other"), 7u);
    EXPECT_EQ(EnumValuesOfaKey(CString(r1 + "\\Exclude")),
              std::vector<CString>{CString(root + "/a/skip")});
    EXPECT_EQ(Number(Agent("File"), "IndexAll"), 0u);
    EXPECT_EQ(Number(types, "HTM"), 0u);
    EXPECT_EQ(Number(types, "RTF"), 99u);
    EXPECT_EQ(Number(types, "TXT"), 1u);
  }
}

// The folders a mail agent reads become exclusions of the file agent's
// roots that hold them, once, beside what the page stored; roots that do
// not hold them get none.
TEST(BrindoSetupTest, MailStoresAreExcludedFromTheRootsThatHoldThem) {
  const std::string root = lumora::RealPath(lumora::testing::TestRoot());
  const std::string home = root + "/home";
  WriteFile(home + "/.thunderbird/profiles.ini",
            "[Profile0]\nName=default\nIsRelative=1\nPath=p.default\nDefault=1\n");
  const std::string mail = home + "/.thunderbird/p.default/Mail";
  fs::create_directories(mail + "/Local Folders");
  const std::string maildir = home + "/Maildir";
  for (const char* sub : {"cur", "new", "tmp"}) fs::create_directories(maildir + "/" + sub);
  fs::create_directories(root + "/other");
  MailChoice find;
  find.home = home;
  std::string error;
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    ASSERT_EQ(brindo::Setup({home, root + "/other"}, root + "/app", find, &error), 0) << error;
    ASSERT_EQ(Roots(),
              (std::map<std::string, std::string>{{"r1", home}, {"r2", root + "/other"}}));
    EXPECT_EQ(EnumValuesOfaKey(CString(RootsKey() + "\\r1\\Exclude")),
              (std::vector<CString>{CString(mail), CString(maildir)}));
    EXPECT_EQ(Number(RootsKey() + "\\r1", "Partial"), 1u);
    EXPECT_TRUE(EnumValuesOfaKey(CString(RootsKey() + "\\r2\\Exclude")).empty());
    EXPECT_EQ(Number(RootsKey() + "\\r2", "Partial"), 99u);
  }
  // A store inside a folder the person excluded already adds nothing.
  RegDeleteTree(HKEY_LOCAL_MACHINE, (RootsKey() + "\\r1\\Exclude").c_str());
  SetRegValue((RootsKey() + "\\r1\\Exclude").c_str(), "0", CString(home + "/.thunderbird"));
  ASSERT_EQ(brindo::Setup({home}, root + "/app", find, &error), 0) << error;
  EXPECT_EQ(EnumValuesOfaKey(CString(RootsKey() + "\\r1\\Exclude")),
            (std::vector<CString>{CString(home + "/.thunderbird"), CString(maildir)}));
}

TEST(BrindoSetupTest, MailFolderThatIsNoFolderFails) {
  MailChoice mail;
  mail.kind = MailChoice::kFolder;
  mail.folder = lumora::testing::TestRoot() + "/missing";
  std::string error;
  EXPECT_EQ(brindo::Setup({lumora::testing::TestRoot()}, lumora::testing::TestRoot(), mail, &error),
            1);
  EXPECT_NE(error.find("not a folder"), std::string::npos) << error;
}

TEST(BrindoSetupTest, BarStartSettingIsWrittenOneWhenMissingAndKeptOtherwise) {
  const std::string bar = std::string(kProductRoot) + "\\Zentabar";
  MailChoice none;
  none.kind = MailChoice::kNone;
  std::string error;
  const std::string root = lumora::testing::TestRoot();
  ASSERT_EQ(brindo::Setup({root}, root, none, &error), 0) << error;
  EXPECT_EQ(Number(bar, "cStartZentaBar"), 1u);
  EXPECT_EQ(Number(bar, "FindSimWords"), 5u);
  EXPECT_EQ(Number(bar, "FindSimPhrases"), 1u);
  SetRegValue(bar.c_str(), "cStartZentaBar", 0u);
  SetRegValue(bar.c_str(), "FindSimWords", 8u);
  ASSERT_EQ(brindo::Setup({root}, root, none, &error), 0) << error;
  EXPECT_EQ(Number(bar, "cStartZentaBar"), 0u);
  EXPECT_EQ(Number(bar, "FindSimWords"), 8u);
}

// The shipped page plug-ins are registered once each, by library name; the
// tab order gains their pages after the indexer's own when it is missing or
// is the indexer's pages alone, and a person's own order is kept.
TEST(BrindoSetupTest, RegistersThePagePluginsAndKeepsAPersonsTabOrder) {
  const std::string pages = std::string(kProductRoot) + "\\Property Pages";
  const std::string misc = pages + "\\Misc";
  const std::string full =
      "APropIdx1;APropIdx2;AProxyPropertyPage;ASearchPropertyPage;AZBPropertyPage";
  static const struct {
    const char* what;
    const char* stored;  // null: none
    std::string expected;
  } kCases[] = {
      {"missing", nullptr, full},
      {"the indexer's pages alone", "APropIdx1;APropIdx2", full},
      {"a person's order", "AZBPropertyPage;APropIdx1", "AZBPropertyPage;APropIdx1"},
      {"a person's order without plug-ins", "APropIdx2", "APropIdx2"},
  };
  MailChoice none;
  none.kind = MailChoice::kNone;
  const std::string root = lumora::testing::TestRoot();
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    RegDeleteTree(HKEY_LOCAL_MACHINE, pages.c_str());
    // A library registered already under a name of its own stays as it is.
    SetRegValue(pages.c_str(), "Search pages", CString("libDispatcher.so"));
    if (c.stored != nullptr) SetRegValue(misc.c_str(), "TabOrder", CString(c.stored));
    std::string error;
    ASSERT_EQ(brindo::Setup({root}, root, none, &error), 0) << error;
    ASSERT_EQ(brindo::Setup({root}, root, none, &error), 0) << error;
    EXPECT_EQ(Text(misc, "TabOrder"), c.expected);
    std::vector<std::string> values;
    for (const NamedValue& v : ListValues(pages)) {
      values.push_back(v.name + "=" + std::string(v.data.begin(), v.data.end() - 1));
    }
    EXPECT_EQ(values,
              (std::vector<std::string>{"Search pages=libDispatcher.so", "TIV_ZB=libTIV_ZB.so"}));
  }
}

TEST(BrindoSetupTest, RegistersTheFindExtension) {
  MailChoice none;
  none.kind = MailChoice::kNone;
  std::string error;
  const std::string root = lumora::testing::TestRoot();
  ASSERT_EQ(brindo::Setup({root}, root + "/app", none, &error), 0) << error;
  const auto entries = lumora::FindMenuEntries();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].name, "LumoraSearch SoloEdition");
  EXPECT_EQ(entries[0].menu_text, "Lumora Trovix");
  EXPECT_EQ(entries[0].library, root + "/app/libShellmate.so");
  EXPECT_EQ(entries[0].clsid, lumora::ParseGuid("{07830D31-A95E-11cf-A12A-AA000400F8ED}").value());
}

// The product starts at every log-on, and request files open in the
// launcher: setup writes both entries for the program folder it is given.
TEST(BrindoSetupTest, WritesTheLogOnEntryAndTheRequestFileType) {
  MailChoice none;
  none.kind = MailChoice::kNone;
  std::string error;
  const std::string root = lumora::testing::TestRoot();
  const std::string app = root + "/app";
  ASSERT_EQ(brindo::Setup({root}, app, none, &error), 0) << error;
  const auto read = [](const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  };
  struct Case {
    std::string file;
    std::vector<std::string> lines;
  } cases[] = {
      {lumora::AutostartFolder() + "/" + lumora::kStartupAutostartFile,
       {"Exec=" + lumora::DesktopExecValue({app + "/TIV_STARTUP"}, "")}},
      {lumora::DataHomeFolder() + "/applications/" + lumora::kRequestTypeId + ".desktop",
       {"Exec=" + lumora::DesktopExecValue({app + "/TIV_RUN"}, "%f"),
        std::string("MimeType=") + lumora::kRequestTypeMime}},
      {lumora::DataHomeFolder() + "/mime/packages/" + lumora::kRequestTypeId + ".xml",
       {lumora::kRequestTypeMime, "*.trovix"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string text = read(c.file);
    for (const std::string& line : c.lines) EXPECT_NE(text.find(line), std::string::npos) << text;
  }
}

}  // namespace
}  // namespace brindo
