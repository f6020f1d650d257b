#include "agents/file/CPropPage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "agents/file/CFileList.h"
#include "agents/file/tests/fixture.h"
#include "common/CAgent.h"
#include "common/common_library.h"
#include "platform/controls/help.h"
#include "platform/controls/message_box.h"
#include "platform/controls/tree_control.h"
#include "platform/testing/keyboard_walk.h"
#include "platform/testing/viewed_windows.h"

namespace file_agent {
namespace {

using testing::HandleBuffer;
using testing::MakeFolder;
using testing::WriteFile;

// The computer is a fixture: HOME is its one drive, with
//   docs/a.txt  docs/sub/b.txt  docs/skip/c.txt  other/d.txt  .hidden/e.txt
// and a folder outside it, outside/f.txt.
class CPropPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string root = lumora::testing::TestRoot();
    home_ = MakeFolder(root + "/home");
    setenv("HOME", home_.c_str(), 1);
    for (const char* f : {"docs/a.txt", "docs/sub/b.txt", "docs/skip/c.txt", "other/d.txt",
                          ".hidden/e.txt", "docs/a.bin"}) {
      WriteFile(home_ + "/" + f, "words\n");
    }
    outside_ = MakeFolder(root + "/outside");
    WriteFile(outside_ + "/f.txt", "words\n");
    key_ = testing::SetUpAgentSettings("", {"TXT"});
    lumora::SetMessageBoxSink([this](const lumora::MessageBoxRecord& r) { boxes_.push_back(r); });
    ASSERT_TRUE(sheet_.Create(0, false));
  }
  void TearDown() override { lumora::SetMessageBoxSink(nullptr); }

  void StoreRoot(const std::string& path, std::vector<std::string> excluded = {}) {
    SetRegValue(key_.c_str(), "Path", CString(path));
    SetRegValue(key_.c_str(), "Partial", excluded.empty() ? 0u : 1u);
    for (size_t i = 0; i < excluded.size(); ++i) {
      SetRegValue((key_ + "\\Exclude").c_str(), std::to_string(i).c_str(), CString(excluded[i]));
    }
  }
  std::unique_ptr<CPropPage> Open() {
    auto page = std::make_unique<CPropPage>(key_);
    EXPECT_TRUE(page->Create(sheet_.hwnd(), true));
    page->Activate();
    EXPECT_TRUE(page->filled());
    return page;
  }
  std::string Path() { return ReadString(key_, "Path"); }
  std::vector<std::string> Excluded() {
    std::vector<std::string> out;
    for (const NamedValue& v : ListValues(key_ + "\\Exclude")) {
      out.push_back(v.name + "=" + std::string(v.data.begin(), v.data.end() - 1));
    }
    return out;
  }
  // Every file the walk hands out for the stored root.
  std::vector<std::string> Walk() {
    CFileList walk;
    walk.Prepare(key_);
    walk.AddRoot(Path());
    std::vector<std::string> files;
    HandleBuffer buffer(4096);
    while (walk.NextFile(buffer.get()) == 0) {
      files.push_back(buffer.Path().substr(home_.size() + 1));
      buffer.Reset();
    }
    std::sort(files.begin(), files.end());
    return files;
  }
  // The states of every read item, by path below HOME.
  std::map<std::string, int> States(const CTreeInfo* item) {
    std::map<std::string, int> out;
    for (const auto& child : item->children) {
      out[child->parse_name] = child->state;
      for (const auto& [k, v] : States(child.get())) out[k] = v;
    }
    for (const CFileInfo& e : item->contents) {
      if (!e.folder) out[e.parse_name] = e.State();
    }
    return out;
  }

  std::string home_, outside_, key_;
  lumora::DialogModel sheet_{1};
  std::vector<lumora::MessageBoxRecord> boxes_;
};

// The page in a dialog "File Settings" with an OK button, modal on a thread
// of its own, in the window view with headless Chromium on its desktop.
// While the view is open the dialog waits for the person, so a test that
// stops early closes the view first: the dialog then ends as nobody's.
class PageInView {
 public:
  explicit PageInView(const std::string& key) : page_(key) {
    host_.AddControl(IDOK, "Button", "OK", BS_DEFPUSHBUTTON);
    host_.OnMessage(WM_INITDIALOG, [this](WPARAM, LPARAM) {
      page_.Create(host_.hwnd(), true);
      page_.Activate();
      ShowWindow(page_.hwnd(), SW_SHOW);
      return TRUE;
    });
    if (view_->started())
      shown_ = std::async(std::launch::async, [this] { return host_.DoModal(); });
  }
  ~PageInView() {
    view_.reset();
    if (shown_.valid()) shown_.wait();
  }
  PageInView(const PageInView&) = delete;
  PageInView& operator=(const PageInView&) = delete;
  // True once the browser shows the dialog.
  bool Shown() { return shown_.valid() && view_->WaitForWindow("File Settings"); }
  // Presses OK in the browser; the dialog's result, -1 when it did not end.
  INT PressOk() {
    const std::string pressed = view_->browser().Act(
        "(function(){var b=document.querySelector('section.dialog > "
        "div.control[data-id=\"1\"] button');if(!b)return 'no';b.click();return 'yes'})()");
    if (pressed != "yes" ||
        shown_.wait_for(std::chrono::seconds(lumora::testing::PipeBrowser::kTimeoutSeconds)) !=
            std::future_status::ready) {
      return -1;
    }
    return shown_.get();
  }
  lumora::testing::ViewedWindows& view() { return *view_; }
  CPropPage& page() { return page_; }

 private:
  std::optional<lumora::testing::ViewedWindows> view_{std::in_place};
  CPropPage page_;
  lumora::DialogModel host_{0, "File Settings"};
  std::future<INT> shown_;
};

TEST_F(CPropPageTest, SaveRootStoresTheSelectionTheWalkReads) {
  const std::string docs = home_ + "/docs";
  static const struct {
    const char* what;
    int stored;                        // 0: nothing, 1: docs, 2: outside
    std::vector<const char*> toggles;  // below HOME; "~" is HOME itself
    const char* path;                  // "" nothing, "@" the computer, else below HOME
    std::vector<const char*> excluded;
    std::vector<const char*> walked;
  } kCases[] = {
      {"one folder only",
       0,
       {"docs"},
       "docs",
       {},
       {"docs/a.txt", "docs/skip/c.txt", "docs/sub/b.txt"}},
      {"a subfolder unchecked",
       0,
       {"docs", "docs/skip"},
       "docs",
       {"0=docs/skip"},
       {"docs/a.txt", "docs/sub/b.txt"}},
      {"a file unchecked",
       1,
       {"docs/a.txt"},
       "docs",
       {"0=docs/a.txt"},
       {"docs/skip/c.txt", "docs/sub/b.txt"}},
      {"nothing selected", 1, {"docs"}, "", {}, {}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    RegDeleteTree(HKEY_LOCAL_MACHINE, key_.c_str());
    StoreRoot(c.stored == 0 ? "" : c.stored == 1 ? docs : outside_);
    {
      auto page = Open();
      for (const char* t : c.toggles) {
        const std::string name(t);
        if (name.size() > 4 && name.substr(name.size() - 4) == ".txt") {
          CTreeInfo* folder = page->FindItem(home_ + "/" + name.substr(0, name.rfind('/')));
          ASSERT_NE(folder, nullptr);
          page->Select(folder);
          for (size_t i = 0; i < folder->contents.size(); ++i) {
            if (folder->contents[i].parse_name == home_ + "/" + name) page->ToggleEntry(int(i));
          }
          continue;
        }
        CTreeInfo* item = page->FindItem(name == "~" ? home_ : home_ + "/" + name);
        ASSERT_NE(item, nullptr) << name;
        page->Toggle(item);
      }
      ASSERT_TRUE(page->SaveRoot());
      const std::map<std::string, int> states = States(page->Computer());
      // Reopened, the page shows the same states.
      auto again = Open();
      for (const auto& [path, state] : States(again->Computer())) {
        if (states.count(path) != 0) {
          EXPECT_EQ(state, states.at(path)) << path;
        }
      }
      EXPECT_EQ(again->Computer()->state, page->Computer()->state);
    }
    const std::string want = std::string(c.path) == "@"    ? CFileList::ComputerName()
                             : std::string(c.path).empty() ? ""
                                                           : home_ + "/" + c.path;
    EXPECT_EQ(Path(), want);
    std::vector<std::string> excluded;
    for (const char* e : c.excluded) {
      std::string s(e);
      excluded.push_back(s.substr(0, 2) + home_ + "/" + s.substr(2));
    }
    EXPECT_EQ(Excluded(), excluded);
    EXPECT_EQ(ReadDword(key_, "Partial", 9), excluded.empty() ? 0u : 1u);
    if (want.empty() || std::string(c.path) == "@") continue;
    std::vector<std::string> walked(c.walked.begin(), c.walked.end());
    EXPECT_EQ(Walk(), walked);
  }
  EXPECT_TRUE(boxes_.empty());
}

// Every choice of the home folder (the one drive), its subfolder "docs" and
// the stored root outside it, each checked or unchecked, clicked in that
// order or with the outside root last: the page shows a choice that one
// root holds (the drive and the outside root never both, the later click
// wins), the reopened page shows it again, and the walk hands out exactly
// the files of the checked folders.
TEST_F(CPropPageTest, EveryChoiceOfHomeSubfolderAndOutsideRootIsWalkedExactly) {
  // Hidden folders are not shown; the walk's view of them is not this test's.
  std::filesystem::remove_all(home_ + "/.hidden");
  const std::string base = lumora::RealPath(lumora::testing::TestRoot());
  static const struct {
    bool home, docs, outside;  // what is clicked to checked (else unchecked)
    bool outside_last;         // clicked after the home and docs, not before
    const char* path;          // "" nothing, else below the test root
    std::vector<const char*> excluded;
    // Checks shown afterwards: 1 included, 2 excluded, 3 partly included.
    int shown_home, shown_docs, shown_outside;
    std::vector<const char*> walked;
  } kCases[] = {
      {false, false, false, false, "", {}, 2, 2, 2, {}},
      {false, false, true, false, "outside", {}, 2, 2, 1, {"outside/f.txt"}},
      {false,
       true,
       false,
       false,
       "home/docs",
       {},
       3,
       1,
       2,
       {"home/docs/a.txt", "home/docs/skip/c.txt", "home/docs/sub/b.txt"}},
      {false,
       true,
       true,
       false,
       "home/docs",
       {},
       3,
       1,
       2,
       {"home/docs/a.txt", "home/docs/skip/c.txt", "home/docs/sub/b.txt"}},
      {true, false, false, false, "home/other", {}, 3, 2, 2, {"home/other/d.txt"}},
      {true, false, true, false, "home/other", {}, 3, 2, 2, {"home/other/d.txt"}},
      {true,
       true,
       false,
       false,
       "home",
       {},
       1,
       1,
       2,
       {"home/docs/a.txt", "home/docs/skip/c.txt", "home/docs/sub/b.txt", "home/other/d.txt"}},
      {true,
       true,
       true,
       false,
       "home",
       {},
       1,
       1,
       2,
       {"home/docs/a.txt", "home/docs/skip/c.txt", "home/docs/sub/b.txt", "home/other/d.txt"}},
      {true, true, true, true, "outside", {}, 2, 2, 1, {"outside/f.txt"}},
      {false, true, true, true, "outside", {}, 2, 2, 1, {"outside/f.txt"}},
      {true, false, true, true, "outside", {}, 2, 2, 1, {"outside/f.txt"}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.home ? "home " : "") + (c.docs ? "docs " : "") +
                 (c.outside ? "outside " : "") + (c.outside_last ? "(outside last)" : ""));
    RegDeleteTree(HKEY_LOCAL_MACHINE, key_.c_str());
    StoreRoot(outside_);  // so that the page shows the outside root
    auto shown = [&](CPropPage& page) {
      return std::vector<int>{page.FindItem(home_)->state, page.FindItem(home_ + "/docs")->state,
                              page.FindItem(outside_)->state};
    };
    {
      auto page = Open();
      auto set = [&](const std::string& path, bool on) {
        CTreeInfo* item = page->FindItem(path);
        ASSERT_NE(item, nullptr) << path;
        for (int i = 0; i < 2 && item->state != (on ? kIncluded : kExcluded); ++i) {
          page->Toggle(item);
        }
      };
      if (!c.outside_last) set(outside_, c.outside);
      set(home_, c.home);
      set(home_ + "/docs", c.docs);
      if (c.outside_last) set(outside_, c.outside);
      EXPECT_EQ(shown(*page), (std::vector<int>{c.shown_home, c.shown_docs, c.shown_outside}));
      ASSERT_TRUE(page->SaveRoot());
    }
    EXPECT_EQ(Path(), std::string(c.path).empty() ? "" : base + "/" + c.path);
    EXPECT_EQ(Excluded(), std::vector<std::string>(c.excluded.begin(), c.excluded.end()));
    // The walk reads the stored root as exactly the checked folders.
    CFileList walk;
    walk.Prepare(key_);
    walk.AddRoot(Path());
    std::vector<std::string> files;
    HandleBuffer buffer(4096);
    while (walk.NextFile(buffer.get()) == 0) {
      files.push_back(buffer.Path().substr(base.size() + 1));
      buffer.Reset();
    }
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, std::vector<std::string>(c.walked.begin(), c.walked.end()));
    // Reopened, the page shows the same choice, where it still shows the
    // outside root.
    if (Path().empty()) continue;
    auto again = Open();
    if (again->FindItem(outside_) != nullptr) {
      EXPECT_EQ(shown(*again), (std::vector<int>{c.shown_home, c.shown_docs, c.shown_outside}));
    } else {
      EXPECT_EQ(again->FindItem(home_)->state, c.shown_home);
      EXPECT_EQ(again->FindItem(home_ + "/docs")->state, c.shown_docs);
    }
  }
  EXPECT_TRUE(boxes_.empty());
}

// Including the computer item includes its drives, not a folder outside
// them; the stored root is then the one drive.
TEST_F(CPropPageTest, TheComputerItemIncludesTheDrivesOnly) {
  StoreRoot(outside_);
  {
    auto page = Open();
    page->Toggle(page->Computer());  // partly included: to excluded
    EXPECT_EQ(page->Computer()->state, kExcluded);
    page->Toggle(page->Computer());
    EXPECT_EQ(page->FindItem(home_)->state, kIncluded);
    EXPECT_EQ(page->FindItem(outside_)->state, kExcluded);
    EXPECT_EQ(page->Computer()->state, kPartial);
    ASSERT_TRUE(page->SaveRoot());
  }
  EXPECT_EQ(Path(), home_);
  // A stored computer reads as its drives, and is stored as the drive.
  StoreRoot(CFileList::ComputerName());
  {
    auto page = Open();
    EXPECT_EQ(page->FindItem(home_)->state, kIncluded);
    ASSERT_TRUE(page->SaveRoot());
  }
  EXPECT_EQ(Path(), home_);
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(CPropPageTest, ItemStateFromPathPartialAndExclusions) {
  const std::string computer = CFileList::ComputerName();
  static const struct {
    const char* what;
    const char* root;  // "@": the computer
    std::vector<const char*> excluded;
    const char* path;  // "@": the computer
    int parent_state;
    int state;
  } kCases[] = {
      {"the root", "/h/docs", {}, "/h/docs", 2, 1},
      {"the root with a slash", "/h/docs", {}, "/h/docs/", 2, 1},
      {"inside the root, any case", "/h/docs", {}, "/H/DOCS/Sub", 2, 1},
      {"outside the root", "/h/docs", {}, "/h/other", 1, 2},
      {"a longer name is not inside", "/h/docs", {}, "/h/docs2", 1, 2},
      {"nothing stored", "", {}, "/h/docs", 1, 2},
      {"partial root", "/h/docs", {"/h/docs/skip"}, "/h/docs", 1, 3},
      {"the exclusion", "/h/docs", {"/h/docs/skip"}, "/h/docs/SKIP", 1, 2},
      {"below the exclusion", "/h/docs", {"/h/docs/skip"}, "/h/docs/skip/x", 1, 2},
      {"above the exclusion, below the root", "/h/docs", {"/h/docs/a/b"}, "/h/docs/a", 1, 3},
      {"above the exclusion and the root", "/h/docs", {"/h/docs/skip"}, "/h", 1, 2},
      {"beside the exclusion", "/h/docs", {"/h/docs/skip"}, "/h/docs/sub", 2, 1},
      {"the computer", "@", {}, "@", 2, 1},
      {"the computer, partial", "@", {"/h/docs"}, "@", 2, 3},
      {"above an exclusion of the computer", "@", {"/h/docs"}, "/h", 1, 3},
      {"under the computer: partial parent", "@", {"/h/docs"}, "/h/other", 3, 1},
      {"under the computer: excluded parent", "@", {"/h/docs"}, "/h/other", 2, 2},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    RegDeleteTree(HKEY_LOCAL_MACHINE, key_.c_str());
    std::vector<std::string> excluded(c.excluded.begin(), c.excluded.end());
    StoreRoot(std::string(c.root) == "@" ? computer : c.root, excluded);
    CPropPage page(key_);
    ASSERT_TRUE(page.Create(sheet_.hwnd(), true));
    const std::string path = std::string(c.path) == "@" ? computer : c.path;
    EXPECT_EQ(page.ItemState(path, c.parent_state), c.state);
  }
}

TEST_F(CPropPageTest, TogglesReachBelowAndRecomputeAncestorsButNotTheAttachmentFolder) {
  const std::string docs = home_ + "/docs", other = home_ + "/other";
  StoreRoot(home_);
  SetRegValue(kFileAgentKey.c_str(), "Attachments", 1u);
  SetRegValue(kFileAgentKey.c_str(), "EudAttachPath", CString(other));
  auto page = Open();
  CTreeInfo* home = page->FindItem(home_);
  CTreeInfo* sub = page->FindItem(docs + "/sub");
  ASSERT_NE(sub, nullptr);
  CTreeInfo* attach = page->FindItem(other);
  EXPECT_EQ(page->FindItem(home_ + "/.hidden"), nullptr);  // hidden folders are not shown
  static const struct {
    const char* what;
    const char* toggle;  // below HOME; "~" HOME
    int home, docs, sub, a_txt, attach, computer;
  } kSteps[] = {
      {"as stored", nullptr, 1, 1, 1, 1, 4, 3},
      {"a folder", "docs", 3, 2, 2, 2, 4, 3},
      {"the attachment folder stays", "other", 3, 2, 2, 2, 4, 3},
      {"the folder back", "docs", 1, 1, 1, 1, 4, 1},
      {"a partial folder is excluded", "docs/sub", 3, 3, 2, 1, 4, 3},
      {"the drive from partial", "~", 2, 2, 2, 2, 4, 2},
      {"the drive back", "~", 1, 1, 1, 1, 4, 1},
  };
  for (const auto& s : kSteps) {
    SCOPED_TRACE(s.what);
    if (s.toggle != nullptr) {
      const std::string t(s.toggle);
      page->Toggle(page->FindItem(t == "~" ? home_ : home_ + "/" + t));
    }
    EXPECT_EQ(home->state, s.home);
    EXPECT_EQ(page->FindItem(docs)->state, s.docs);
    EXPECT_EQ(sub->state, s.sub);
    EXPECT_EQ(States(page->Computer())[docs + "/a.txt"], s.a_txt);
    EXPECT_EQ(attach->state, s.attach);
    EXPECT_EQ(page->Computer()->state, s.computer);
  }
  // The list of HOME shows the folders with their states; a double click on
  // the attachment folder is refused with message 33.
  page->Select(home);
  const std::vector<std::string> lines = page->Items(CPropPage::kList);
  ASSERT_EQ(lines, (std::vector<std::string>{"docs", "other"}));
  EXPECT_EQ(page->ItemCheck(CPropPage::kList, 1), 4);
  page->DoubleClickEntry(1);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].text, "The operation is not supported in this version.");
  EXPECT_EQ(page->Selected(), home);
  // A double click on another folder opens it.
  page->DoubleClickEntry(0);
  EXPECT_EQ(page->Selected(), page->FindItem(docs));
  EXPECT_EQ(page->Items(CPropPage::kList), (std::vector<std::string>{"skip", "sub", "a.txt"}));

  // Activated again after "Attachments" went to 0: the folder takes its
  // parent's inclusion and toggles reach it.
  SetRegValue(kFileAgentKey.c_str(), "Attachments", 0u);
  page->Select(home);
  page->Activate();
  EXPECT_EQ(attach->state, 1);
  EXPECT_EQ(page->ItemCheck(CPropPage::kList, 1), 1);
  page->Toggle(attach);
  EXPECT_EQ(attach->state, 2);
}

TEST_F(CPropPageTest, AnInaccessibleRootIsReportedAndNothingStored) {
  StoreRoot(home_ + "/gone");
  CPropPage page(key_);
  ASSERT_TRUE(page.Create(sheet_.hwnd(), true));
  page.Activate();
  EXPECT_FALSE(page.filled());
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].text,
            "The Root '" + home_ + "/gone' is Inaccessible.\nThis Entry may not be edited.");
  EXPECT_TRUE(page.SaveRoot());
  EXPECT_EQ(Path(), home_ + "/gone");
}

TEST_F(CPropPageTest, F1OverEachControlReachesItsTopic) {
  StoreRoot(home_ + "/docs");
  auto page = Open();
  const struct {
    UINT control;
    DWORD topic;
  } cases[] = {{CPropPage::kTree, 1522},
               {CPropPage::kList, 1523},
               {CPropPage::kFileTypes, 1524},
               {CPropPage::kIntro, 0}};
  std::vector<lumora::HelpRequest> seen;
  lumora::SetHelpRecorder([&](const lumora::HelpRequest& r) { seen.push_back(r); });
  for (const auto& c : cases) {
    SCOPED_TRACE(c.control);
    seen.clear();
    page->PressF1(c.control);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].command, static_cast<UINT>(HELP_WM_HELP));
    EXPECT_EQ(seen[0].topic, c.topic);
    EXPECT_EQ(seen[0].file, GetHelpFilePath());
  }
  lumora::SetHelpRecorder(nullptr);
}

// A list that takes no items: the tree may be wrong, and the page says so.
TEST_F(CPropPageTest, ListThatCannotTakeItemsShowsMessage30) {
  CPropPage page(key_);
  ASSERT_TRUE(page.Create(sheet_.hwnd(), true));
  DestroyWindow(page.GetDlgItem(CPropPage::kList));
  page.Activate();
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].text,
            "Due to memory allocation problems, the tree structure may be incorrect.\nIt is "
            "recommended that you cancel this dialog and free some memory.");
}

// The slots as the options sheet calls them: 13 answers 1 and stores
// nothing, 15 fills the tree and later re-reads "Attachments", 14 stores.
TEST_F(CPropPageTest, SlotsOfTheOptionsSheet) {
  StoreRoot(home_ + "/docs");
  SetRegValue(kFileAgentKey.c_str(), "DLL", CString("TIV_FILE.so"));
  SetRegValue(kFileAgentKey.c_str(), "Type", 7u);
  SetRegValue(kFileAgentKey.c_str(), "Enable", 1u);
  SetRegValue(kFileAgentKey.c_str(), "Attachments", 1u);
  SetRegValue(kFileAgentKey.c_str(), "EudAttachPath", CString(home_));
  CAgent agents;
  agents.Load(nullptr, TIVClientDefault);
  ASSERT_EQ(agents.GetCountEnabled(), 1u);
  const AGENT_VECTORS* v = agents[0].vectors;
  HWND page = 0;
  ASSERT_EQ(v->propPageInit(sheet_.hwnd(), key_.c_str(), &page), 0);
  ASSERT_TRUE(IsWindow(page));
  HWND list = GetDlgItem(page, CPropPage::kList);
  v->propPageActivate();
  // The computer is selected; its one line, HOME, is the attachment folder.
  ASSERT_EQ(lumora::GetListItems(list), std::vector<std::string>{home_});
  EXPECT_EQ(lumora::GetItemCheck(list, 0), 4);
  SetRegValue(kFileAgentKey.c_str(), "Attachments", 0u);
  v->propPageActivate();
  EXPECT_EQ(lumora::GetItemCheck(list, 0), 3);  // it holds the stored root

  SetRegValue(key_.c_str(), "Path", CString("/changed"));
  EXPECT_EQ(v->propPageValidate(0), 1);
  EXPECT_EQ(v->propPageValidate(1), 1);
  EXPECT_EQ(Path(), "/changed");
  v->propPageDestroy();
  EXPECT_FALSE(IsWindow(page));
  EXPECT_EQ(Path(), home_ + "/docs");
  agents.Unload();
  EXPECT_TRUE(boxes_.empty());
}

// The page alone in the window view, as a person sees it: saved as
// screenshots in <build>/artifacts/, and used with the keyboard alone.
TEST_F(CPropPageTest, AloneInTheViewTabReachesEveryControlByItsLabel) {
  ASSERT_TRUE(std::filesystem::exists(lumora::testing::PipeBrowser::kChromium))
      << "needs " << lumora::testing::PipeBrowser::kChromium << ": apt-get install -y chromium";
  StoreRoot(home_ + "/docs", {home_ + "/docs/skip"});
  PageInView shown(key_);
  ASSERT_TRUE(shown.Shown()) << shown.view().browser().Eval("location.href");
  lumora::testing::ViewedWindows& view = shown.view();
  lumora::testing::PipeBrowser& browser = view.browser();
  ASSERT_TRUE(browser.WaitFor("document.querySelector('ul.checks li')"))
      << browser.Eval("document.body.innerHTML");
  EXPECT_TRUE(view.Screenshots("view-file-agent"));
  lumora::testing::ExpectEveryControlReachedByTab(browser);

  EXPECT_EQ(shown.PressOk(), IDOK);
}

// Names beyond ASCII reach the page in its code page while the stored
// exclusion keeps the path's own bytes; the tree keeps the folders above the
// open one, so a person goes back up by a click on one of them.
TEST_F(CPropPageTest, AccentedNamesShowRightAndTheTreeLeadsBackUp) {
  ASSERT_TRUE(std::filesystem::exists(lumora::testing::PipeBrowser::kChromium))
      << "needs " << lumora::testing::PipeBrowser::kChromium << ": apt-get install -y chromium";
  const std::string accented = home_ +
                               "/\xC3\x9C"
                               "berblick";  // "Überblick" in UTF-8
  WriteFile(home_ + "/caf\xC3\xA9 notes.txt", "words\n");
  WriteFile(accented + "/inhalt.txt", "words\n");
  WriteFile(home_ + "/\xE6\x97\xA5.txt", "words\n");  // a name Windows-1252 cannot hold
  StoreRoot(home_);

  {
    std::unique_ptr<CPropPage> page = Open();
    CTreeInfo* item = page->FindItem(accented);
    ASSERT_NE(item, nullptr);
    page->Select(item->parent);
    std::vector<std::string> lines =
        lumora::GetListItems(GetDlgItem(page->hwnd(), CPropPage::kList));
    for (const char* shown : {"caf\xE9 notes.txt",
                              "\xDC"
                              "berblick",
                              " .txt"}) {
      EXPECT_NE(std::find(lines.begin(), lines.end(), shown), lines.end()) << shown;
    }
    EXPECT_EQ(lumora::TreeGetItemText(GetDlgItem(page->hwnd(), CPropPage::kTree), item->tree_item),
              "\xDC"
              "berblick");
    EXPECT_EQ(item->parse_name, accented);
  }

  PageInView shown(key_);
  ASSERT_TRUE(shown.Shown()) << shown.view().browser().Eval("location.href");
  lumora::testing::ViewedWindows& view = shown.view();
  lumora::testing::PipeBrowser& browser = view.browser();
  // Script parts: the list's lines, the tree's names, a click on a button.
  const std::string lines =
      "[].map.call(document.querySelectorAll('ul.checks label.item'),function(e){"
      "return e.textContent}).join('|')";
  const std::string tree =
      "[].map.call(document.querySelectorAll('ul.tree button.item'),function(e){"
      "return e.textContent}).join('|')";
  auto click = [&](const std::string& selector, const std::string& text) {
    return browser.Act("(function(){var b=[].filter.call(document.querySelectorAll(" +
                       lumora::testing::PipeBrowser::Quote(selector) +
                       "),function(e){return e.textContent===" + text +
                       "||e.getAttribute('aria-label')===" + text +
                       "})[0];if(!b)return 'no';b.click();return 'yes'})()");
  };
  const std::string home = lumora::testing::PipeBrowser::Quote(home_);
  const std::string home_lines = "docs|other|\\u00dcberblick| .txt|caf\\u00e9 notes.txt";
  ASSERT_EQ(click("ul.checks button.open", "'Open '+" + home), "yes");
  ASSERT_TRUE(browser.WaitFor(lines + "==='" + home_lines + "'")) << browser.Eval(lines);
  ASSERT_EQ(click("ul.checks button.open", "'Open \\u00dcberblick'"), "yes");
  ASSERT_TRUE(browser.WaitFor(lines + "==='inhalt.txt'")) << browser.Eval(lines);
  // Every folder above the open one is in the tree, by its own name.
  ASSERT_TRUE(browser.WaitFor(tree + ".indexOf(" + home + "+'|docs|other|\\u00dcberblick')>=0"))
      << browser.Eval(tree);
  // Back up: the home folder's name in the tree lists it again.
  ASSERT_EQ(click("ul.tree button.item", home), "yes");
  ASSERT_TRUE(browser.WaitFor(lines + "==='" + home_lines + "'")) << browser.Eval(lines);
  // The accented folder excluded by its box in the list.
  ASSERT_EQ(browser.Act("(function(){var l=[].filter.call(document.querySelectorAll("
                        "'ul.checks li'),function(e){return e.querySelector('label.item')"
                        ".textContent==='\\u00dcberblick'})[0];if(!l)return 'no';"
                        "l.querySelector('input.mark').click();return 'yes'})()"),
            "yes");
  ASSERT_TRUE(
      browser.WaitFor("[].some.call(document.querySelectorAll('ul.checks li'),function(e){"
                      "return e.querySelector('label.item').textContent==='\\u00dcberblick'"
                      "&&!e.querySelector('input.mark').checked})"));
  // The page is read below once its dialog has ended.
  ASSERT_EQ(shown.PressOk(), IDOK);

  // Stored as the path's bytes; the next walk leaves the folder's files out.
  ASSERT_TRUE(shown.page().SaveRoot());
  EXPECT_EQ(Path(), home_);
  EXPECT_EQ(Excluded(), std::vector<std::string>{"0=" + accented});
  const std::vector<std::string> walked = Walk();
  EXPECT_EQ(std::count(walked.begin(), walked.end(),
                       "\xC3\x9C"
                       "berblick/inhalt.txt"),
            0);
  EXPECT_EQ(std::count(walked.begin(), walked.end(), "caf\xC3\xA9 notes.txt"), 1);
  EXPECT_TRUE(boxes_.empty());
}

}  // namespace
}  // namespace file_agent
