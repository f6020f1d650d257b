// The MAPI agent's walk of every indexed profile on the in-memory provider,
// its settings page, and showing found objects in the user's programs
// through a recording `xdg-open` on PATH.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "agents/mapi/agent/CFindObjectHandle.h"
#include "agents/mapi/agent/CMAPIRegistry.h"
#include "agents/mapi/agent/object_identity.h"
#include "agents/mapi/agent/show_object.h"
#include "agents/mapi/entry_id.h"
#include "agents/mapi/maildir_store.h"
#include "agents/mapi/memory_store.h"
#include "agents/mapi/message_form_dialog.h"
#include "agents/mapi/profiles.h"
#include "agents/mapi/tests/memory_messages.h"
#include "agents/mime/gmime_owners.h"
#include "common/reg_helpers.h"
#include "platform/controls/help.h"
#include "platform/controls/message_box.h"
#include "platform/files/dir_walk.h"
#include "platform/kernel/clock.h"
#include "platform/kernel/work_count.h"
#include "platform/settings/registry.h"
#include "platform/shell/shell_open.h"
#include "platform/testing/io_counts.h"
#include "platform/testing/scoped_clock.h"
#include "platform/testing/test_root.h"
#include "platform/view/view_server.h"
#include "platform/windows/message.h"
#include "platform/windows/message_param.h"
#include "platform/windows/person.h"
#include "platform/windows/window.h"

extern "C" int32_t initAgent(AGENT_INIT_IN* in, AGENT_INIT_OUT* out);

namespace mapi_agent {
namespace {

namespace fs = std::filesystem;
using mapi::AttachmentData;
using mapi::MemoryFolder;
using mapi::MessageData;
using mapi_test::ByValue;
using mapi_test::Embedded;
using mapi_test::Message;

const std::string kAgentKey = std::string(kAgentsKey) + "\\MAPI";
const std::string kFileKey = std::string(kAgentsKey) + "\\File";

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct Buffer {
  explicit Buffer(uint32_t capacity) : bytes(4 + capacity) { Reset(); }
  OBJECT_HANDLE* get() { return reinterpret_cast<OBJECT_HANDLE*>(bytes.data()); }
  void Reset() { get()->size = static_cast<uint32_t>(bytes.size() - 4); }
  std::string data() { return std::string(bytes.begin() + 4, bytes.begin() + 4 + get()->size); }
  std::vector<unsigned char> bytes;
};

// "profile folder/message" for a message, "... #key.ext" for an attachment.
std::string Describe(const ObjectIdentity& id) {
  const auto entry = mapi::DecodeEntryId(id.entryId);
  std::string out = id.name + " " + (entry ? entry->folder + "/" + entry->message : "?");
  if (id.kind == kKindAttachment) out += " #" + id.extra + "." + id.extension;
  return out;
}

// Walks as the indexer's crawl does: a buffer of `capacity` grown on 122,
// the call repeated. Returns the handles' data.
std::vector<std::string> WalkHandles(const AGENT_VECTORS* v, uint32_t capacity) {
  std::vector<std::string> out;
  auto buffer = std::make_unique<Buffer>(capacity);
  auto grown = [&](auto find) {
    for (;;) {
      buffer->Reset();
      const int32_t rc = find();
      if (rc != ERROR_INSUFFICIENT_BUFFER) return rc;
      buffer = std::make_unique<Buffer>(buffer->get()->size);
    }
  };
  HANDLE find = nullptr;
  uint32_t time = 0;
  int32_t rc = grown(
      [&] { return v->findFirstObjectHandle("Roots\\MSExchange", &find, buffer->get(), &time); });
  if (rc != 0) return out;
  do {
    out.push_back(buffer->data());
    // Back to a small buffer, so that most calls answer 122 first.
    buffer = std::make_unique<Buffer>(capacity);
    rc = grown([&] { return v->findNextObjectHandle(find, buffer->get(), &time); });
  } while (rc == 0);
  EXPECT_EQ(rc, ERROR_NO_MORE_FILES);
  EXPECT_EQ(v->closeFindObjectHandle(find), 0);
  return out;
}

std::vector<std::string> Walk(const AGENT_VECTORS* v, uint32_t capacity = 4096) {
  std::vector<std::string> out;
  for (const std::string& data : WalkHandles(v, capacity)) {
    Buffer b(static_cast<uint32_t>(data.size()));
    std::copy(data.begin(), data.end(), b.bytes.begin() + 4);
    const auto id = ParseHandle(b.get());
    out.push_back(id ? Describe(*id) : "unparsable");
  }
  return out;
}

std::shared_ptr<const mapi::StoreConfig> Store(const std::string& name, char uid, MemoryFolder top,
                                               bool is_public = false) {
  auto store = std::make_shared<mapi::StoreConfig>();
  store->name = store->display_name = name;
  store->uid = std::string(mapi::kUidSize, uid);
  store->is_public = is_public;
  store->backend = std::make_shared<mapi::MemoryStore>(std::move(top));
  return store;
}

// Profiles Alpha, Beta and Off (State 0) in memory; the agent in this
// process.
class MapiWalkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    MemoryFolder main;
    MemoryFolder inbox{"Inbox", {}, {}};
    inbox.folders.push_back({"Broken", {}, {{"lost", Message("IPM.Note")}}, true});
    inbox.folders.push_back({"Later", {}, {{"later", Message("IPM.Note")}}});
    inbox.messages = {{"note", Message("IPM.Note", {ByValue(0, "a.DOC"), ByValue(1, "b.xyz"),
                                                    Embedded(2), ByValue(3, "c")})},
                      {"doc", Message("IPM.Document.Word", {ByValue(4, "d.txt")})},
                      {"empty", Message("IPM.Document")},
                      {"act", Message("ipm.activity")},
                      {"act2", Message("IPM.Activity2")}};
    main.folders.push_back(inbox);
    MemoryFolder pub;
    pub.folders.push_back({"Public", {}, {{"pubmsg", Message("IPM.Post")}}});
    mapi::AddMemoryProfile(
        {"Beta", false, {Store("Pub", 'p', pub, true), Store("Main", 'm', main)}});
    MemoryFolder alpha;
    alpha.folders.push_back({"Inbox", {}, {{"hello", Message("IPM.Note")}}});
    mapi::AddMemoryProfile({"Alpha", false, {Store("A", 'a', alpha)}});
    MemoryFolder off;
    off.folders.push_back({"Inbox", {}, {{"never", Message("IPM.Note")}}});
    mapi::AddMemoryProfile({"Off", false, {Store("O", 'o', off)}});
    SetRegValue((kAgentKey + "\\Profiles\\Off").c_str(), "State", 0u);
    SetRegValue((kFileKey + "\\IndexedExtensions").c_str(), "doc", 1u);
    SetRegValue((kFileKey + "\\IndexedExtensions").c_str(), "txt", 1u);
    SetRegValue((kFileKey + "\\IndexedExtensions").c_str(), "xyz", 0u);
  }
  void TearDown() override {
    if (v != nullptr) v->terminateAgent();
    for (const char* p : {"Alpha", "Beta", "Off"}) mapi::RemoveMemoryProfile(p);
  }
  void Load(const std::string& key = kAgentKey) {
    AGENT_INIT_IN in{key.c_str(), nullptr, "EN", kAgentInterfaceVersion, 1, nullptr, 0};
    AGENT_INIT_OUT out{};
    ASSERT_EQ(initAgent(&in, &out), 0);
    v = out.vectors;
  }

  const AGENT_VECTORS* v = nullptr;
};

TEST_F(MapiWalkTest, WalksEveryIndexedProfileInOrderThroughTheFilter) {
  const std::vector<std::string> beta_head = {"Beta Inbox/Later/later", "Beta Inbox/note",
                                              "Beta Inbox/note #k0.DOC"};
  const std::vector<std::string> beta_tail = {"Beta Inbox/note #k2.msg", "Beta Inbox/doc #k4.txt",
                                              "Beta Inbox/act2"};
  auto joined = [](std::vector<std::vector<std::string>> parts) {
    std::vector<std::string> out;
    for (auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
  };
  const std::vector<std::string> alpha = {"Alpha Inbox/hello"};
  const struct {
    const char* name;
    std::vector<std::pair<std::string, uint32_t>> settings;  // (key\value, DWORD)
    std::string agent_key;
    std::vector<std::string> expected;
  } kCases[] = {
      // Beta before Alpha (the reverse of the profile table); Off not at
      // all; the public store left out; the subfolder that does not open
      // skipped and its sibling walked; a message, then its attachments;
      // a document message only as its attachments; "ipm.activity" out,
      // "IPM.Activity2" in; ".DOC" matches "doc"; "b.xyz" (0) and "c" (no
      // extension) out; the embedded message always in.
      {"defaults", {}, kAgentKey, joined({beta_head, beta_tail, alpha})},
      {"Public 1",
       {{kAgentKey + "|Public", 1}},
       kAgentKey,
       joined({{"Beta Public/pubmsg"}, beta_head, beta_tail, alpha})},
      {"IndexAll",
       {{kFileKey + "|IndexAll", 1}},
       kAgentKey,
       joined({beta_head,
               {"Beta Inbox/note #k1.xyz"},
               {"Beta Inbox/note #k2.msg"},
               {"Beta Inbox/note #k3."},
               {"Beta Inbox/doc #k4.txt", "Beta Inbox/act2"},
               alpha})},
      {"No Extension",
       {{kFileKey + "\\IndexedExtensions| No Extension", 1}},
       kAgentKey,
       joined({beta_head,
               {"Beta Inbox/note #k2.msg", "Beta Inbox/note #k3."},
               {"Beta Inbox/doc #k4.txt", "Beta Inbox/act2"},
               alpha})},
      // "MAPIX" names "Agents\MFile": only embedded messages pass.
      {"agent key of five characters",
       {{std::string(kAgentsKey) + "\\MAPIX\\Profiles\\Off|State", 0}},
       std::string(kAgentsKey) + "\\MAPIX",
       {"Beta Inbox/Later/later", "Beta Inbox/note", "Beta Inbox/note #k2.msg", "Beta Inbox/act2",
        "Alpha Inbox/hello"}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    for (const auto& [where, value] : c.settings) {
      const size_t bar = where.find('|');
      SetRegValue(where.substr(0, bar).c_str(), where.substr(bar + 1).c_str(), value);
    }
    Load(c.agent_key);
    EXPECT_EQ(Walk(v), c.expected);
    // A buffer too small for any handle: every object comes after its 122,
    // none is lost or doubled.
    EXPECT_EQ(Walk(v, 8), c.expected);
    v->terminateAgent();
    v = nullptr;
    for (const auto& [where, value] : c.settings) {
      const size_t bar = where.find('|');
      SetRegValue(where.substr(0, bar).c_str(), where.substr(bar + 1).c_str(), 0u);
    }
  }
  // A profile new to the agent got "State" 1.
  uint32_t state = 0;
  EXPECT_TRUE(GetRegValue((kAgentKey + "\\Profiles\\Alpha").c_str(), "State", &state));
  EXPECT_EQ(state, 1u);
  EXPECT_TRUE(GetRegValue((kAgentKey + "\\Profiles\\Off").c_str(), "State", &state));
  EXPECT_EQ(state, 0u);
}

TEST_F(MapiWalkTest, EachFindLogsOnAnewAndItsObjectsOutliveIt) {
  Load();
  const std::vector<std::string> first = Walk(v);
  ASSERT_FALSE(first.empty());
  // The first find's close logged every session off; the second logs on again.
  EXPECT_EQ(Walk(v), first);

  Buffer buffer(4096);
  HANDLE find = nullptr;
  uint32_t time = 0;
  ASSERT_EQ(v->findFirstObjectHandle("", &find, buffer.get(), &time), 0);
  EXPECT_EQ(time, 900000000u);
  void* object = nullptr;
  ASSERT_EQ(v->read.openObject(&object, buffer.get(), &time), 0);
  EXPECT_EQ(v->closeFindObjectHandle(find), 0);
  EXPECT_EQ(v->findNextObjectHandle(find, buffer.get(), &time), ERROR_INVALID_HANDLE);
  std::string text;
  uint8_t piece[3];
  uint32_t n = 0;
  while (v->read.readObject(object, piece, sizeof piece, &n) == 0) text.append(piece, piece + n);
  EXPECT_EQ(text, "body");
  EXPECT_EQ(v->read.closeObject(object), 0);
}

TEST_F(MapiWalkTest, IppsChangeDropsOpenedStoresAndTheSameValueKeepsThem) {
  CFindObjectHandle worker(nullptr);
  CMAPIRegistry registry(&worker);
  registry.SetKey(kAgentKey);
  ASSERT_EQ(MAPIInitialize(nullptr), S_OK);
  MapiRef<IMAPISession> session;
  ASSERT_EQ(worker.GetSession("Alpha", session.put()), S_OK);
  ASSERT_EQ(worker.OpenAllMessageStores(session.get()), S_OK);
  registry.SetIPPS(0);
  EXPECT_TRUE(worker.HasOpenedStores());
  registry.SetIPPS(1);
  EXPECT_FALSE(worker.HasOpenedStores());
  session.reset();
  worker.LogOff();
  MAPIUninitialize();
}

class MapiPageTest : public MapiWalkTest {
 protected:
  void SetUp() override {
    MapiWalkTest::SetUp();
    lumora::SetMessageBoxSink(
        [this](const lumora::MessageBoxRecord& r) { boxes.push_back(r.text); });
    lumora::SetHelpRecorder([this](const lumora::HelpRequest& r) { topics.push_back(r.topic); });
  }
  void TearDown() override {
    lumora::SetMessageBoxSink(nullptr);
    lumora::SetHelpRecorder(nullptr);
    MapiWalkTest::TearDown();
  }
  uint32_t Value(const std::string& key, const char* name) {
    uint32_t value = 99;
    GetRegValue(key.c_str(), name, &value);
    return value;
  }
  std::vector<std::string> boxes;
  std::vector<DWORD> topics;
};

TEST_F(MapiPageTest, PageStoresChecksAlwaysAndOptionsOnlyOnOk) {
  Load();
  HWND hwnd = 0;
  ASSERT_EQ(v->propPageInit(0, "", &hwnd), 0);
  ASSERT_NE(hwnd, 0u);
  v->propPageActivate();
  EXPECT_TRUE(boxes.empty());
  const HWND list = GetDlgItem(hwnd, 1208);
  ASSERT_NE(list, 0u);
  // The page model is reached through its controls, as a person would.
  const auto items = lumora::GetListItems(list);
  ASSERT_EQ(items, (std::vector<std::string>{"Alpha", "Beta", "Off"}));
  EXPECT_EQ(lumora::GetItemCheck(list, 0), 1);
  EXPECT_EQ(lumora::GetItemCheck(list, 2), 0);

  lumora::SetItemCheck(list, 0, 0);
  lumora::SetItemCheck(list, 2, 1);
  lumora::SetCheck(GetDlgItem(hwnd, 1204), 1);
  lumora::SetCheck(GetDlgItem(hwnd, 1205), 1);
  EXPECT_EQ(v->propPageValidate(0), 1);
  EXPECT_EQ(Value(kAgentKey + "\\Profiles\\Alpha", "State"), 0u);
  EXPECT_EQ(Value(kAgentKey + "\\Profiles\\Off", "State"), 1u);
  EXPECT_EQ(Value(kAgentKey, "IPPS"), 0u);
  EXPECT_EQ(Value(kAgentKey, "Public"), 0u);
  EXPECT_EQ(v->propPageValidate(1), 1);
  EXPECT_EQ(Value(kAgentKey, "IPPS"), 1u);
  EXPECT_EQ(Value(kAgentKey, "Public"), 1u);

  HELPINFO info{sizeof(HELPINFO), HELPINFO_WINDOW, 1208, list, 0, {0, 0}};
  lumora::ScopedParam param(&info);
  SendMessage(hwnd, WM_HELP, 0, param.param());
  EXPECT_EQ(topics, (std::vector<DWORD>{1525}));
  v->propPageDestroy();
  EXPECT_EQ(v->propPageValidate(1), 0);
}

TEST_F(MapiPageTest, WithoutAProfileThePageIsDisabledAndSaysSo) {
  for (const char* p : {"Alpha", "Beta", "Off"}) mapi::RemoveMemoryProfile(p);
  Load();
  HWND hwnd = 0;
  ASSERT_EQ(v->propPageInit(0, "", &hwnd), 0);
  for (UINT id : {1204u, 1205u, 1208u}) EXPECT_FALSE(IsWindowEnabled(GetDlgItem(hwnd, id))) << id;
  v->propPageActivate();
  EXPECT_EQ(boxes,
            (std::vector<std::string>{"Unable to detect an Exchange Service on this machine"}));
  EXPECT_TRUE(lumora::GetListItems(GetDlgItem(hwnd, 1208)).empty());
  EXPECT_EQ(v->propPageValidate(1), 1);
  EXPECT_EQ(Value(kAgentKey, "IPPS"), 99u);
  v->propPageDestroy();
}

std::string Mime(const std::string& subject, const std::string& parts) {
  return "From: Ann <a@x>\nTo: Bob <b@x>\nSubject: " + subject +
         "\nDate: Tue, 14 Jul 1998 10:20:30 +0000\nMIME-Version: 1.0\n"
         "Content-Type: multipart/mixed; boundary=\"B\"\n\n--B\nContent-Type: text/plain\n\n"
         "See attached.\n" +
         parts + "--B--\n";
}

std::string Part(const std::string& name, const std::string& type, const std::string& body) {
  return "--B\nContent-Type: " + type + "\nContent-Disposition: attachment; filename=\"" + name +
         "\"\n\n" + body + "\n";
}

// A Maildir profile "Mail" of three plain messages and one with an
// attachment, set up as a crawl finds it.
class MapiCrawlCostTest : public MapiWalkTest {
 protected:
  void SetUp() override {
    MapiWalkTest::SetUp();
    for (const char* p : {"Alpha", "Beta", "Off"}) mapi::RemoveMemoryProfile(p);
    const std::string maildir = lumora::testing::TestRoot() + "/Maildir";
    for (const char* sub : {"cur", "new", "tmp"}) fs::create_directories(maildir + "/" + sub);
    for (int i = 1; i <= 3; ++i) {
      std::ofstream(maildir + "/cur/" + std::to_string(i) + ".m:2,S", std::ios::binary)
          << "From: Ann <a@x>\nSubject: plain " << i
          << "\nDate: Tue, 14 Jul 1998 10:20:30 +0000\n"
             "Content-Type: text/plain; charset=us-ascii\n\nplain words\n";
    }
    std::ofstream(maildir + "/cur/4.m:2,S", std::ios::binary)
        << Mime("Files", Part("a.pdf", "application/pdf", "%PDF-1.4 fake"));
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\Mail Profiles\\Mail\\Stores\\Main", 0,
                             nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegSetValueEx(key, "Path", 0, REG_SZ, reinterpret_cast<const BYTE*>(maildir.c_str()),
                  static_cast<DWORD>(maildir.size() + 1));
    RegCloseKey(key);
    SetRegValue(kFileKey.c_str(), "IndexAll", 1u);
    Load();
  }

  // What a crawl in which nothing changed does: lists every object, asks
  // whether each is kept and opens it without reading it. `looks`, when
  // given, gets the message file looks (mapi::kMessageFileLooks) of the
  // listing, then of each object's keep and opening.
  void UnchangedCrawl(std::vector<size_t>* looks = nullptr) {
    size_t start = lumora::CountOf(mapi::kMessageFileLooks);
    const auto look = [&] {
      if (looks != nullptr) looks->push_back(lumora::CountOf(mapi::kMessageFileLooks) - start);
      start = lumora::CountOf(mapi::kMessageFileLooks);
    };
    const std::vector<std::string> handles = WalkHandles(v, 4096);
    look();
    ASSERT_EQ(handles.size(), 5u);  // four messages and the attachment
    for (const std::string& data : handles) {
      Buffer b(static_cast<uint32_t>(data.size()));
      std::copy(data.begin(), data.end(), b.bytes.begin() + 4);
      EXPECT_EQ(v->keepObject(b.get(), 0), 1);
      void* object = nullptr;
      uint32_t time = 0;
      ASSERT_EQ(v->read.openObject(&object, b.get(), &time), 0);
      EXPECT_NE(time, 0u);
      EXPECT_EQ(v->read.closeObject(object), 0);
      look();
    }
  }
};

// Of the plain messages only the headers are read; the one with an
// attachment is parsed once, for its attachments.
TEST_F(MapiCrawlCostTest, AnUnchangedCrawlParsesOnlyAMessageWithAttachmentsOnce) {
  const size_t before = lumora::CountOf(mime::kMessageParses);
  UnchangedCrawl();
  EXPECT_EQ(lumora::CountOf(mime::kMessageParses) - before, 1u);
}

// A later start in which nothing changed parses no message: the structure
// of the one with an attachment was kept.
TEST_F(MapiCrawlCostTest, AnUnchangedStartParsesNoMessage) {
  UnchangedCrawl();
  v->terminateAgent();
  v = nullptr;
  Load();
  const size_t before = lumora::CountOf(mime::kMessageParses);
  UnchangedCrawl();
  EXPECT_EQ(lumora::CountOf(mime::kMessageParses) - before, 0u);
}

// A message file is looked up by its name (a stat or an open) at most once
// where the walk finds it (its row, structure, identity and date), once
// where it is kept and once where it is opened. The message with an
// attachment is looked at once more for the attachment's date, which the
// next find gives.
TEST_F(MapiCrawlCostTest, AnUnchangedCrawlLooksAtAMessageFileOncePerStep) {
  std::vector<size_t> looks;
  UnchangedCrawl(&looks);
  const std::vector<size_t> most = {5, 2, 2, 2, 2, 2};
  ASSERT_EQ(looks.size(), most.size());
  for (size_t i = 0; i < most.size(); ++i) EXPECT_LE(looks[i], most[i]) << i;
}

// Whether an object is kept asks only whether its message opens: nothing
// of the message is read.
TEST_F(MapiCrawlCostTest, KeepingAnObjectReadsNothingOfItsMessage) {
  if (!lumora::testing::BytesRead()) GTEST_SKIP() << "no count of bytes read here";
  const std::vector<std::string> handles = WalkHandles(v, 4096);
  ASSERT_EQ(handles.size(), 5u);
  // Reading the count is counted too: a few digits more or less.
  const uint64_t first = *lumora::testing::BytesRead();
  const uint64_t count_read = *lumora::testing::BytesRead() - first;
  const uint64_t before = *lumora::testing::BytesRead();
  for (const std::string& data : handles) {
    Buffer b(static_cast<uint32_t>(data.size()));
    std::copy(data.begin(), data.end(), b.bytes.begin() + 4);
    EXPECT_EQ(v->keepObject(b.get(), 0), 1);
  }
  EXPECT_LT(*lumora::testing::BytesRead() - before, count_read + 16);
  fs::remove(lumora::testing::TestRoot() + "/Maildir/cur/1.m:2,S");
  Buffer b(static_cast<uint32_t>(handles[0].size()));
  std::copy(handles[0].begin(), handles[0].end(), b.bytes.begin() + 4);
  EXPECT_EQ(v->keepObject(b.get(), 0), 0);
}

// A Maildir profile "Mail"; `xdg-open` on PATH records what it is asked
// to open, one line each.
class MapiShowTest : public MapiPageTest {
 protected:
  void SetUp() override {
    MapiPageTest::SetUp();
    for (const char* p : {"Alpha", "Beta", "Off"}) mapi::RemoveMemoryProfile(p);
    root_ = lumora::RealPath(lumora::testing::TestRoot());
    maildir_ = root_ + "/Maildir";
    for (const char* sub : {"cur", "new", "tmp"}) fs::create_directories(maildir_ + "/" + sub);
    std::ofstream(maildir_ + "/cur/1.m:2,S", std::ios::binary)
        << Mime("Files", Part("../../x.pdf", "application/pdf", "%PDF-1.4 fake") +
                             Part("run.desktop", "text/plain", "[Desktop Entry]\nExec=evil"));
    std::string big(8u << 20, 'z');
    for (size_t i = 76; i < big.size(); i += 77) big[i] = '\n';
    std::ofstream(maildir_ + "/cur/2.m:2,S", std::ios::binary)
        << Mime("Big", Part("big.dat", "text/plain", big));
    // Its name decodes to "-a\x01b\nc\td\x7F.txt".
    std::ofstream(maildir_ + "/cur/3.m:2,S", std::ios::binary)
        << Mime("Odd name",
                "--B\nContent-Type: text/plain\nContent-Disposition: attachment; "
                "filename*=utf-8''-a%01b%0Ac%09d%7F.txt\n\nplain text\n");
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\Mail Profiles\\Mail\\Stores\\Main", 0,
                             nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegSetValueEx(key, "Path", 0, REG_SZ, reinterpret_cast<const BYTE*>(maildir_.c_str()),
                  static_cast<DWORD>(maildir_.size() + 1));
    // The default store, where replies are composed.
    const DWORD one = 1;
    RegSetValueEx(key, "Default", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), sizeof one);
    RegCloseKey(key);
    SetRegValue(kFileKey.c_str(), "IndexAll", 1u);
    fs::create_directories(root_ + "/bin");
    std::ofstream(root_ + "/bin/xdg-open")
        << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << root_ << "/opened.txt'\n";
    fs::permissions(root_ + "/bin/xdg-open", fs::perms::owner_all);
    old_path_ = std::getenv("PATH");
    setenv("PATH", (root_ + "/bin:" + old_path_).c_str(), 1);
    Load();
    Walk();
  }
  // The handles of the store's messages and attachments, by message file
  // and extension ("1.m", "1.m.pdf").
  void Walk() {
    for (const std::string& data : WalkHandles(v, 4096)) {
      Buffer b(static_cast<uint32_t>(data.size()));
      std::copy(data.begin(), data.end(), b.bytes.begin() + 4);
      const auto id = ParseHandle(b.get());
      ASSERT_TRUE(id);
      const auto entry = mapi::DecodeEntryId(id->entryId);
      handles_[entry->message + (id->kind == kKindAttachment ? "." + id->extension : "")] = data;
    }
  }
  void TearDown() override {
    setenv("PATH", old_path_.c_str(), 1);
    MapiPageTest::TearDown();
  }
  int32_t Run(const std::string& name) {
    const std::string& data = handles_.at(name);
    Buffer b(static_cast<uint32_t>(data.size()));
    std::copy(data.begin(), data.end(), b.bytes.begin() + 4);
    return v->RunObject(b.get());
  }
  // The paths xdg-open was given, once `n` have come.
  std::vector<std::string> Opened(size_t n) {
    std::vector<std::string> lines;
    lumora::testing::Eventually([&] {
      lines.clear();
      std::istringstream in(ReadFile(root_ + "/opened.txt"));
      for (std::string line; std::getline(in, line);) lines.push_back(line);
      return lines.size() >= n;
    });
    return lines;
  }

  std::string root_, maildir_, old_path_;
  std::map<std::string, std::string> handles_;
};

TEST_F(MapiShowTest, MessagesAndAttachmentsOpenInTheUsersProgramsSafely) {
  ASSERT_EQ(handles_.size(), 7u);  // three messages, four attachments
  // A message: one .eml, its Maildir file's bytes.
  ASSERT_EQ(Run("1.m"), 0);
  auto opened = Opened(1);
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(fs::path(opened[0]).extension(), ".eml");
  EXPECT_EQ(ReadFile(opened[0]), ReadFile(maildir_ + "/cur/1.m:2,S"));
  EXPECT_EQ(fs::status(opened[0]).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(fs::status(fs::path(opened[0]).parent_path()).permissions() & fs::perms::all,
            fs::perms::owner_all);

  // "../../x.pdf" is written as x.pdf in a private folder, after its
  // message; a second opening does not touch the first file.
  ASSERT_EQ(Run("1.m.pdf"), 0);
  opened = Opened(3);
  ASSERT_EQ(opened.size(), 3u);
  std::set<std::string> names = {fs::path(opened[1]).filename(), fs::path(opened[2]).filename()};
  EXPECT_EQ(names, (std::set<std::string>{"message.eml", "x.pdf"}));
  const std::string pdf = fs::path(opened[1]).filename() == "x.pdf" ? opened[1] : opened[2];
  EXPECT_EQ(fs::path(pdf).parent_path().parent_path(), fs::path(MailViewFolder()));
  EXPECT_EQ(ReadFile(pdf), "%PDF-1.4 fake");
  ASSERT_EQ(Run("1.m.pdf"), 0);
  opened = Opened(5);
  std::set<std::string> pdfs;
  for (const std::string& p : opened) {
    if (fs::path(p).filename() == "x.pdf") pdfs.insert(p);
  }
  EXPECT_EQ(pdfs.size(), 2u);
  EXPECT_EQ(ReadFile(pdf), "%PDF-1.4 fake");

  // A launcher is written, not opened, and the box says where.
  boxes.clear();
  ASSERT_EQ(Run("1.m.des"), 0);
  opened = Opened(6);
  ASSERT_EQ(boxes.size(), 1u);
  const size_t at = boxes[0].find(MailViewFolder());
  ASSERT_NE(at, std::string::npos) << boxes[0];
  EXPECT_EQ(ReadFile(boxes[0].substr(at)), "[Desktop Entry]\nExec=evil");
  EXPECT_EQ(fs::path(boxes[0].substr(at)).filename(), "run.desktop");

  // Cancel: a partial file, nothing opened after the message.
  const UINT timer = lumora::SetTimerCallback(0, 0, 10, [](HWND, UINT) {
    const HWND progress = FindWindow(nullptr, "Display Message Attachment");
    if (progress != 0) SendMessage(progress, WM_COMMAND, IDCANCEL, 0);
  });
  ASSERT_EQ(Run("2.m.dat"), 0);
  KillTimer(0, timer);
  opened = Opened(7);
  EXPECT_EQ(fs::path(opened.back()).filename(), "message.eml");
  std::string partial;
  for (const auto& entry : fs::recursive_directory_iterator(MailViewFolder())) {
    if (entry.path().filename() == "big.dat") partial = entry.path();
  }
  ASSERT_FALSE(partial.empty());
  EXPECT_GT(fs::file_size(partial), 0u);
  EXPECT_LT(fs::file_size(partial), 8u << 20);
  EXPECT_EQ(fs::file_size(partial) % 256, 0u);

  // A message gone: the box, and 2.
  boxes.clear();
  fs::remove(maildir_ + "/cur/1.m:2,S");
  EXPECT_EQ(Run("1.m"), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(boxes, (std::vector<std::string>{
                       "Lumora can not activate the selected Exchange object.\n\nCheck it has not "
                       "been deleted or removed, and examine your network drive connections or "
                       "restrictions."}));
  int32_t large = 5, small = 5;
  Buffer bad(3);
  EXPECT_EQ(v->getObjectIcon(bad.get(), &large, &small), ERROR_NOT_ENOUGH_MEMORY);
  EXPECT_EQ(large + small, 0);
  EXPECT_EQ(Opened(7).size(), 7u);
}

// While a person watches, RunObject shows the form and returns once it is
// closed: by its Close button, or because watching ended.
TEST_F(MapiShowTest, WatchedRunObjectWaitsUntilTheFormCloses) {
  const struct {
    const char* how;
    bool by_button;
  } kCases[] = {{"Close", true}, {"watching ends", false}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.how);
    lumora::SetPersonWatching(true);
    bool seen = false;
    const bool by_button = c.by_button;
    const UINT timer = lumora::SetTimerCallback(0, 0, 10, [&seen, by_button](HWND, UINT) {
      const HWND form = FindWindow(nullptr, "Files");
      if (form == 0 || !IsWindowVisible(form)) return;
      seen = true;
      if (by_button) {
        SendMessage(form, WM_COMMAND, IDCANCEL, 0);
      } else {
        // Shown on a page, which then closes.
        lumora::view::NoteTakenUp(form);
        lumora::SetPersonWatching(false);
      }
    });
    EXPECT_EQ(Run("1.m"), 0);
    KillTimer(0, timer);
    lumora::SetPersonWatching(false);
    EXPECT_TRUE(seen);
  }
  // Nothing went to the mail program.
  EXPECT_FALSE(fs::exists(root_ + "/opened.txt"));
}

// A message opened in the moments after the last settings page closed
// ends in the mail program every time: while the view still counts the
// person present, its form opens, but no page takes it up, so the mail
// program gets the message all the same.
TEST_F(MapiShowTest, AMessageOpenedAfterTheLastPageClosedReachesTheMailProgram) {
  lumora::SteppingClock clock;
  lumora::testing::ScopedClock use_clock(&clock);
  lumora::view::ViewOptions options;
  options.first_port = 0;
  lumora::view::ViewServer view(options);
  std::string error;
  ASSERT_TRUE(view.Start(&error)) << error;
  const uint64_t kSecondsAfter[] = {0, 1, 2, 5, 10, 30};
  size_t opened = 0;
  for (const uint64_t seconds : kSecondsAfter) {
    SCOPED_TRACE(seconds);
    view.Expect();  // the settings page's last poll, as it closes
    clock.Advance(seconds * 1000);
    EXPECT_EQ(Run("1.m"), 0);
    const std::vector<std::string> lines = Opened(++opened);
    ASSERT_EQ(lines.size(), opened);
    EXPECT_EQ(ReadFile(lines.back()), ReadFile(maildir_ + "/cur/1.m:2,S"));
    EXPECT_EQ(FindWindow(nullptr, "Files"), 0u);
  }
  view.Stop();
}

// While a page shows the form, it stays the person's: nothing goes to the
// mail program.
TEST_F(MapiShowTest, AFormAPageTakesUpStaysOpenForThePerson) {
  lumora::SetPersonWatching(true);
  bool taken = false;
  const UINT timer = lumora::SetTimerCallback(0, 0, 10, [&taken](HWND, UINT) {
    const HWND form = FindWindow(nullptr, "Files");
    if (form == 0 || !IsWindowVisible(form)) return;
    if (!taken) {
      lumora::view::NoteTakenUp(form);
      taken = true;
      return;
    }
    SendMessage(form, WM_COMMAND, IDCANCEL, 0);
  });
  EXPECT_EQ(Run("1.m"), 0);
  KillTimer(0, timer);
  lumora::SetPersonWatching(false);
  EXPECT_TRUE(taken);
  EXPECT_FALSE(fs::exists(root_ + "/opened.txt"));
}

// A reply closed while its message's form stays open is gone at once, so
// that no view of the windows still lists it; the message's form then
// closes as usual.
TEST_F(MapiShowTest, AClosedReplysWindowGoesWhileItsMessagesFormStaysOpen) {
  lumora::SetPersonWatching(true);
  int step = 0;
  bool reply_seen = false;
  bool reply_gone = false;
  const UINT timer = lumora::SetTimerCallback(0, 0, 10, [&](HWND, UINT) {
    const HWND form = FindWindow(nullptr, "Files");
    const HWND reply = FindWindow(nullptr, "Re: Files");
    if (step == 0 && form != 0 && IsWindowVisible(form)) {
      lumora::view::NoteTakenUp(form);  // a page shows it
      SendMessage(form, WM_COMMAND, mapi::MessageFormDialog::kReply, 0);
      step = 1;
    } else if (step == 1 && reply != 0 && IsWindowVisible(reply)) {
      reply_seen = true;
      SendMessage(reply, WM_COMMAND, IDCANCEL, 0);
      step = 2;
    } else if (step == 2) {
      // The first tick after the close comes through the showing's loop
      // again, which has let the closed window go by then.
      reply_gone = reply == 0;
      SendMessage(form, WM_COMMAND, IDCANCEL, 0);
      step = 3;
    }
  });
  EXPECT_EQ(Run("1.m"), 0);
  KillTimer(0, timer);
  lumora::SetPersonWatching(false);
  EXPECT_TRUE(reply_seen);
  EXPECT_TRUE(reply_gone);
  EXPECT_EQ(FindWindow(nullptr, "Files"), 0u);
}

// Control characters in an attachment's name become '_' before the name
// is a file's; the opener gets one absolute path, never an option.
TEST_F(MapiShowTest, AnAttachmentsNameReachesTheOpenerCleaned) {
  ASSERT_EQ(Run("3.m.txt"), 0);
  const std::vector<std::string> opened = Opened(2);
  ASSERT_EQ(opened.size(), 2u);
  // The two openers run at once: either may write first.
  const std::set<std::string> names = {fs::path(opened[0]).filename(),
                                       fs::path(opened[1]).filename()};
  EXPECT_EQ(names, (std::set<std::string>{"message.eml", "-a_b_c_d_.txt"}));
  const std::string& attachment =
      fs::path(opened[0]).filename() == "message.eml" ? opened[1] : opened[0];
  ASSERT_FALSE(attachment.empty());
  EXPECT_EQ(attachment[0], '/');
  EXPECT_EQ(fs::path(attachment).parent_path().parent_path(), fs::path(MailViewFolder()));
  EXPECT_EQ(ReadFile(attachment), "plain text");
}

// A request file for the launcher in a mail is saved, never opened: the
// desktop would hand it to the launcher, and its request to the server.
TEST_F(MapiShowTest, ARequestFileAttachmentIsSavedNotOpened) {
  std::ofstream(maildir_ + "/cur/4.m:2,S", std::ios::binary)
      << Mime("Offline page",
              "--B\nContent-Type: application/octet-stream\nContent-Transfer-Encoding: base64\n"
              "Content-Disposition: attachment; filename=\"x.trovix\"\n\n"
              "AAAAAGh0dHA6Ly8xMjcuMC4wLjE6NzY1NC8/cmVxPXImbGF1bmNoPWFwcCZvaWQ9MDA=\n");
  Walk();
  std::vector<std::string> opened;
  const lumora::ShellOpener old = lumora::SetShellOpener([&opened](const std::string& path) {
    opened.push_back(path);
    return true;
  });
  boxes.clear();
  const int32_t result = Run("4.m.tro");
  lumora::SetShellOpener(old);
  EXPECT_EQ(result, 0);
  // Only the message itself is opened.
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(fs::path(opened[0]).filename(), "message.eml");
  ASSERT_EQ(boxes.size(), 1u);
  const size_t at = boxes[0].find(MailViewFolder());
  ASSERT_NE(at, std::string::npos) << boxes[0];
  EXPECT_EQ(fs::path(boxes[0].substr(at)).filename(), "x.trovix");
  EXPECT_EQ(ReadFile(boxes[0].substr(at)),
            std::string("\0\0\0\0", 4) + "http://127.0.0.1:7654/?req=r&launch=app&oid=00");
}

// A type no program opens is opened as text: a ".txt" copy beside the
// file goes to the opener; only when that fails too does a box say so.
TEST_F(MapiShowTest, AnAttachmentNoProgramOpensGoesToTheOpenerAsText) {
  // This opener has a program for messages only; for text, the one the
  // case names.
  std::ofstream(root_ + "/bin/.xdg-open")
      << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << root_ << "/opened.txt'\n"
      << "case \"$1\" in *.eml) exit 0;; *.txt) exit $(cat '" << root_
      << "/text-opener');; *) exit 3;; esac\n";
  fs::permissions(root_ + "/bin/.xdg-open", fs::perms::owner_all);
  fs::rename(root_ + "/bin/.xdg-open", root_ + "/bin/xdg-open");
  const struct {
    int text_opener;
    std::vector<std::string> boxes;
  } kCases[] = {{0, {}},
                {4, {"Unable to run the application associated with this message attachment"}}};
  size_t seen = 0;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text_opener);
    std::ofstream(root_ + "/text-opener") << c.text_opener;
    boxes.clear();
    ASSERT_EQ(Run("1.m.pdf"), 0);
    const std::vector<std::string> opened = Opened(seen + 3);
    ASSERT_EQ(opened.size(), seen + 3);
    std::map<std::string, std::string> by_name;
    for (size_t i = seen; i < opened.size(); ++i) {
      by_name[fs::path(opened[i]).filename()] = opened[i];
    }
    seen = opened.size();
    ASSERT_EQ(by_name.size(), 3u);
    ASSERT_EQ(by_name.count("message.eml") + by_name.count("x.pdf") + by_name.count("x.pdf.txt"),
              3u);
    EXPECT_EQ(ReadFile(by_name["x.pdf.txt"]), "%PDF-1.4 fake");
    EXPECT_EQ(fs::path(by_name["x.pdf.txt"]).parent_path(),
              fs::path(by_name["x.pdf"]).parent_path());
    EXPECT_EQ(fs::status(by_name["x.pdf.txt"]).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(boxes, c.boxes);
  }
}

TEST(MapiShowNames, AttachmentNamesAndRunnableFiles) {
  const struct {
    const char* name;
    const char* safe;
  } kNames[] = {{"../../x.pdf", "x.pdf"},
                {"a\\b\\c.txt", "c.txt"},
                {"..", "attachment"},
                {"dir/", "attachment"},
                {"", "attachment"},
                {"plain.doc", "plain.doc"},
                {"a\x01"
                 "b\nc\rd\x1b[0m\x7f.txt",
                 "a_b_c_d_[0m_.txt"},
                {"../\t\x1f.pdf", "__.pdf"},
                {"-rf\n.doc", "-rf_.doc"},
                {"caf\xe9 \x80.doc", "caf\xe9 \x80.doc"}};
  for (const auto& c : kNames) EXPECT_EQ(SafeAttachmentName(c.name), c.safe) << c.name;
  EXPECT_TRUE(IsRunnable("a.SH", ""));
  EXPECT_TRUE(IsRunnable("notes.txt", "#!/bin/sh\n"));
  EXPECT_TRUE(IsRunnable("x",
                         "\x7f"
                         "ELF..."));
  EXPECT_TRUE(IsRunnable("x.TROVIX", ""));
  EXPECT_FALSE(IsRunnable("report.pdf", "%PDF"));
}

}  // namespace
}  // namespace mapi_agent
