// The MAPI agent: its handles, the text, time and attributes of messages
// and attachments on the in-memory provider (the agent's code in this
// process), and TIV_MAPI.so loaded through CAgent over a Maildir profile.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "agents/mapi/agent/object_identity.h"
#include "agents/mapi/entry_id.h"
#include "agents/mapi/mail_program.h"
#include "agents/mapi/memory_store.h"
#include "agents/mapi/profiles.h"
#include "agents/mapi/props.h"
#include "agents/mapi/tests/memory_messages.h"
#include "agents/mime/tests/fuzz_finds.h"
#include "agents/mime/tests/whole_mail.h"
#include "common/ACDR.h"
#include "common/CAgent.h"
#include "common/reg_helpers.h"
#include "platform/controls/message_box.h"
#include "platform/settings/registry.h"
#include "platform/testing/recording_programs.h"
#include "platform/testing/scoped_tz.h"
#include "platform/testing/test_root.h"
#include "platform/windows/message.h"
#include "platform/windows/person.h"
#include "platform/windows/window.h"

extern "C" int32_t initAgent(AGENT_INIT_IN* in, AGENT_INIT_OUT* out);

namespace mapi_agent {
namespace {

namespace fs = std::filesystem;
using mapi::AttachmentData;
using mapi::MessageData;

const std::string kAgentKey = std::string(kAgentsKey) + "\\MAPI";
const std::string kUid(mapi::kUidSize, '\x07');

std::vector<unsigned char> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

struct Handle {
  explicit Handle(const std::string& data) : bytes(4 + data.size()) {
    get()->size = static_cast<uint32_t>(data.size());
    std::copy(data.begin(), data.end(), bytes.begin() + 4);
  }
  OBJECT_HANDLE* get() { return reinterpret_cast<OBJECT_HANDLE*>(bytes.data()); }
  std::vector<unsigned char> bytes;
};

struct Read {
  int32_t open_rc = -1;
  uint32_t time = 0;
  std::string text;
  std::vector<std::pair<std::string, std::string>> attributes;
  std::vector<uint8_t> record;
};

Read OpenAndRead(const AGENT_VECTORS* v, const std::string& data, uint32_t block = 7) {
  Read r;
  Handle handle(data);
  void* object = nullptr;
  r.open_rc = v->read.openObject(&object, handle.get(), &r.time);
  if (r.open_rc != 0) {
    EXPECT_EQ(object, reinterpret_cast<void*>(-1));
    return r;
  }
  std::vector<uint8_t> buffer(block);
  uint32_t n = 0;
  int32_t rc;
  while ((rc = v->read.readObject(object, buffer.data(), block, &n)) == 0) {
    r.text.append(buffer.begin(), buffer.begin() + n);
  }
  EXPECT_EQ(rc, kRioEndOfData);
  uint32_t used = 0, count = 0;
  r.record.resize(1);
  EXPECT_EQ(v->read.readObjectAttributes(object, r.record.data(), 1, &used, &count), -11);
  r.record.resize(used);
  EXPECT_EQ(v->read.readObjectAttributes(object, r.record.data(), used, &used, &count), 0);
  ACDR in(r.record.data(), used, 0, 1, 0);
  uint32_t total = 0;
  in.readULong(total);
  for (uint32_t i = 0; i < total; ++i) {
    CString name, value;
    uint32_t kind = 0;
    in >> name >> value;
    in.readULong(kind);
    EXPECT_EQ(kind, 1u);
    r.attributes.emplace_back(name.str(), value.str());
  }
  EXPECT_EQ(v->read.closeObject(object), 0);
  return r;
}

std::string Attr(const Read& r, const std::string& name) {
  for (const auto& [n, v] : r.attributes) {
    if (n == name) return v;
  }
  return "<none>";
}

ObjectIdentity MessageIdentity(const std::string& profile, const std::string& entry_id) {
  ObjectIdentity id;
  id.name = profile;
  id.entryId = entry_id;
  return id;
}

ObjectIdentity AttachIdentity(const std::string& profile, const std::string& entry_id,
                              const std::string& key, const std::string& extension) {
  ObjectIdentity id = MessageIdentity(profile, entry_id);
  id.kind = kKindAttachment;
  id.extra = key;
  id.extension = extension;
  return id;
}

TEST(MapiHandleTest, HandlesHoldTheirFieldsAndMalformedOnesAreRefused) {
  const std::string entry("\x01\x02\x03\x04", 4);
  const std::string message = HandleData(MessageIdentity("P", entry));
  EXPECT_EQ(Bytes(message), (std::vector<unsigned char>{2, 0, 0, 0, 4, 0,    0, 0, 5, 0, 0,
                                                        0, 0, 0, 0, 0, 0x50, 0, 1, 2, 3, 4}));

  // "name.word.doc" without PR_ATTACH_EXTENSION: everything after the first
  // dot is its extension; the handle keeps three characters of it.
  auto memory = std::make_shared<MessageData>();
  AttachmentData a;
  a.props = {mapi::LongProp(PR_ATTACH_NUM, 0), mapi::TextProp(PR_RECORD_KEY, "AB"),
             mapi::LongProp(PR_ATTACH_METHOD, ATTACH_BY_VALUE),
             mapi::TextProp(PR_ATTACH_LONG_FILENAME, "name.word.doc"),
             mapi::TextProp(PR_ATTACH_DATA_BIN, "x")};
  memory->attachments.push_back(a);
  memory->props = {mapi::TimeProp(PR_MESSAGE_DELIVERY_TIME, 1)};
  mapi::MemoryFolder top;
  top.folders.push_back({"Inbox", {}, {{"m", memory}}});
  auto store = std::make_shared<mapi::StoreConfig>();
  store->name = store->display_name = "S";
  store->uid = kUid;
  store->backend = std::make_shared<mapi::MemoryStore>(top);
  mapi::AddMemoryProfile({"H", false, {store}});
  ASSERT_EQ(MAPIInitialize(nullptr), S_OK);
  {
    MapiRef<IMAPISession> session;
    ASSERT_EQ(MAPILogonEx(0, "H", nullptr, MAPI_EXTENDED, session.put()), S_OK);
    const std::string id = mapi::EncodeEntryId({kUid, mapi::kEntryMessage, "Inbox", "m"});
    ULONG type = 0;
    MapiRef<IMessage> m;
    ASSERT_EQ(
        session->OpenEntry(static_cast<ULONG>(id.size()), reinterpret_cast<const BYTE*>(id.data()),
                           nullptr, 0, &type, m.put_unknown()),
        S_OK);
    MapiRef<IAttach> attach;
    ASSERT_EQ(m->OpenAttach(0, nullptr, 0, attach.put()), S_OK);
    const ObjectIdentity identity = AttachmentIdentity("P", entry, "AB", attach.get());
    EXPECT_EQ(identity.extension, "word.doc");
    const std::string data = HandleData(identity);
    ASSERT_EQ(data.size(), 28u);
    EXPECT_EQ(data.size(), message.size() + 2 + 4);
    EXPECT_EQ(data[8], 7);
    EXPECT_EQ(data[12], 2);
    EXPECT_EQ(data.substr(22), std::string("AB"
                                           "wor\0",
                                           6));
    const auto parsed = ParseHandle(Handle(data).get());
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->extension, "wor");
    EXPECT_EQ(parsed->extra, "AB");
  }
  MAPIUninitialize();
  mapi::RemoveMemoryProfile("H");

  // Each field must agree with the size; nothing past it is read.
  auto with = [&](size_t at, unsigned char byte) {
    std::string d = message;
    d[at] = static_cast<char>(byte);
    return d;
  };
  const std::string bad[] = {
      "",
      message.substr(0, 15),
      message.substr(0, message.size() - 1),  // entry id cut short
      message + "x",                          // a byte left over
      with(0, 0x00),                          // nameSize 0
      with(0, 0xFF),                          // nameSize past the end
      with(4, 0xFF),                          // idSize past the end
      with(8, 6),                             // unknown kind
      with(8, 7),                             // attachment without its tail
      with(12, 1),                            // extra bytes that are not there
      with(17, 'x'),                          // name without its NUL
      with(0, 1).substr(0, 17) + std::string("\0\x01\x02\x03\x04", 5),  // NUL inside the name
  };
  for (const std::string& d : bad) {
    Handle h(d);
    EXPECT_FALSE(ParseHandle(h.get())) << testing::PrintToString(Bytes(d));
  }
}

// The agent's code in this process over an in-memory profile "M".
class MapiMemoryAgentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string base = lumora::testing::TestRoot() + "/data";
    SetRegValue(kProductRoot, "BasePath", CString(base));
    fs::create_directories(base + "/lmbin/Custom");
    chmod((base + "/lmbin").c_str(), 0700);
    chmod((base + "/lmbin/Custom").c_str(), 0700);
    const std::string plugin = base + "/lmbin/Custom/TESTCONV.so";
    fs::copy_file(lumora::testing::BinDir() + "/TESTCONV.so", plugin);
    chmod(plugin.c_str(), 0755);

    auto inner = std::make_shared<MessageData>();
    inner->props = {mapi::TextProp(PR_SUBJECT, "Inside"),
                    mapi::TextProp(PR_SENDER_NAME, "Inner Sender"),
                    mapi::TextProp(PR_BODY, "inner body")};
    auto note = std::make_shared<MessageData>();
    note->props = {mapi::TextProp(PR_MESSAGE_CLASS, "IPM.Note"),
                   mapi::TimeProp(PR_MESSAGE_DELIVERY_TIME, 900000000),
                   mapi::TextProp(PR_SUBJECT, "Note"),
                   mapi::TextProp(PR_CREATOR_NAME, "Creator"),
                   mapi::TextProp(PR_SENT_REPRESENTING_NAME, "Representing"),
                   mapi::TextProp(PR_SENDER_NAME, "Sender"),
                   mapi::LongProp(PROP_TAG(PT_LONG, 0x8001), 42),
                   mapi::TextProp(PR_BODY, "plain body")};
    auto attach = [](int n, const std::string& key, const std::string& file,
                     const std::string& data) {
      AttachmentData a;
      a.props = {mapi::LongProp(PR_ATTACH_NUM, n), mapi::TextProp(PR_RECORD_KEY, key),
                 mapi::LongProp(PR_ATTACH_METHOD, ATTACH_BY_VALUE),
                 mapi::TextProp(PR_ATTACH_LONG_FILENAME, file),
                 mapi::TextProp(PR_ATTACH_DATA_BIN, data)};
      return a;
    };
    note->attachments = {attach(0, "k0", "a.txt", "text attachment"),
                         attach(1, "k1", "b.tcv", std::string(1024, 'b')),
                         attach(2, "k2", "c.tcv", "fail: not converted"),
                         attach(3, "k3", "d.tcvx", "raw tcvx"),
                         attach(4, "k4", "e.tcv", "second converted")};
    AttachmentData embedded;
    mapi::Prop object;
    object.tag = PR_ATTACH_DATA_OBJ;
    embedded.props = {mapi::LongProp(PR_ATTACH_NUM, 5), mapi::TextProp(PR_RECORD_KEY, "k5"),
                      mapi::LongProp(PR_ATTACH_METHOD, ATTACH_EMBEDDED_MSG), object};
    embedded.embedded = inner;
    note->attachments.push_back(embedded);
    note->attachments.push_back(mapi_test::ByValue(6, ""));

    auto post = std::make_shared<MessageData>();
    post->props = {mapi::TextProp(PR_MESSAGE_CLASS, "IPM.Post"),
                   mapi::TimeProp(PR_CREATION_TIME, 1000),
                   mapi::MultiProp(PROP_TAG(PT_MV_STRING8, 0x8000), {"red", "blue"}),
                   mapi::LongProp(PROP_TAG(PT_LONG, 0x8001), 42)};
    auto classad = std::make_shared<MessageData>();
    classad->props = {mapi::TextProp(PR_MESSAGE_CLASS, "IPM.Microsoft.Classad"),
                      mapi::TimeProp(PR_LAST_MODIFICATION_TIME, 2000),
                      mapi::CurrencyProp(PROP_TAG(PT_CURRENCY, 0x8004), 12345678),
                      mapi::TextProp(PROP_TAG(PT_STRING8, 0x8005), "555")};
    auto timeless = std::make_shared<MessageData>();
    timeless->props = {mapi::TextProp(PR_BODY, "x")};

    mapi::MemoryFolder top;
    top.folders.push_back({"Inbox",
                           {{"Projects", {}, {{"classad", classad}}}},
                           {{"note", note}, {"post", post}, {"timeless", timeless}}});
    auto store = std::make_shared<mapi::StoreConfig>();
    store->name = "S";
    store->display_name = "Mailbox - Ann";
    store->uid = kUid;
    store->backend = std::make_shared<mapi::MemoryStore>(top);
    mapi::AddMemoryProfile({"M", false, {store}});

    AGENT_INIT_IN in{kAgentKey.c_str(), nullptr, "EN", kAgentInterfaceVersion, 1, nullptr, 0};
    AGENT_INIT_OUT out{};
    ASSERT_EQ(initAgent(&in, &out), 0);
    v = out.vectors;
  }
  void TearDown() override {
    v->terminateAgent();
    mapi::RemoveMemoryProfile("M");
  }

  static std::string Id(const std::string& folder, const std::string& name) {
    return mapi::EncodeEntryId({kUid, mapi::kEntryMessage, folder, name});
  }
  static std::string Note() { return Id("Inbox", "note"); }
  Read Attachment(const std::string& key, const std::string& extension) {
    return OpenAndRead(v, HandleData(AttachIdentity("M", Note(), key, extension)));
  }

  const AGENT_VECTORS* v = nullptr;
};

// A class without a form shows in the note form after the form manager's
// box; an attachment without a file name is not written, while its
// message still shows.
TEST_F(MapiMemoryAgentTest, ShowingFallsBackToTheNoteFormAndSkipsANamelessAttachment) {
  // Only stand-ins are on PATH; boxes answer at once, watched or not.
  lumora::testing::RecordingPrograms programs(lumora::testing::TestRoot() + "/nothing");
  programs.Add("xdg-open");
  std::vector<lumora::MessageBoxRecord> boxes;
  lumora::SetMessageBoxSink([&boxes](const lumora::MessageBoxRecord& r) { boxes.push_back(r); });
  lumora::SetMessageBoxAnswerer(
      [](const lumora::MessageBoxRecord& r) { return std::optional<INT>(r.answer); });
  // Nobody watches: the note form hands the message to the mail program,
  // which a message of this store, without RFC 822 bytes, cannot reach;
  // the note form's own box says so.
  Handle classad(HandleData(MessageIdentity("M", Id("Inbox/Projects", "classad"))));
  EXPECT_EQ(v->RunObject(classad.get()), MAPI_E_NO_SUPPORT);
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].text,
            "No form is installed for messages of the class \"IPM.Microsoft.Classad\".");
  EXPECT_EQ(boxes[1].text, "The message could not be handed to the mail program.");
  EXPECT_EQ(boxes[1].caption, "Message form");

  boxes.clear();
  lumora::SetPersonWatching(true);
  bool seen = false;
  const UINT timer = lumora::SetTimerCallback(0, 0, 10, [&seen](HWND, UINT) {
    const HWND form = FindWindow(nullptr, "Note");
    if (form == 0 || !IsWindowVisible(form)) return;
    seen = true;
    SendMessage(form, WM_COMMAND, IDCANCEL, 0);
  });
  Handle nameless(HandleData(AttachIdentity("M", Note(), "k6", "")));
  EXPECT_EQ(v->RunObject(nameless.get()), 0);
  KillTimer(0, timer);
  lumora::SetPersonWatching(false);
  lumora::SetMessageBoxSink(nullptr);
  lumora::SetMessageBoxAnswerer(nullptr);
  EXPECT_TRUE(seen);
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(programs.Arguments("xdg-open"), "");
  EXPECT_EQ(FindWindow(nullptr, "Display Message Attachment"), 0u);
  size_t written = 0;
  std::error_code ec;
  for (const auto& entry : fs::recursive_directory_iterator(mapi::MailViewFolder(), ec)) {
    written += entry.is_regular_file() ? 1 : 0;
  }
  EXPECT_EQ(written, 0u);
}

TEST_F(MapiMemoryAgentTest, MessagesGiveTheirTextTimeAndAttributes) {
  const Read note = OpenAndRead(v, HandleData(MessageIdentity("M", Note())));
  ASSERT_EQ(note.open_rc, 0);
  EXPECT_EQ(note.text, "plain body");
  EXPECT_EQ(note.time, 900000000u);
  // The highest-ranked author wins, whatever the property order.
  EXPECT_EQ(Attr(note, "author"), "Representing");
  EXPECT_EQ(Attr(note, "from"), "Representing");
  EXPECT_EQ(Attr(note, "custom"), "42");
  EXPECT_EQ(Attr(note, "recipient"), "<none>");
  EXPECT_EQ(Attr(note, "location"), "Mailbox - Ann\\\\Inbox");

  const Read post = OpenAndRead(v, HandleData(MessageIdentity("M", Id("Inbox", "post"))));
  EXPECT_EQ(post.time, 1000u);
  EXPECT_EQ(Attr(post, "keywords"), "red blue");
  EXPECT_EQ(Attr(post, "custom"), "<none>");

  const Read ad = OpenAndRead(v, HandleData(MessageIdentity("M", Id("Inbox/Projects", "classad"))));
  EXPECT_EQ(ad.time, 2000u);
  EXPECT_EQ(Attr(ad, "Asking Price"), "$1234.57");
  EXPECT_EQ(Attr(ad, "Phone"), "555");
  EXPECT_EQ(Attr(ad, "location"), "Mailbox - Ann\\\\Inbox\\Projects");

  // Without any time the message counts as gone.
  const Read timeless = OpenAndRead(v, HandleData(MessageIdentity("M", Id("Inbox", "timeless"))));
  EXPECT_EQ(timeless.open_rc, ERROR_FILE_NOT_FOUND);
  Handle gone(HandleData(MessageIdentity("M", Id("Inbox", "timeless"))));
  EXPECT_EQ(v->keepObject(gone.get(), 0), 0);
  Handle kept(HandleData(MessageIdentity("M", Note())));
  EXPECT_EQ(v->keepObject(kept.get(), 0), 1);
}

TEST_F(MapiMemoryAgentTest, AttachmentsAreReadRawConvertedOrWholeAfterAFailedConversion) {
  const struct {
    const char* key;
    const char* extension;  // as the handle keeps it
    std::string text;
  } cases[] = {
      {"k0", "txt", "text attachment"},
      {"k1", "tcv", "converted:" + std::string(1024, 'b')},  // copied in two reads
      {"k2", "tcv", "fail: not converted"},                  // the converter declines
      {"k3", "tcv", "raw tcvx"},  // "tcvx" has no converter, though its handle says "tcv"
      {"k5", "msg", "inner body"},
  };
  for (const auto& c : cases) {
    const Read r = Attachment(c.key, c.extension);
    ASSERT_EQ(r.open_rc, 0) << c.key;
    EXPECT_EQ(r.text, c.text) << c.key;
    EXPECT_EQ(Attr(r, "location"), "Mailbox - Ann\\\\Inbox") << c.key;
  }
  const Read embedded = Attachment("k5", "msg");
  EXPECT_EQ(Attr(embedded, "subject"), "Inside");
  EXPECT_EQ(Attr(embedded, "author"), "Inner Sender");
  // A forwarded message without a file name is titled by its subject.
  EXPECT_EQ(Attr(embedded, "title"), "Inside");
  EXPECT_EQ(Attr(Attachment("k0", "txt"), "title"), "a.txt");
  // A seek the converted text refuses is reported, not taken as done.
  Handle converted(HandleData(AttachIdentity("M", Note(), "k1", "tcv")));
  void* object = nullptr;
  uint32_t time = 0;
  ASSERT_EQ(v->read.openObject(&object, converted.get(), &time), 0);
  EXPECT_EQ(v->read.seekObject(object, 0, -5), -8);
  EXPECT_EQ(v->read.seekObject(object, 2, -3), 0);
  uint32_t position = 0;
  EXPECT_EQ(v->read.tellObject(object, &position), 0);
  EXPECT_EQ(position, 10u + 1024u - 3u);
  EXPECT_EQ(v->read.closeObject(object), 0);
  // Every copy and text file went with its object.
  EXPECT_TRUE(fs::is_empty(lumora::testing::TestRoot() + "/data/other"));
}

TEST_F(MapiMemoryAgentTest, TwoThreadsReadingConvertedAttachmentsEachGetTheirOwnText) {
  std::string texts[2];
  std::thread threads[2];
  const char* keys[] = {"k1", "k4"};
  for (int t = 0; t < 2; ++t) {
    threads[t] = std::thread([&, t] {
      for (int round = 0; round < 20; ++round) {
        const Read r = Attachment(keys[t], "tcv");
        if (r.text != texts[t] && round > 0) texts[t] = "mixed";
        if (round == 0) texts[t] = r.text;
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(texts[0], "converted:" + std::string(1024, 'b'));
  EXPECT_EQ(texts[1], "converted:second converted");
}

TEST_F(MapiMemoryAgentTest, AnObjectOpenedBeforeAForcedReleaseStillReads) {
  Handle handle(HandleData(MessageIdentity("M", Note())));
  void* object = nullptr;
  uint32_t time = 0;
  ASSERT_EQ(v->read.openObject(&object, handle.get(), &time), 0);
  // Closing a find forces the state down; the opened object keeps what it
  // reads through.
  HANDLE find = nullptr;
  Handle find_buffer(std::string(512, '\0'));
  EXPECT_EQ(v->findFirstObjectHandle("", &find, find_buffer.get(), &time), 0);
  EXPECT_EQ(v->closeFindObjectHandle(find), 0);
  uint8_t buffer[64];
  uint32_t n = 0;
  ASSERT_EQ(v->read.readObject(object, buffer, sizeof buffer, &n), 0);
  EXPECT_EQ(std::string(buffer, buffer + n), "plain body");
  uint32_t used = 0, count = 0;
  std::vector<uint8_t> record(4096);
  EXPECT_EQ(v->read.readObjectAttributes(object, record.data(), 4096, &used, &count), 0);
  EXPECT_EQ(count, 6u);  // subject, title, custom, author, from, location
  EXPECT_EQ(v->read.closeObject(object), 0);
  EXPECT_EQ(v->read.closeObject(object), kRioBadObject);
}

// TIV_MAPI.so through CAgent over a Maildir profile "Maildir".
class MapiAgentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetRegValue(kProductRoot, "AppPath", CString(lumora::testing::BinDir()));
    SetRegValue(kAgentKey.c_str(), "DLL", CString("TIV_MAPI.so"));
    SetRegValue(kAgentKey.c_str(), "Type", 1u);
    SetRegValue(kAgentKey.c_str(), "Enable", 1u);
    SetRegValue((kAgentKey + "\\Roots\\0").c_str(), "Path", CString(""));
  }

  // A Maildir with one message in its cur; returns the message's entry id.
  std::string AddMaildir(const std::string& message) {
    return AddMaildir({message,
                       "From: Ann <a@x>\nSubject: H\nDate: Tue, 14 Jul 1998 10:20:30 -0400\n"
                       "Content-Type: text/html\n\n<p>html <b>only</b></p>\n"});
  }

  // A Maildir with these messages in its cur, named 1.m, 2.m and so on;
  // returns the first one's entry id.
  std::string AddMaildir(const std::vector<std::string>& messages) {
    const std::string dir = lumora::testing::TestRoot() + "/maildir";
    for (const char* sub : {"cur", "new", "tmp"}) fs::create_directories(dir + "/" + sub);
    for (size_t i = 0; i < messages.size(); ++i) {
      std::ofstream(dir + "/cur/" + std::to_string(i + 1) + ".m:2,S", std::ios::binary)
          << messages[i];
    }
    HKEY key = nullptr;
    EXPECT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\Mail Profiles\\Maildir\\Stores\\Main", 0,
                             nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    for (auto [name, value] :
         {std::pair<const char*, std::string>{"Path", dir}, {"DisplayName", "Mail"}}) {
      RegSetValueEx(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                    static_cast<DWORD>(value.size() + 1));
    }
    RegCloseKey(key);
    // The store's uid is written at its first logon.
    MAPIInitialize(nullptr);
    MapiRef<IMAPISession> session;
    EXPECT_EQ(MAPILogonEx(0, "Maildir", nullptr, MAPI_EXTENDED, session.put()), S_OK);
    const auto profile = mapi::LoadProfile("Maildir");
    session.reset();
    MAPIUninitialize();
    return mapi::EncodeEntryId({profile->stores[0]->uid, mapi::kEntryMessage, "", "1.m"});
  }

  // Every object the crawl lists, opened and read in the crawl's order, by
  // its message's file.
  std::map<std::string, std::vector<Read>> Crawl(const AGENT_VECTORS* v) {
    std::map<std::string, std::vector<Read>> objects;
    HANDLE find = nullptr;
    uint32_t time = 0;
    Handle buffer(std::string(4096, '\0'));
    for (int32_t rc = v->findFirstObjectHandle("", &find, buffer.get(), &time); rc == 0;
         rc = v->findNextObjectHandle(find, buffer.get(), &time)) {
      const std::string data(buffer.bytes.begin() + 4,
                             buffer.bytes.begin() + 4 + buffer.get()->size);
      buffer = Handle(std::string(4096, '\0'));
      const auto identity = ParseHandle(Handle(data).get());
      EXPECT_TRUE(identity);
      if (!identity) continue;
      const Read r = OpenAndRead(v, data);
      EXPECT_EQ(r.open_rc, 0);
      objects[mapi::DecodeEntryId(identity->entryId)->message].push_back(r);
    }
    EXPECT_EQ(v->closeFindObjectHandle(find), 0);
    return objects;
  }

  const AGENT_VECTORS* Load(CAgent& agents) {
    agents.Load(nullptr, TIVClientDefault);
    for (uint32_t i = 0; i < agents.GetCountTotal(); ++i) {
      if (agents[i].enabled == 1) return agents[i].vectors;
    }
    ADD_FAILURE() << "no agent loaded";
    return nullptr;
  }
};

TEST_F(MapiAgentTest, SlotsAnswerTheirEdgeCases) {
  const std::string id = AddMaildir(
      "From: Ann <a@x>\nSubject: Empty\nDate: Tue, 14 Jul 1998 "
      "10:20:30 -0400\n\n");
  CAgent agents;
  const AGENT_VECTORS* v = Load(agents);
  ASSERT_NE(v, nullptr);
  EXPECT_STREQ(agents[0].displayName.str().c_str(), "Outlook 98 Mail/Exchange");

  {
    // A second initAgent in the process hands out the same table and name;
    // only the last terminateAgent ends the agent.
    CAgent second;
    EXPECT_EQ(Load(second), v);
    EXPECT_STREQ(second[0].displayName.str().c_str(), "Outlook 98 Mail/Exchange");
    second.Unload();
  }

  char names[200];
  uint32_t needed = 0, count = 0;
  EXPECT_EQ(v->getAttributeNames(names, 0, &needed, &count), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(count, 11u);
  EXPECT_EQ(needed, 121u);
  ASSERT_EQ(v->getAttributeNames(names, 121, &needed, &count), 0);
  std::vector<std::string> listed;
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t offset = 0;
    std::memcpy(&offset, names + 4 * i, 4);
    listed.emplace_back(names + offset);
  }
  EXPECT_EQ(listed,
            (std::vector<std::string>{"title", "to", "from", "custom", "cc", "conversation",
                                      "topic", "recipient", "location", "author", "subject"}));

  Handle handle(HandleData(MessageIdentity("Maildir", id)));
  void* object = nullptr;
  uint32_t time = 0;
  ASSERT_EQ(v->read.openObject(&object, handle.get(), &time), 0);
  EXPECT_EQ(time, 900426030u);
  uint8_t buffer[8];
  uint32_t n = 99;
  EXPECT_EQ(v->read.readObject(object, buffer, 0, &n), 0);
  EXPECT_EQ(n, 0u);
  EXPECT_EQ(v->read.readObject(object, buffer, sizeof buffer, &n), kRioEndOfData);
  uint32_t position = 99;
  EXPECT_EQ(v->read.tellObject(object, &position), 0);
  EXPECT_EQ(position, 0u);
  EXPECT_EQ(v->read.seekObject(object, 3, 0), kRioBadObject);
  EXPECT_EQ(v->read.seekObject(object, 0, 0), 0);
  EXPECT_EQ(v->read.getInfoObject(object, 0, nullptr), 42);
  EXPECT_EQ(v->read.closeObject(object), 0);
  EXPECT_EQ(v->read.readObject(object, buffer, 1, &n), kRioBadObject);

  Handle malformed(HandleData(MessageIdentity("Maildir", id)).substr(0, 20));
  object = nullptr;
  EXPECT_EQ(v->read.openObject(&object, malformed.get(), &time), ERROR_INVALID_HANDLE);
  EXPECT_EQ(object, reinterpret_cast<void*>(-1));
  EXPECT_EQ(v->keepObject(malformed.get(), 0), 0);
  EXPECT_EQ(v->keepObject(handle.get(), 0), 1);
  agents.Unload();
}

// Without a profile there is no MAPI: nothing opens, and showing says so
// in its one box.
TEST_F(MapiAgentTest, WithoutAProfileNothingOpensAndShowingSaysSo) {
  CAgent agents;
  const AGENT_VECTORS* v = Load(agents);
  ASSERT_NE(v, nullptr);
  Handle handle(HandleData(MessageIdentity("Nobody", "x")));
  void* object = nullptr;
  uint32_t time = 0;
  EXPECT_EQ(v->read.openObject(&object, handle.get(), &time), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(object, reinterpret_cast<void*>(-1));
  std::vector<lumora::MessageBoxRecord> boxes;
  lumora::SetMessageBoxSink([&boxes](const lumora::MessageBoxRecord& r) { boxes.push_back(r); });
  EXPECT_EQ(v->RunObject(handle.get()), ERROR_FILE_NOT_FOUND);
  lumora::SetMessageBoxSink(nullptr);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "Unable to detect an Exchange Service on this machine");
  EXPECT_EQ(boxes[0].caption, "Display Exchange Object");
  agents.Unload();
}

TEST_F(MapiAgentTest, AMaildirMessageHasItsAttributesByteForByteAndItsTrueTime) {
  const std::string id = AddMaildir(
      "From: Ann <a@x>\nTo: Bob <b@x>, Cy <c@x>\nSubject: Hi\n"
      "Date: Tue, 14 Jul 1998 10:20:30 -0400\n\nHello there\n");
  lumora::testing::ScopedTz zone("UTC");
  for (const char* tz : {"UTC", "America/New_York"}) {
    zone.Set(tz);
    CAgent agents;
    const AGENT_VECTORS* v = Load(agents);
    ASSERT_NE(v, nullptr);
    const Read r = OpenAndRead(v, HandleData(MessageIdentity("Maildir", id)));
    ASSERT_EQ(r.open_rc, 0);
    EXPECT_EQ(r.time, 900426030u) << tz;
    EXPECT_EQ(r.text, "Hello there\n");
    const std::string html_id = id.substr(0, id.size() - 3) + "2.m";  // the same store and folder
    const Read html = OpenAndRead(v, HandleData(MessageIdentity("Maildir", html_id)));
    EXPECT_NE(html.text.find("only"), std::string::npos) << html.text;
    EXPECT_EQ(html.text.find("<b>"), std::string::npos) << html.text;
    EXPECT_EQ(r.attributes,
              (std::vector<std::pair<std::string, std::string>>{{"subject", "Hi"},
                                                                {"title", "Hi"},
                                                                {"author", "Ann"},
                                                                {"from", "Ann"},
                                                                {"recipient", "Bob Cy"},
                                                                {"to", "Bob Cy"},
                                                                {"location", "Mail\\\\Inbox"}}));
    EXPECT_EQ(r.record.size(), 192u);
    EXPECT_EQ(std::vector<uint8_t>(r.record.begin(), r.record.begin() + 16),
              (std::vector<uint8_t>{7, 0, 0, 0, 8, 0, 0, 0, 's', 'u', 'b', 'j', 'e', 'c', 't', 0}));
    agents.Unload();
  }
}

// Each message of a Maildir is found by the word only it holds, in the
// text or attributes of the message or of the message forwarded inside it
// (an object of its own), as the crawl finds and reads them: a folded
// subject's second line, a bare text part, a forwarded message, a
// sender's name with an empty address.
TEST_F(MapiAgentTest, EveryMessageIsReadWhole) {
  std::vector<std::string> messages;
  for (const auto& m : mime_test::kWholeMail) messages.emplace_back(m.message);
  AddMaildir(messages);
  CAgent agents;
  const AGENT_VECTORS* v = Load(agents);
  ASSERT_NE(v, nullptr);
  // The words of each message's objects, by the message's file.
  std::map<std::string, std::string> words;
  for (const auto& [message, objects] : Crawl(v)) {
    for (const Read& r : objects) {
      std::string& text = words[message];
      text += r.text;
      for (const auto& [name, value] : r.attributes) text += "\n" + value;
    }
  }
  ASSERT_EQ(words.size(), messages.size());
  for (size_t i = 0; i < messages.size(); ++i) {
    const auto& m = mime_test::kWholeMail[i];
    SCOPED_TRACE(m.kind);
    std::string text = words[std::to_string(i + 1) + ".m"];
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const auto& other : mime_test::kWholeMail) {
      EXPECT_EQ(text.find(other.word) != std::string::npos, &other == &m) << other.word << text;
    }
  }
  agents.Unload();
}

// The inputs the fuzz targets broke on sit in a Maildir between a plain
// message and one forwarding another: the crawl lists and reads every
// object, the plain message whole, and the forwarded message is titled by
// its own subject.
TEST_F(MapiAgentTest, AMessageTheReaderOnceBrokeOnLeavesTheOthersRead) {
  std::vector<std::string> messages = {
      "From: Ann <a@x>\nSubject: Plain\nDate: Tue, 14 Jul 1998 10:20:30 -0400\n\n"
      "plain wrenfield words\n"};
  for (const auto& find : mime_test::kFuzzFinds) messages.emplace_back(find.bytes);
  messages.emplace_back(
      "From: Ann <a@x>\nSubject: Fw: a survey\nDate: Tue, 14 Jul 1998 10:23:30 +0000\n"
      "MIME-Version: 1.0\nContent-Type: multipart/mixed; boundary=\"b\"\n\n"
      "--b\nContent-Type: text/plain\n\nSee below.\n"
      "--b\nContent-Type: message/rfc822\n\n"
      "From: Ilse <ilse@example.org>\nSubject: Cobblefinch survey\n\nthe counts\n--b--\n");
  AddMaildir(messages);
  CAgent agents;
  const AGENT_VECTORS* v = Load(agents);
  ASSERT_NE(v, nullptr);
  std::map<std::string, std::vector<Read>> objects = Crawl(v);
  ASSERT_EQ(objects.size(), messages.size());
  ASSERT_EQ(objects["1.m"].size(), 1u);
  EXPECT_EQ(objects["1.m"][0].text, "plain wrenfield words\n");
  const std::string forwarding = std::to_string(messages.size()) + ".m";
  ASSERT_EQ(objects[forwarding].size(), 2u);
  EXPECT_EQ(Attr(objects[forwarding][1], "title"), "Cobblefinch survey");
  agents.Unload();
}

// A delivery report is listed as its message alone, titled by its subject
// and found by its text: its status and returned-header parts carry no
// file name an indexed type would give, and their field-shaped lines are
// text, not the header of a message inside it.
TEST_F(MapiAgentTest, ADeliveryReportIsListedAsItsMessage) {
  AddMaildir(std::vector<std::string>{
      "From: Mail Delivery System <MAILER-DAEMON@example.org>\nTo: ann@example.org\n"
      "Subject: BANNED contents from you\nDate: Tue, 14 Jul 1998 10:20:30 +0000\n"
      "MIME-Version: 1.0\n"
      "Content-Type: multipart/report; report-type=delivery-status; boundary=\"r\"\n\n"
      "--r\nContent-Type: text/plain; charset=us-ascii\n\n"
      "Your message to Bob Quillfeather was stopped by the Firewall.\n\n"
      "--r\nContent-Type: message/delivery-status\n\n"
      "Reporting-MTA: dns; mx.example.org\n\n"
      "Final-Recipient: rfc822; bob@example.org\nAction: failed\nStatus: 5.7.0\n\n"
      "--r\nContent-Type: text/rfc822-headers\n\n"
      "From: Ann <ann@example.org>\nTo: Bob Quillfeather <bob@example.org>\n"
      "Subject: Quarterly figures\n\n"
      "--r--\n"});
  CAgent agents;
  const AGENT_VECTORS* v = Load(agents);
  ASSERT_NE(v, nullptr);
  std::map<std::string, std::vector<Read>> objects = Crawl(v);
  ASSERT_EQ(objects.size(), 1u);
  const std::vector<Read>& listed = objects.begin()->second;
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(Attr(listed[0], "title"), "BANNED contents from you");
  EXPECT_EQ(listed[0].text, "Your message to Bob Quillfeather was stopped by the Firewall.\n");
  agents.Unload();
}

}  // namespace
}  // namespace mapi_agent
