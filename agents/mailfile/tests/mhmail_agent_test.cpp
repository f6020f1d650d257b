// The mail-file agent as its callers see it: TIV_MHMAIL.so loaded through
// CAgent under each program's key and driven through its slots, over two
// mailboxes per program made here.
#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "agents/mailfile/CMHAgent.h"
#include "agents/mailfile/CMailDialog.h"
#include "agents/mailfile/CMailMsg.h"
#include "agents/mailfile/mail_handle.h"
#include "agents/mailfile/mail_texts.h"
#include "agents/mime/tests/whole_mail.h"
#include "common/ACDR.h"
#include "common/CAgent.h"
#include "common/common_library.h"
#include "common/reg_helpers.h"
#include "platform/coding.h"
#include "platform/controls/dialog.h"
#include "platform/controls/folder_picker.h"
#include "platform/controls/help.h"
#include "platform/controls/message_box.h"
#include "platform/files/dir_walk.h"
#include "platform/kernel/clock.h"
#include "platform/kernel/work_count.h"
#include "platform/shell/system_image_list.h"
#include "platform/testing/recording_programs.h"
#include "platform/testing/scoped_clock.h"
#include "platform/testing/scoped_tz.h"
#include "platform/testing/test_root.h"
#include "platform/view/view_server.h"
#include "platform/windows/message.h"
#include "platform/windows/message_param.h"
#include "platform/windows/person.h"
#include "platform/windows/window.h"

namespace mailfile {
namespace {

namespace fs = std::filesystem;

const std::string kAgents = kAgentsKey;

void WriteFile(const std::string& path, const std::string& bytes) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// A mailbox's bytes: its messages with the program's framing, and where
// each message's bytes lie.
struct Mailbox {
  std::string bytes;
  std::vector<std::pair<uint32_t, uint32_t>> spans;
};

struct Program {
  const char* subkey;
  uint32_t type;
  const char* display_name;
  const char* mailbox;  // file name of a mailbox; `control` is its control file
  const char* control;
  std::string before_file;     // bytes before the first message
  std::string before_message;  // framing before every message
  std::string between;         // framing between messages
};

const Program kPrograms[] = {
    {"MHEudora", 3, "Eudora Mail", ".mbx", ".toc", "", "From ???@???", ""},
    {"MHInternet", 5, "Outlook Express/Internet Mail", "", ".snm", "",
     std::string("\x00\x7F\x00\x7F", 4), ""},
    {"MHNetscape", 4, "Netscape Mail", "", ".snm", "", "From - Mon Jul 13 10:20:30 1998\n", ""},
    {"MHPegasus", 6, "Pegasus Mail", ".pmm", ".pmi", std::string(128, 'h'), "", "\n\n\x1A"},
};

Mailbox Frame(const Program& p, const std::vector<std::string>& messages) {
  Mailbox box;
  box.bytes = p.before_file;
  for (size_t i = 0; i < messages.size(); ++i) {
    if (i > 0) box.bytes += p.between;
    box.bytes += p.before_message;
    box.spans.emplace_back(static_cast<uint32_t>(box.bytes.size()),
                           static_cast<uint32_t>(messages[i].size()));
    box.bytes += messages[i];
  }
  return box;
}

std::string Message(const std::string& subject, const std::string& body,
                    const std::string& date = "Tue, 14 Jul 1998 10:20:30 -0400") {
  std::string m =
      "Return-Path: <ann@example.org>\nFrom: Ann <ann@example.org>\nTo: bob@example.org\n"
      "Cc: cy@example.org\nSubject: " +
      subject + "\n";
  if (!date.empty()) m += "Date: " + date + "\n";
  return m + "\n" + body;
}

// The mailbox `name` of program `p` in `dir` with its control file; the
// path of the mailbox file.
std::string WriteMailbox(const Program& p, const std::string& dir, const std::string& name,
                         const Mailbox& box) {
  const std::string path = dir + "/" + name + p.mailbox;
  WriteFile(path, box.bytes);
  WriteFile(dir + "/" + name + p.control, "control");
  return path;
}

void SetAge(const std::string& path, int seconds_ago) {
  fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::seconds(seconds_ago));
}

// Waits until the change times of `paths` lie two seconds back: a handle
// made from then on holds its mailbox's time as it stands (one made within
// a second of a change holds a second less).
void Settle(const std::vector<std::string>& paths) {
  ASSERT_TRUE(lumora::testing::Eventually([&] {
    for (const std::string& path : paths) {
      const auto version = lumora::VersionOfFile(path);
      if (!version || version->ctime_ns / 1000000000 + 2 > std::time(nullptr)) return false;
    }
    return true;
  }));
}

std::string AgentKey(const char* subkey) { return kAgents + "\\" + subkey; }

void Register(const Program& p, const std::string& mail_dir) {
  SetRegValue(kProductRoot, "AppPath", CString(lumora::testing::BinDir()));
  const std::string key = AgentKey(p.subkey);
  SetRegValue(key.c_str(), "DLL", CString("TIV_MHMAIL.so"));
  SetRegValue(key.c_str(), "Type", p.type);
  SetRegValue(key.c_str(), "Enable", 1u);
  SetRegValue(key.c_str(), "MailPath", CString(mail_dir));
  SetRegValue((key + "\\Roots\\0").c_str(), "Path", CString(""));
}

// The vectors of the one enabled agent.
const AGENT_VECTORS* Enabled(CAgent& agents) {
  for (uint32_t i = 0; i < agents.GetCountTotal(); ++i) {
    if (agents[i].enabled == 1) return agents[i].vectors;
  }
  ADD_FAILURE() << "no agent loaded";
  return nullptr;
}

struct HandleBuffer {
  explicit HandleBuffer(uint32_t capacity) { Resize(capacity); }
  void Resize(uint32_t capacity) {
    bytes.assign(4 + capacity, 0);
    get()->size = capacity;
  }
  OBJECT_HANDLE* get() { return reinterpret_cast<OBJECT_HANDLE*>(bytes.data()); }
  std::vector<unsigned char> Used() { return {bytes.begin(), bytes.begin() + 4 + get()->size}; }
  std::vector<unsigned char> bytes;
};

struct Found {
  std::vector<unsigned char> handle;
  uint32_t doc_time;
};

// The indexer's crawl, each call starting with a buffer of 8 bytes: every
// call first answers 122 with the size, then fills the grown buffer.
std::vector<Found> Crawl(const AGENT_VECTORS* v) {
  std::vector<Found> found;
  HANDLE find = nullptr;
  uint32_t doc_time = 0;
  HandleBuffer buffer(8);
  int32_t rc = v->findFirstObjectHandle("", &find, buffer.get(), &doc_time);
  if (rc == ERROR_NO_MORE_FILES) return found;
  EXPECT_EQ(rc, ERROR_INSUFFICIENT_BUFFER);
  buffer.Resize(buffer.get()->size);
  rc = v->findFirstObjectHandle("", &find, buffer.get(), &doc_time);
  while (rc == 0) {
    found.push_back({buffer.Used(), doc_time});
    buffer.Resize(8);
    rc = v->findNextObjectHandle(find, buffer.get(), &doc_time);
    if (rc == ERROR_INSUFFICIENT_BUFFER) {
      buffer.Resize(buffer.get()->size);
      rc = v->findNextObjectHandle(find, buffer.get(), &doc_time);
      EXPECT_NE(rc, ERROR_INSUFFICIENT_BUFFER);
    }
  }
  EXPECT_EQ(rc, ERROR_NO_MORE_FILES);
  EXPECT_EQ(v->closeFindObjectHandle(find), 0);
  EXPECT_EQ(v->findNextObjectHandle(find, buffer.get(), &doc_time), ERROR_INVALID_HANDLE);
  return found;
}

// What an enumeration of `agent` itself gives, into a buffer of 4096 bytes.
std::vector<Found> Enumerate(CMHAgent& agent) {
  std::vector<Found> found;
  HANDLE find = nullptr;
  uint32_t doc_time = 0;
  HandleBuffer buffer(4096);
  for (int32_t rc = agent.findFirst(&find, buffer.get(), &doc_time); rc == 0;
       rc = agent.findNext(find, buffer.get(), &doc_time)) {
    found.push_back({buffer.Used(), doc_time});
    buffer.Resize(4096);
  }
  agent.closeFind(find);
  return found;
}

OBJECT_HANDLE* AsHandle(std::vector<unsigned char>& bytes) {
  return reinterpret_cast<OBJECT_HANDLE*>(bytes.data());
}

std::string HandlePath(const std::vector<unsigned char>& h) {
  return reinterpret_cast<const char*>(h.data() + 20);
}

// Opens, reads in blocks of 7 bytes, takes the attribute record and closes.
struct Read {
  int32_t open_rc = 0;
  uint32_t doc_time = 0;
  std::string text;
  std::map<std::string, std::string> attributes;
};

Read OpenAndRead(const AGENT_VECTORS* v, std::vector<unsigned char> handle) {
  Read r;
  void* object = nullptr;
  r.open_rc = v->read.openObject(&object, AsHandle(handle), &r.doc_time);
  if (r.open_rc != 0) return r;
  char block[7];
  uint32_t n = 0;
  while (v->read.readObject(object, reinterpret_cast<uint8_t*>(block), sizeof block, &n) == 0) {
    r.text.append(block, n);
  }
  std::vector<uint8_t> record(4096);
  uint32_t used = 0, count = 0;
  EXPECT_EQ(v->read.readObjectAttributes(object, record.data(), 4096, &used, &count), 0);
  EXPECT_EQ(count, 7u);
  ACDR in(record.data(), used, 0, 1, 0);
  int32_t total = 0;
  in.readLong(total);
  for (int32_t i = 0; i < total; ++i) {
    CString name, value;
    uint32_t kind = 0;
    in >> name >> value;
    in.readULong(kind);
    r.attributes[name.str()] = value.str();
  }
  EXPECT_EQ(v->read.closeObject(object), 0);
  EXPECT_EQ(v->read.readObject(object, reinterpret_cast<uint8_t*>(block), 1, &n), kRioBadObject);
  return r;
}

class MailAgentTest : public ::testing::Test {
 protected:
  void SetUp() override { root_ = lumora::RealPath(lumora::testing::TestRoot()); }
  lumora::testing::ScopedTz zone_{"UTC"};
  std::string root_;
};

constexpr uint32_t k14Jul1998 = 900411630;  // 10:20:30 local (UTC)
constexpr uint32_t k1Feb1971 = 34214400;    // 00:00:00 local (UTC)

TEST_F(MailAgentTest, EveryProgramEnumeratesOpensAndReadsItsMessages) {
  const std::vector<std::string> in = {Message("First note", "alpha words\nsecond line\n"),
                                       Message("Second note", "beta words\n", "")};
  const std::vector<std::string> out = {Message("Sent note", "gamma words\n")};
  std::vector<std::string> paths;
  for (const Program& p : kPrograms) {
    const std::string dir = root_ + "/" + p.subkey;
    paths.push_back(WriteMailbox(p, dir, "In", Frame(p, in)));
    paths.push_back(WriteMailbox(p, dir + "/sub", "Out", Frame(p, out)));
    SetAge(paths[paths.size() - 2], 100);
    SetAge(paths.back(), 100);
  }
  Settle(paths);
  for (const Program& p : kPrograms) {
    SCOPED_TRACE(p.subkey);
    const std::string dir = root_ + "/" + p.subkey;
    const Mailbox in_box = Frame(p, in);
    const Mailbox out_box = Frame(p, out);
    const std::string in_path = dir + "/In" + p.mailbox;
    const std::string out_path = dir + "/sub/Out" + p.mailbox;
    Register(p, dir);

    CAgent agents;
    agents.Load(nullptr, TIVClientDefault);
    ASSERT_EQ(agents.GetCountEnabled(), 1u);
    EXPECT_EQ(agents[0].displayName, p.display_name);
    const AGENT_VECTORS* v = agents[0].vectors;

    const std::vector<Found> found = Crawl(v);
    ASSERT_EQ(found.size(), 3u);
    const struct {
      std::string path;
      std::pair<uint32_t, uint32_t> span;
      std::string message;
      uint32_t doc_time;
      std::string subject;
      std::string body;
    } kExpected[] = {
        {in_path, in_box.spans[0], in[0], k14Jul1998, "First note", "alpha words\nsecond line\n"},
        {in_path, in_box.spans[1], in[1], k1Feb1971, "Second note", "beta words\n"},
        {out_path, out_box.spans[0], out[0], k14Jul1998, "Sent note", "gamma words\n"},
    };
    for (size_t i = 0; i < 3; ++i) {
      const auto& e = kExpected[i];
      SCOPED_TRACE(e.subject);
      // The handle byte for byte.
      std::vector<unsigned char> expected(4 + e.path.size() + 18, 0);
      char* d = reinterpret_cast<char*>(expected.data());
      lumora::EncodeFixed32(d, static_cast<uint32_t>(e.path.size() + 18));
      lumora::EncodeFixed32(d + 4, CMailMsg::Checksum(e.message));
      lumora::EncodeFixed32(d + 8, e.span.first);
      lumora::EncodeFixed32(d + 12, e.span.second);
      lumora::EncodeFixed32(d + 16, MailboxTime(e.path));
      std::copy(e.path.begin(), e.path.end(), expected.begin() + 20);
      EXPECT_EQ(found[i].handle, expected);
      EXPECT_EQ(found[i].doc_time, e.doc_time);
      EXPECT_EQ(
          v->keepObject(AsHandle(const_cast<std::vector<unsigned char>&>(found[i].handle)), 0), 1);

      Read r = OpenAndRead(v, found[i].handle);
      ASSERT_EQ(r.open_rc, 0);
      EXPECT_EQ(r.doc_time, e.doc_time);
      EXPECT_EQ(r.text, e.body);
      EXPECT_EQ(r.attributes["subject"], e.subject);
      EXPECT_EQ(r.attributes["title"], e.subject);
      EXPECT_EQ(r.attributes["location"], e.path);
      EXPECT_EQ(r.attributes["from"], "Ann <ann@example.org>");
      EXPECT_EQ(r.attributes["author"], "Ann <ann@example.org>");
      EXPECT_EQ(r.attributes["to"], "bob@example.org");
      EXPECT_EQ(r.attributes["cc"], "cy@example.org");
    }

    // The attribute names: seven 32-bit offsets and the names, 69 bytes.
    char names[69];
    uint32_t needed = 0, count = 0;
    EXPECT_EQ(v->getAttributeNames(names, 68, &needed, &count), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(needed, 69u);
    ASSERT_EQ(v->getAttributeNames(names, 69, &needed, &count), 0);
    EXPECT_EQ(count, 7u);
    std::vector<std::string> listed;
    for (uint32_t k = 0; k < count; ++k)
      listed.push_back(names + lumora::DecodeFixed32(names + 4 * k));
    EXPECT_EQ(listed, (std::vector<std::string>{"subject", "title", "location", "to", "from", "cc",
                                                "author"}));
    // Every program's objects are mail messages, with the message type's
    // icon in both system lists.
    int32_t small_icon = -1, large_icon = -1;
    EXPECT_EQ(v->getObjectIcon(nullptr, &small_icon, &large_icon), 0);
    EXPECT_EQ(lumora::SystemImageType(large_icon), "message/rfc822");
    EXPECT_EQ(small_icon, large_icon);
    agents.Unload();
    RegDeleteTree(HKEY_LOCAL_MACHINE, AgentKey(p.subkey).c_str());
  }
}

// Each message of a mailbox is found by the word only it holds, in its
// text or attributes, where a mail program shows the word: a folded
// subject's second line, a bare text part, a forwarded message, a
// sender's name with an empty address.
TEST_F(MailAgentTest, EveryMessageIsReadWhole) {
  const Program& p = kPrograms[2];
  const std::string dir = root_ + "/whole";
  std::vector<std::string> messages;
  for (const auto& m : mime_test::kWholeMail) messages.emplace_back(m.message);
  SetAge(WriteMailbox(p, dir, "Inbox", Frame(p, messages)), 100);
  Register(p, dir);
  CAgent agents;
  agents.Load(nullptr, TIVClientDefault);
  const AGENT_VECTORS* v = Enabled(agents);
  ASSERT_NE(v, nullptr);
  const std::vector<Found> found = Crawl(v);
  ASSERT_EQ(found.size(), messages.size());
  for (size_t i = 0; i < found.size(); ++i) {
    const auto& m = mime_test::kWholeMail[i];
    SCOPED_TRACE(m.kind);
    const Read r = OpenAndRead(v, found[i].handle);
    ASSERT_EQ(r.open_rc, 0);
    std::string words = r.text;
    for (const auto& [name, value] : r.attributes) words += "\n" + value;
    for (char& c : words) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const auto& other : mime_test::kWholeMail) {
      EXPECT_EQ(words.find(other.word) != std::string::npos, &other == &m) << other.word << words;
    }
  }
  agents.Unload();
}

TEST_F(MailAgentTest, LongMailboxPathGivesA278ByteHandle) {
  const Program& p = kPrograms[2];
  // 260 characters: the folders padded to fit.
  std::string dir = root_ + "/m";
  const size_t rest = 260 - dir.size() - 1 - std::string("Inbox").size();
  ASSERT_GT(rest, 10u);
  const std::string padding(rest - 1, 'd');
  dir += "/" + padding.substr(0, padding.size() / 2) + "/" + padding.substr(padding.size() / 2 + 1);
  dir = root_ + "/m/" + padding.substr(0, padding.size() / 2);
  dir += "/" + std::string(rest - 2 - padding.size() / 2, 'e');
  const std::string path = WriteMailbox(p, dir, "Inbox", Frame(p, {Message("s", "b\n")}));
  ASSERT_EQ(path.size(), 260u);
  Register(p, root_ + "/m");
  CAgent agents;
  agents.Load(nullptr, TIVClientDefault);
  const std::vector<Found> found = Crawl(agents[0].vectors);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(lumora::DecodeFixed32(reinterpret_cast<const char*>(found[0].handle.data())), 278u);
  EXPECT_EQ(found[0].handle.size(), 282u);
  EXPECT_EQ(HandlePath(found[0].handle), path);
}

// What the message boxes said.
class Boxes {
 public:
  Boxes() {
    lumora::SetMessageBoxSink([this](const lumora::MessageBoxRecord& r) { seen.push_back(r); });
  }
  ~Boxes() { lumora::SetMessageBoxSink(nullptr); }
  std::vector<lumora::MessageBoxRecord> seen;
};

TEST_F(MailAgentTest, ChangedMailboxesAreNotKeptAndStaleHandlesDoNotOpen) {
  const Program& p = kPrograms[2];
  const std::string dir = root_ + "/mail";
  const std::string in_path =
      WriteMailbox(p, dir, "Inbox", Frame(p, {Message("one", "1\n"), Message("two", "2\n")}));
  const std::string out_path = WriteMailbox(p, dir, "Sent", Frame(p, {Message("three", "3\n")}));
  SetAge(in_path, 100);
  SetAge(out_path, 100);
  Settle({in_path, out_path});
  Register(p, dir);
  CAgent agents;
  agents.Load(nullptr, TIVClientDefault);
  const AGENT_VECTORS* v = agents[0].vectors;
  std::vector<Found> found = Crawl(v);
  ASSERT_EQ(found.size(), 3u);
  ASSERT_EQ(HandlePath(found[2].handle), out_path);

  // A message appended to the inbox.
  std::ofstream(in_path, std::ios::binary | std::ios::app)
      << "From - Mon Jul 13 10:20:30 1998\n" + Message("new", "4\n");
  EXPECT_EQ(v->keepObject(AsHandle(found[0].handle), 0), 0);
  EXPECT_EQ(v->keepObject(AsHandle(found[1].handle), 0), 0);
  EXPECT_EQ(v->keepObject(AsHandle(found[2].handle), 0), 1);
  // Its earlier messages still open: the bytes are where they were.
  EXPECT_EQ(OpenAndRead(v, found[1].handle).text, "2\n");

  // The other mailbox removed.
  fs::remove(out_path);
  EXPECT_EQ(v->keepObject(AsHandle(found[2].handle), 0), 0);

  // The inbox rewritten shorter: the second message's range is gone.
  WriteFile(in_path, "From - Mon Jul 13 10:20:30 1998\n" + Message("one", "1\n"));
  void* object = nullptr;
  uint32_t doc_time = 0;
  EXPECT_EQ(v->read.openObject(&object, AsHandle(found[1].handle), &doc_time), 110);
  EXPECT_EQ(object, reinterpret_cast<void*>(-1));
  {
    Boxes boxes;
    EXPECT_EQ(v->RunObject(AsHandle(found[1].handle)), 0);
    ASSERT_EQ(boxes.seen.size(), 1u);
    EXPECT_EQ(boxes.seen[0].text,
              "The mail message could not be found.\nEither the message has been deleted or the "
              "mailbox has been compacted.\nPlease reindex your mail and issue the search request "
              "again.");
    EXPECT_EQ(boxes.seen[0].caption, "Netscape Mail");
  }
  // Same bytes elsewhere in the file, another checksum: also gone.
  WriteFile(in_path, "From - Mon Jul 13 10:20:30 1998\n" + Message("One", "1\n") +
                         "From - Mon Jul 13 10:20:30 1998\n" + Message("TWO", "2\n"));
  EXPECT_EQ(v->read.openObject(&object, AsHandle(found[1].handle), &doc_time), 110);

  // Handles from outside that are no handles: a mailbox that does not open.
  std::vector<unsigned char> short_handle(found[0].handle.begin(), found[0].handle.begin() + 21);
  AsHandle(short_handle)->size = 17;
  std::vector<unsigned char> no_nul = found[0].handle;
  std::fill(no_nul.begin() + 20, no_nul.end(), 'x');
  for (auto* h : {&short_handle, &no_nul}) {
    object = nullptr;
    EXPECT_EQ(v->read.openObject(&object, AsHandle(*h), &doc_time), -1);
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(v->RunObject(AsHandle(*h)), 110);
    EXPECT_EQ(v->keepObject(AsHandle(*h), 0), 0);
  }
  // An object pointer that is none of the agent's.
  int not_an_object = 0;
  uint32_t n = 0;
  uint8_t byte;
  EXPECT_EQ(v->read.readObject(&not_an_object, &byte, 1, &n), kRioBadObject);
  EXPECT_EQ(v->read.closeObject(&not_an_object), kRioBadObject);
}

// A mailbox whose bytes change while its modification time goes back (a
// backup restored with its times, over the file as `cp -p` does or renamed
// over it as `rsync -t` does) keeps none of its indexed messages; the
// messages it holds now are kept once indexed.
TEST_F(MailAgentTest, AMailboxRestoredWithAnOlderTimeKeepsNoneOfItsOldMessages) {
  const Program& p = kPrograms[2];
  const std::string dir = root_ + "/restored";
  const Mailbox now = Frame(p, {Message("one", "1\n"), Message("two", "2\n")});
  const Mailbox backup = Frame(p, {Message("ONE", "1\n"), Message("TWO", "2\n")});
  ASSERT_EQ(now.spans, backup.spans);
  const std::string copied = WriteMailbox(p, dir, "Inbox", now);
  const std::string synced = WriteMailbox(p, dir, "Sent", now);
  SetAge(copied, 100);
  SetAge(synced, 100);
  Settle({copied, synced});
  Register(p, dir);
  CNetscapeAgent agent(MailProgram::kNetscape, AgentKey(p.subkey), "EN");
  std::vector<Found> found = Enumerate(agent);
  ASSERT_EQ(found.size(), 4u);
  for (Found& f : found) EXPECT_EQ(agent.keepObject(AsHandle(f.handle)), 1);

  WriteFile(copied, backup.bytes);
  SetAge(copied, 200);
  WriteFile(dir + "/Sent.restored", backup.bytes);
  SetAge(dir + "/Sent.restored", 200);
  fs::rename(dir + "/Sent.restored", synced);
  for (Found& f : found) {
    SCOPED_TRACE(HandlePath(f.handle));
    EXPECT_EQ(agent.keepObject(AsHandle(f.handle)), 0);
  }

  Settle({copied, synced});
  found = Enumerate(agent);
  ASSERT_EQ(found.size(), 4u);
  for (Found& f : found) {
    SCOPED_TRACE(HandlePath(f.handle));
    EXPECT_EQ(agent.keepObject(AsHandle(f.handle)), 1);
    void* object = nullptr;
    uint32_t doc_time = 0;
    ASSERT_EQ(agent.openObject(&object, AsHandle(f.handle), &doc_time), 0);
    std::unique_ptr<CMailMsg> message(static_cast<CMailMsg*>(object));
    EXPECT_TRUE(message->subject() == "ONE" || message->subject() == "TWO") << message->subject();
  }
}

// An enumeration gives each message's place, checksum and document time:
// of its header fields it reads the date alone.
TEST_F(MailAgentTest, AnEnumerationReadsTheDateAloneOfEachMessage) {
  const Program& p = kPrograms[2];
  const std::string dir = root_ + "/dates";
  std::vector<std::string> messages;
  for (int i = 0; i < 10; ++i) messages.push_back(Message("note " + std::to_string(i), "w\n"));
  messages.push_back(Message("undated", "w\n", ""));
  SetAge(WriteMailbox(p, dir, "Inbox", Frame(p, messages)), 100);
  Register(p, dir);
  CNetscapeAgent agent(MailProgram::kNetscape, AgentKey(p.subkey), "EN");
  const size_t before = lumora::CountOf(kHeaderFieldReads);
  std::vector<uint32_t> times;
  for (const Found& f : Enumerate(agent)) times.push_back(f.doc_time);
  EXPECT_EQ(lumora::CountOf(kHeaderFieldReads) - before, messages.size());
  std::vector<uint32_t> expected(10, k14Jul1998);
  expected.push_back(k1Feb1971);
  EXPECT_EQ(times, expected);
}

// A crawl opens each message for its document time and closes it unread
// when the index holds it: the opening reads the date alone of its header
// fields. The others are read once asked for, as the mailbox held them.
TEST_F(MailAgentTest, AnOpeningReadsTheDateAloneUntilAnotherFieldIsAsked) {
  const Program& p = kPrograms[2];
  const std::string dir = root_ + "/opened";
  std::vector<std::string> messages;
  for (int i = 0; i < 10; ++i) messages.push_back(Message("note " + std::to_string(i), "w\n"));
  SetAge(WriteMailbox(p, dir, "Inbox", Frame(p, messages)), 100);
  Register(p, dir);
  CNetscapeAgent agent(MailProgram::kNetscape, AgentKey(p.subkey), "EN");
  std::vector<Found> found = Enumerate(agent);
  ASSERT_EQ(found.size(), messages.size());
  std::vector<std::unique_ptr<CMailMsg>> opened;
  const size_t before = lumora::CountOf(kHeaderFieldReads);
  for (Found& f : found) {
    void* object = nullptr;
    uint32_t doc_time = 0;
    ASSERT_EQ(agent.openObject(&object, AsHandle(f.handle), &doc_time), 0);
    EXPECT_EQ(doc_time, k14Jul1998);
    opened.emplace_back(static_cast<CMailMsg*>(object));
  }
  EXPECT_EQ(lumora::CountOf(kHeaderFieldReads) - before, messages.size());
  // Asked for first by an accessor, by the attribute record, by a read.
  for (size_t i = 2; i < opened.size(); ++i) {
    EXPECT_EQ(opened[i]->subject(), "note " + std::to_string(i));
    EXPECT_FALSE(opened[i]->from().empty());
  }
  std::vector<unsigned char> record(4096);
  uint32_t used = 0, count = 0;
  ASSERT_EQ(opened[0]->writeAttributes(record.data(), static_cast<uint32_t>(record.size()), &used,
                                       &count),
            0);
  EXPECT_EQ(count, CMailMsg::kAttributeCount);
  EXPECT_NE(std::string(record.begin(), record.begin() + used).find("note 0"), std::string::npos);
  char block[16];
  uint32_t n = 0;
  ASSERT_EQ(opened[1]->read(block, sizeof block, &n), 0);
  EXPECT_EQ(opened[1]->subject(), "note 1");
}

// The answer and text of opening the message of `handle` through `agent`.
std::pair<int32_t, std::string> OpenMessage(CMHAgent& agent, std::vector<unsigned char> handle) {
  void* object = nullptr;
  uint32_t doc_time = 0;
  const int32_t rc = agent.openObject(&object, AsHandle(handle), &doc_time);
  std::string body;
  if (rc == 0) {
    std::unique_ptr<CMailMsg> message(static_cast<CMailMsg*>(object));
    char block[64];
    uint32_t n = 0;
    while (message->read(block, sizeof block, &n) == 0 && n > 0) body.append(block, n);
  }
  return std::make_pair(rc, body);
}

// A crawl opens every message of a mailbox in turn: the mailbox file is
// opened once for all of them while it stays as it is, and again when it
// changes or another file takes its name; each message opens only where
// its bytes still are.
TEST_F(MailAgentTest, OpeningEveryMessageOpensTheMailboxOnceWhileItIsUnchanged) {
  const Program& p = kPrograms[2];
  const std::string dir = root_ + "/kept";
  std::vector<std::string> messages;
  for (int i = 0; i < 20; ++i) {
    messages.push_back(Message("note " + std::to_string(i), "word" + std::to_string(i) + "\n"));
  }
  const std::string path = WriteMailbox(p, dir, "Inbox", Frame(p, messages));
  SetAge(path, 100);
  Register(p, dir);
  CNetscapeAgent agent(MailProgram::kNetscape, AgentKey(p.subkey), "EN");
  std::vector<Found> found = Enumerate(agent);
  ASSERT_EQ(found.size(), messages.size());
  // The answer and body of opening message i.
  const auto open_message = [&](size_t i) { return OpenMessage(agent, found[i].handle); };
  const auto word = [](size_t i) { return "word" + std::to_string(i) + "\n"; };

  size_t start = lumora::CountOf(kMailboxOpenings);
  for (int round = 0; round < 2; ++round) {
    for (size_t i = 0; i < found.size(); ++i)
      EXPECT_EQ(open_message(i), std::make_pair(0, word(i)));
  }
  EXPECT_EQ(lumora::CountOf(kMailboxOpenings) - start, 1u);

  // Another file of the same size and time takes the name: the first
  // message's bytes differ there.
  std::string other = Frame(p, messages).bytes;
  other.replace(other.find("word0"), 5, "WORD0");
  const std::string replacement = dir + "/replacement";
  WriteFile(replacement, other);
  fs::last_write_time(replacement, fs::last_write_time(path));
  fs::rename(replacement, path);
  start = lumora::CountOf(kMailboxOpenings);
  EXPECT_EQ(open_message(0).first, CMHAgent::kNotOpened);
  for (size_t i = 1; i < found.size(); ++i) EXPECT_EQ(open_message(i), std::make_pair(0, word(i)));
  EXPECT_EQ(lumora::CountOf(kMailboxOpenings) - start, 1u);

  // A message appended: opened again once, the earlier messages where
  // they were.
  std::ofstream(path, std::ios::binary | std::ios::app)
      << "From - Mon Jul 13 10:20:30 1998\n" + Message("new", "new\n");
  start = lumora::CountOf(kMailboxOpenings);
  for (size_t i = 1; i < found.size(); ++i) EXPECT_EQ(open_message(i), std::make_pair(0, word(i)));
  EXPECT_EQ(lumora::CountOf(kMailboxOpenings) - start, 1u);

  // Removed: nothing opens.
  fs::remove(path);
  EXPECT_EQ(open_message(1).first, kRioFailed);
}

// The mailbox kept open between openings is opened again when its path
// shows another version even where one part of it alone tells: the same
// file rewritten with its size and modification time as they were (its
// change time), or another file of the same size and times (its inode).
TEST_F(MailAgentTest, TheKeptMailboxIsOpenedAgainWhenItsInodeOrChangeTimeAloneDiffers) {
  const Program& p = kPrograms[2];
  std::vector<std::string> messages;
  for (int i = 0; i < 3; ++i) {
    messages.push_back(Message("note " + std::to_string(i), "word" + std::to_string(i) + "\n"));
  }
  const Mailbox box = Frame(p, messages);
  std::string other = box.bytes;
  other.replace(other.find("word0"), 5, "WORD0");
  const auto stamp = fs::file_time_type::clock::now() - std::chrono::seconds(100);

  for (const bool same_file : {true, false}) {
    SCOPED_TRACE(same_file ? "change time" : "inode");
    const std::string dir = root_ + (same_file ? "/ctime" : "/inode");
    const std::string path = WriteMailbox(p, dir, "Inbox", box);
    const std::string other_path = WriteMailbox(p, dir + ".new", "Inbox", {other, {}});
    // Another file whose times are those of the mailbox, to the nanosecond.
    ASSERT_TRUE(lumora::testing::Eventually([&] {
      fs::last_write_time(path, stamp);
      fs::last_write_time(other_path, stamp);
      return lumora::VersionOfFile(path)->ctime_ns == lumora::VersionOfFile(other_path)->ctime_ns;
    }));
    const lumora::FileVersion opened = *lumora::VersionOfFile(path);
    Register(p, dir);
    CNetscapeAgent agent(MailProgram::kNetscape, AgentKey(p.subkey), "EN");
    const std::vector<Found> found = Enumerate(agent);
    ASSERT_EQ(found.size(), messages.size());
    EXPECT_EQ(OpenMessage(agent, found[1].handle), std::make_pair(0, std::string("word1\n")));

    if (same_file) {
      ASSERT_TRUE(lumora::testing::Eventually([&] {
        std::ofstream(path, std::ios::binary | std::ios::in | std::ios::out) << other;
        fs::last_write_time(path, stamp);
        return lumora::VersionOfFile(path)->ctime_ns != opened.ctime_ns;
      }));
    } else {
      fs::rename(dir, dir + ".old");
      fs::rename(dir + ".new", dir);
    }
    lumora::FileVersion now = *lumora::VersionOfFile(path);
    EXPECT_NE(now, opened);
    if (same_file) {
      now.ctime_ns = opened.ctime_ns;
    } else {
      now.inode = opened.inode;
    }
    EXPECT_EQ(now, opened);

    const size_t start = lumora::CountOf(kMailboxOpenings);
    EXPECT_EQ(OpenMessage(agent, found[0].handle).first, CMHAgent::kNotOpened);
    EXPECT_EQ(OpenMessage(agent, found[1].handle), std::make_pair(0, std::string("word1\n")));
    EXPECT_EQ(lumora::CountOf(kMailboxOpenings) - start, 1u);
  }
}

// A crawl opens each message to compare its time with the index's and
// closes those it holds unread: their texts are never made. A message read
// has its text made once.
TEST_F(MailAgentTest, AMessageClosedUnreadNeverHasItsTextMade) {
  const Program& p = kPrograms[2];
  const std::string dir = root_ + "/unread";
  WriteMailbox(p, dir, "Inbox",
               Frame(p, {Message("short", "word\n"),
                         Message("long", "word " + std::string(3 << 19, 'x') + "\n")}));
  Register(p, dir);
  CNetscapeAgent agent(MailProgram::kNetscape, AgentKey(p.subkey), "EN");
  std::vector<Found> found = Enumerate(agent);
  ASSERT_EQ(found.size(), 2u);
  const size_t before = lumora::CountOf(kMessageTextsMade);
  std::vector<std::unique_ptr<CMailMsg>> opened;
  for (Found& f : found) {
    void* object = nullptr;
    uint32_t doc_time = 0;
    ASSERT_EQ(agent.openObject(&object, AsHandle(f.handle), &doc_time), 0);
    opened.emplace_back(static_cast<CMailMsg*>(object));
  }
  EXPECT_EQ(lumora::CountOf(kMessageTextsMade) - before, 0u);
  for (auto& message : opened) {
    char block[16];
    uint32_t n = 0;
    ASSERT_EQ(message->read(block, sizeof block, &n), 0);
    EXPECT_EQ(std::string(block, 4), "word");
    message->read(block, sizeof block, &n);
  }
  EXPECT_EQ(lumora::CountOf(kMessageTextsMade) - before, 2u);
}

// A long message's text is made at its first read, after its opening
// checked its checksum. A mailbox replaced in between (a mail program
// compacting it during a crawl) gives none of the new file's words: the
// bytes renamed over are not read, and bytes rewritten in place fail the
// read.
TEST_F(MailAgentTest, AMailboxReplacedBetweenOpeningAndReadingGivesNoneOfItsWords) {
  const Program& p = kPrograms[2];
  const auto long_message = [](const std::string& word) {
    return Message("long", word + " " + std::string(3 << 19, 'x') + "\n");
  };
  const std::string old_bytes = Frame(p, {long_message("oldword")}).bytes;
  const std::string new_bytes = Frame(p, {long_message("newword")}).bytes;
  static const struct {
    const char* how;
    bool renamed;
  } kCases[] = {{"rewritten in place", false}, {"renamed over", true}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.how);
    const std::string dir = root_ + "/replaced-" + (c.renamed ? "r" : "w");
    const std::string path = WriteMailbox(p, dir, "Inbox", {old_bytes, {}});
    Register(p, dir);
    CNetscapeAgent agent(MailProgram::kNetscape, AgentKey(p.subkey), "EN");
    const std::vector<Found> found = Enumerate(agent);
    ASSERT_EQ(found.size(), 1u);
    std::vector<unsigned char> handle = found[0].handle;
    void* object = nullptr;
    uint32_t doc_time = 0;
    ASSERT_EQ(agent.openObject(&object, AsHandle(handle), &doc_time), 0);
    std::unique_ptr<CMailMsg> message(static_cast<CMailMsg*>(object));

    if (c.renamed) {
      WriteFile(dir + "/compacted", new_bytes);
      fs::rename(dir + "/compacted", path);
    } else {
      WriteFile(path, new_bytes);
    }
    std::string text;
    std::vector<char> block(1 << 16);
    uint32_t n = 0;
    int rc = 0;
    while ((rc = message->read(block.data(), static_cast<uint32_t>(block.size()), &n)) == 0) {
      text.append(block.data(), n);
    }
    EXPECT_EQ(text.find("newword"), std::string::npos);
    if (c.renamed) {
      EXPECT_EQ(rc, kRioEndOfData);
      EXPECT_EQ(text.substr(0, 8), "oldword ");
    } else {
      EXPECT_EQ(rc, kRioFailed);
      EXPECT_EQ(text.size(), 0u);
    }
  }
}

// A mailbox is read only where the file opened lies in the mail folder:
// one swapped for a link to a file outside it, between the listing and its
// opening by the enumeration or between the enumeration and a message's
// opening, is not read, even where the file outside holds the same bytes.
// A link to a mailbox inside the folder is read.
TEST_F(MailAgentTest, AMailboxSwappedForALinkOutOfTheMailFolderIsNotRead) {
  const Program& p = kPrograms[2];
  const std::string dir = root_ + "/links/Mail";
  const std::string outside = root_ + "/links/outside";
  const Mailbox a = Frame(p, {Message("a", "alphaword\n")});
  const std::string a_path = WriteMailbox(p, dir, "A", a);
  const std::string b_path = WriteMailbox(p, dir, "B", Frame(p, {Message("b", "betaword\n")}));
  WriteFile(outside + "/A", a.bytes);
  WriteFile(outside + "/B", Frame(p, {Message("out", "outsideword\n")}).bytes);
  WriteFile(dir + "/sub/A-real", a.bytes);
  const auto swap_for_link = [](const std::string& path, const std::string& target) {
    fs::create_symlink(target, path + ".link");
    fs::rename(path + ".link", path);
  };
  Register(p, dir);
  CNetscapeAgent agent(MailProgram::kNetscape, AgentKey(p.subkey), "EN");

  // Listed, then swapped before the enumeration reaches it.
  HANDLE find = nullptr;
  uint32_t doc_time = 0;
  HandleBuffer buffer(4096);
  ASSERT_EQ(agent.findFirst(&find, buffer.get(), &doc_time), 0);
  EXPECT_EQ(HandlePath(buffer.Used()), a_path);
  swap_for_link(b_path, outside + "/B");
  buffer.Resize(4096);
  EXPECT_EQ(agent.findNext(find, buffer.get(), &doc_time), ERROR_NO_MORE_FILES)
      << HandlePath(buffer.Used());
  agent.closeFind(find);

  // Enumerated, then swapped before the message is opened.
  const std::vector<Found> found = Enumerate(agent);
  ASSERT_EQ(found.size(), 1u);
  ASSERT_EQ(HandlePath(found[0].handle), a_path);
  const auto open_rc = [&] { return OpenMessage(agent, found[0].handle).first; };
  EXPECT_EQ(open_rc(), 0);
  swap_for_link(a_path, outside + "/A");
  EXPECT_EQ(open_rc(), kRioFailed);
  EXPECT_EQ(agent.RunObject(AsHandle(const_cast<std::vector<unsigned char>&>(found[0].handle))),
            CMHAgent::kNotOpened);
  swap_for_link(a_path, dir + "/sub/A-real");
  EXPECT_EQ(open_rc(), 0);
}

TEST_F(MailAgentTest, TwoProgramsInOneProcessEachFindOnlyTheirOwn) {
  const Program& netscape = kPrograms[2];
  const Program& eudora = kPrograms[0];
  const std::string ns_path =
      WriteMailbox(netscape, root_ + "/ns", "Inbox", Frame(netscape, {Message("n", "n\n")}));
  const std::string eu_path =
      WriteMailbox(eudora, root_ + "/eu", "In", Frame(eudora, {Message("e", "e\n")}));
  // A file each agent must not take: an Eudora-style pair in the Netscape
  // folder would only be found by Eudora's rules.
  WriteMailbox(eudora, root_ + "/ns", "Stray", Frame(eudora, {Message("x", "x\n")}));
  Register(netscape, root_ + "/ns");
  Register(eudora, root_ + "/eu");
  CAgent agents;
  agents.Load(nullptr, TIVClientDefault);
  ASSERT_EQ(agents.GetCountEnabled(), 2u);
  std::map<std::string, std::vector<std::string>> paths;
  for (uint32_t i = 0; i < agents.GetCountTotal(); ++i) {
    for (const Found& f : Crawl(agents[i].vectors)) {
      paths[agents[i].displayName.str()].push_back(HandlePath(f.handle));
    }
  }
  EXPECT_EQ(paths["Netscape Mail"], std::vector<std::string>{ns_path});
  EXPECT_EQ(paths["Eudora Mail"], std::vector<std::string>{eu_path});
  EXPECT_NE(agents[0].vectors, agents[1].vectors);
}

TEST_F(MailAgentTest, AKeyNamingNoProgramFailsToLoad) {
  for (const char* key : {"MHNothing", "File"}) {
    SCOPED_TRACE(key);
    const std::string full = AgentKey(key);
    SetRegValue(kProductRoot, "AppPath", CString(lumora::testing::BinDir()));
    SetRegValue(full.c_str(), "DLL", CString("TIV_MHMAIL.so"));
    SetRegValue(full.c_str(), "Type", 12u);
    SetRegValue(full.c_str(), "Enable", 1u);
    CAgent agents;
    agents.Load(nullptr, TIVClientDefault);
    EXPECT_EQ(agents.GetCountEnabled(), 0u);
    RegDeleteTree(HKEY_LOCAL_MACHINE, full.c_str());
  }
}

// "View Email" as RunObject shows it: what each field holds, and the
// layout following the window's size.
struct Shown {
  std::map<UINT, std::string> texts;
  std::map<UINT, RECT> opened, grown, shrunk;
  RECT window_opened{}, window_shrunk{};
};

std::map<UINT, RECT> Rects(lumora::DialogModel& d) {
  std::map<UINT, RECT> rects;
  for (UINT id = 1008; id <= 1015; ++id) GetWindowRect(d.GetDlgItem(id), &rects[id]);
  return rects;
}

void SizeTo(lumora::DialogModel& d, LONG width, LONG height) {
  RECT r;
  GetWindowRect(d.hwnd(), &r);
  MoveWindow(d.hwnd(), r.left, r.top, width, height, TRUE);
  SendMessage(d.hwnd(), WM_SIZE, 0, (height << 16) | width);
}

Shown ShowMessage(const AGENT_VECTORS* v, std::vector<unsigned char> handle) {
  Shown shown;
  // The dialog shows only to a person.
  lumora::SetPersonWatching(true);
  lumora::ScopedModalDriver driver([&](lumora::DialogModel& d) {
    EXPECT_EQ(d.template_id(), 133u);
    EXPECT_EQ(d.title(), "View Email");
    for (UINT id = 1009; id <= 1015; ++id) shown.texts[id] = d.GetDlgItemText(id);
    GetWindowRect(d.hwnd(), &shown.window_opened);
    const LONG w = shown.window_opened.right - shown.window_opened.left;
    const LONG h = shown.window_opened.bottom - shown.window_opened.top;
    shown.opened = Rects(d);
    SizeTo(d, w + 40, h + 40);
    shown.grown = Rects(d);
    SizeTo(d, w - 100, h - 100);
    shown.shrunk = Rects(d);
    GetWindowRect(d.hwnd(), &shown.window_shrunk);
    EXPECT_TRUE(d.Click(1008));
  });
  EXPECT_EQ(v->RunObject(AsHandle(handle)), 0);
  lumora::SetPersonWatching(false);
  return shown;
}

TEST_F(MailAgentTest, ViewEmailShowsTheMessageAndFollowsTheWindowSize) {
  const Program& netscape = kPrograms[2];
  const Program& pegasus = kPrograms[3];
  const std::string mime =
      "Return-Path: <a@b>\nFrom: =?utf-8?q?J=C3=B6rg?= <j@x>\nTo: t@x\nCc: c@x\n"
      "Subject: =?utf-8?q?Gr=C3=BC=C3=9Fe_aus_Bonn?=\nDate: 14 Jul 98 10:20\n"
      "MIME-Version: 1.0\nContent-Type: text/plain; charset=utf-8\n"
      "Content-Transfer-Encoding: base64\n\n" +
      std::string("U2Now7ZuZSBHcsO8w59lCg==\n");  // "Schöne Grüße\n"
  const std::string ns_path =
      WriteMailbox(netscape, root_ + "/ns", "Inbox", Frame(netscape, {mime}));
  const std::string peg_path =
      WriteMailbox(pegasus, root_ + "/peg", "In", Frame(pegasus, {Message("p", "a\nb\nc")}));
  Register(netscape, root_ + "/ns");
  Register(pegasus, root_ + "/peg");
  CAgent agents;
  agents.Load(nullptr, TIVClientDefault);
  ASSERT_EQ(agents.GetCountEnabled(), 2u);

  std::map<std::string, const AGENT_VECTORS*> by_name;
  for (uint32_t i = 0; i < 2; ++i) by_name[agents[i].displayName.str()] = agents[i].vectors;
  const std::vector<Found> ns = Crawl(by_name["Netscape Mail"]);
  const std::vector<Found> peg = Crawl(by_name["Pegasus Mail"]);
  ASSERT_EQ(ns.size(), 1u);
  ASSERT_EQ(peg.size(), 1u);

  const Shown shown = ShowMessage(by_name["Netscape Mail"], ns[0].handle);
  const std::map<UINT, std::string> expected = {{1009, "t@x"},
                                                {1010, "c@x"},
                                                {1011, "J\xF6rg <j@x>"},
                                                {1012, "14 Jul 98 10:20"},
                                                {1013, ns_path},
                                                {1014,
                                                 "Gr\xFC\xDF"
                                                 "e aus Bonn"},
                                                {1015,
                                                 "Sch\xF6ne Gr\xFC\xDF"
                                                 "e\n"}};
  EXPECT_EQ(shown.texts, expected);
  // Grown by 40 x 40: one-line fields 40 wider, the body 40 wider and
  // taller, Done 40 to the right.
  for (const auto& [id, before] : shown.opened) {
    SCOPED_TRACE(id);
    const RECT& after = shown.grown.at(id);
    const bool done = id == 1008;
    const bool body = id == 1015;
    EXPECT_EQ(after.left, before.left + (done ? 40 : 0));
    EXPECT_EQ(after.top, before.top);
    EXPECT_EQ(after.right, before.right + 40);
    EXPECT_EQ(after.bottom, before.bottom + (body ? 40 : 0));
    // Made smaller than it opened: back to the opening size and layout.
    const RECT& shrunk = shown.shrunk.at(id);
    EXPECT_EQ(shrunk.left, before.left);
    EXPECT_EQ(shrunk.right, before.right);
    EXPECT_EQ(shrunk.bottom, before.bottom);
  }
  EXPECT_EQ(shown.window_shrunk.right - shown.window_shrunk.left,
            shown.window_opened.right - shown.window_opened.left);
  EXPECT_EQ(shown.window_shrunk.bottom - shown.window_shrunk.top,
            shown.window_opened.bottom - shown.window_opened.top);

  // A Pegasus body's lines end in CR LF in the dialog.
  EXPECT_EQ(ShowMessage(by_name["Pegasus Mail"], peg[0].handle).texts[1015], "a\r\nb\r\nc");
  EXPECT_EQ(PegasusDialogText("a\nb\nc\n"), "a\r\nb\r\nc\r\n");
}

// With nobody watching, "View Email" would show nothing: the message goes
// to the user's mail program as a private message file of its own, without
// its mailbox's separator line (a dated one, or the bare "From " that a
// Sent mailbox may start with); an opener that cannot start opens nothing.
TEST_F(MailAgentTest, WithNobodyWatchingAMessageGoesToTheMailProgram) {
  const Program& netscape = kPrograms[2];
  const std::string second = Message("two", "Second body\n");
  const std::string sent = Message("sent", "Sent body\n");
  WriteMailbox(netscape, root_ + "/ns", "Inbox", Frame(netscape, {Message("one", "1\n"), second}));
  WriteMailbox(netscape, root_ + "/ns", "Sent", {"From \n" + sent, {}});
  Register(netscape, root_ + "/ns");
  CAgent agents;
  agents.Load(nullptr, TIVClientDefault);
  const AGENT_VECTORS* v = Enabled(agents);
  ASSERT_NE(v, nullptr);
  std::vector<Found> found = Crawl(v);
  ASSERT_EQ(found.size(), 3u);
  {
    // Only the stand-ins are on PATH.
    lumora::testing::RecordingPrograms programs(root_ + "/nothing");
    programs.Add("xdg-open");
    std::map<std::string, std::string> shown;  // mailbox file name: the message file's bytes
    for (size_t i = 1; i < found.size(); ++i) {
      EXPECT_EQ(v->RunObject(AsHandle(found[i].handle)), 0);
      std::vector<std::string> paths;
      lumora::testing::Eventually([&] {
        paths.clear();
        std::istringstream lines(programs.Arguments("xdg-open"));
        for (std::string line; std::getline(lines, line);) paths.push_back(line);
        return paths.size() == i;
      });
      ASSERT_EQ(paths.size(), i);
      EXPECT_EQ(fs::path(paths.back()).filename(), "message.eml");
      EXPECT_EQ(fs::status(paths.back()).permissions() & fs::perms::all,
                fs::perms::owner_read | fs::perms::owner_write);
      shown[fs::path(HandlePath(found[i].handle)).filename()] =
          lumora::testing::ReadWholeFile(paths.back());
    }
    EXPECT_EQ(shown, (std::map<std::string, std::string>{{"Inbox", second}, {"Sent", sent}}));

    programs.Remove("xdg-open");
    EXPECT_EQ(v->RunObject(AsHandle(found[0].handle)), CMHAgent::kNotOpened);
  }
  agents.Unload();
  RegDeleteTree(HKEY_LOCAL_MACHINE, AgentKey(netscape.subkey).c_str());
}

// One Netscape mailbox of one message, its agent loaded and crawled, and
// a recording opener alone on PATH.
class MailViewTest : public MailAgentTest {
 protected:
  void SetUp() override {
    MailAgentTest::SetUp();
    WriteMailbox(kPrograms[2], root_ + "/ns", "Inbox", Frame(kPrograms[2], {message_}));
    Register(kPrograms[2], root_ + "/ns");
    agents_.Load(nullptr, TIVClientDefault);
    v_ = Enabled(agents_);
    ASSERT_NE(v_, nullptr);
    found_ = Crawl(v_);
    ASSERT_EQ(found_.size(), 1u);
    programs_.emplace(root_ + "/nothing");
    programs_->Add("xdg-open");
  }
  void TearDown() override {
    lumora::SetPersonWatching(false);
    programs_.reset();
    agents_.Unload();
    RegDeleteTree(HKEY_LOCAL_MACHINE, AgentKey(kPrograms[2].subkey).c_str());
  }

  // The files the opener was given, in order.
  std::vector<std::string> Opened() {
    std::vector<std::string> paths;
    std::istringstream lines(programs_->Arguments("xdg-open"));
    for (std::string line; std::getline(lines, line);) paths.push_back(line);
    return paths;
  }

  const std::string message_ = Message("Quay", "Meet by the fernwhistle moorings.\n");
  CAgent agents_;
  const AGENT_VECTORS* v_ = nullptr;
  std::vector<Found> found_;
  std::optional<lumora::testing::RecordingPrograms> programs_;
};

// A message opened in the moments after the last settings page closed
// reaches the person every time: while the view still counts them present,
// "View Email" opens, but no page takes it up, so the mail program gets the
// message all the same.
TEST_F(MailViewTest, AMessageOpenedAfterTheLastPageClosedReachesTheMailProgram) {
  lumora::SteppingClock clock;
  lumora::testing::ScopedClock use_clock(&clock);
  lumora::view::ViewOptions options;
  options.first_port = 0;
  lumora::view::ViewServer view(options);
  std::string error;
  ASSERT_TRUE(view.Start(&error)) << error;
  const uint64_t kSecondsAfter[] = {0, 1, 2, 5, 30};
  size_t opened = 0;
  for (const uint64_t seconds : kSecondsAfter) {
    SCOPED_TRACE(seconds);
    view.Expect();  // the settings page's last poll, as it closes
    clock.Advance(seconds * 1000);
    // A "View Email" left open would hold the call for ever: once the
    // wait is over, the test closes it as a person would, and fails.
    std::future<int32_t> run =
        std::async(std::launch::async, [&] { return v_->RunObject(AsHandle(found_[0].handle)); });
    const bool returned = run.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
    if (!returned)
      PostMessage(FindWindow(nullptr, "View Email"), WM_COMMAND, CMailDialog::kDone, 0);
    const int32_t result = run.get();
    ASSERT_TRUE(returned) << "\"View Email\" stayed open with no page to take it up";
    EXPECT_EQ(result, 0);
    ++opened;
    std::vector<std::string> paths;
    lumora::testing::Eventually([&] { return (paths = Opened()).size() == opened; },
                                std::chrono::seconds(20));
    ASSERT_EQ(paths.size(), opened);
    EXPECT_EQ(lumora::testing::ReadWholeFile(paths.back()), message_);
    EXPECT_EQ(FindWindow(nullptr, "View Email"), 0u);
  }
  view.Stop();
}

// While a page shows "View Email", it stays the person's until Done:
// nothing goes to the mail program.
TEST_F(MailViewTest, ADialogAPageTakesUpStaysOpenForThePerson) {
  lumora::SetPersonWatching(true);
  bool taken = false;
  const UINT timer = lumora::SetTimerCallback(0, 0, 10, [&taken](HWND, UINT) {
    const HWND dialog = FindWindow(nullptr, "View Email");
    if (dialog == 0 || !IsWindowVisible(dialog)) return;
    if (!taken) {
      lumora::view::NoteTakenUp(dialog);
      taken = true;
      return;
    }
    SendMessage(dialog, WM_COMMAND, CMailDialog::kDone, 0);
  });
  EXPECT_EQ(v_->RunObject(AsHandle(found_[0].handle)), 0);
  KillTimer(0, timer);
  EXPECT_TRUE(taken);
  EXPECT_EQ(programs_->Arguments("xdg-open"), "");
}

// The settings pages, one table per program: each state's message, the
// answers, saving.
TEST_F(MailAgentTest, PagesCheckTheFoldersAndSaveTheSettings) {
  const struct {
    const Program* program;
    const char* program_file;
    int messages[5];  // states 1, 2, 4, 5, 6
    const char* caption;
    int pickers[2];  // the folder picker's titles: mail, program
    DWORD help[3];   // topics of the program folder, mail folder, attachments
  } kPages[] = {
      {&kPrograms[0],
       "eudora.exe",
       {31, 34, 30, 69, 70},
       "Note on Eudora mail.",
       {32, 33},
       {1528, 1529, 1530}},
      {&kPrograms[1],
       "explorer.exe",
       {45, 48, 44, 67, 68},
       "Note on Internet Mail.",
       {46, 47},
       {203, 204, 0}},
      {&kPrograms[2],
       "netscape.exe",
       {51, 54, 50, 63, 64},
       "Note on Netscape Mail.",
       {52, 53},
       {205, 206, 0}},
      {&kPrograms[3],
       "winpm-32.exe",
       {57, 60, 56, 65, 66},
       "Note on Pegasus Mail.",
       {58, 59},
       {207, 208, 0}},
  };
  EXPECT_STREQ(MailString(31), "The Eudora executable directory specified does not exist.");
  EXPECT_STREQ(MailString(70),
               "The Eudora mail directory specified does not exist.\nAdditionally, the Eudora Mail "
               "executable (eudora.exe)\nis not present in the Eudora Mail executable directory.");
  const std::string mail = root_ + "/mail";
  const std::string with_program = root_ + "/bin";
  const std::string without_program = root_ + "/empty";
  const std::string missing = root_ + "/missing";
  fs::create_directories(mail);
  fs::create_directories(without_program);
  lumora::DialogModel sheet(1);
  ASSERT_TRUE(sheet.Create(0, false));

  for (const auto& page_case : kPages) {
    const Program& p = *page_case.program;
    SCOPED_TRACE(p.subkey);
    WriteFile(with_program + "/" + page_case.program_file, "program");
    Register(p, mail);
    SetRegValue(AgentKey(p.subkey).c_str(), "ExePath", CString(with_program));
    CAgent agents;
    agents.Load(nullptr, TIVClientDefault);
    ASSERT_EQ(agents.GetCountEnabled(), 1u);
    const AGENT_VECTORS* v = Enabled(agents);
    ASSERT_NE(v, nullptr);
    HWND page = 0;
    ASSERT_EQ(v->propPageInit(sheet.hwnd(), "", &page), 0);
    ASSERT_NE(page, 0u);
    char text[512];
    GetWindowText(GetDlgItem(page, 1000), text, sizeof text);
    EXPECT_EQ(std::string(text), mail);
    GetWindowText(GetDlgItem(page, 1003), text, sizeof text);
    EXPECT_EQ(std::string(text), with_program);
    v->propPageActivate();
    EXPECT_EQ(GetFocus(), GetDlgItem(page, 1000));

    // F1 over each field: its topic of the help file; none for Browse.
    std::vector<lumora::HelpRequest> helps;
    lumora::SetHelpRecorder([&](const lumora::HelpRequest& r) { helps.push_back(r); });
    const std::pair<INT, DWORD> topics[] = {
        {1003, page_case.help[0]}, {1000, page_case.help[1]}, {1007, page_case.help[2]}, {1001, 0}};
    for (const auto& [control, topic] : topics) {
      SCOPED_TRACE(control);
      const HWND item = GetDlgItem(page, control);
      if (item == 0) continue;  // the attachment box is Eudora's only
      HELPINFO info{sizeof(HELPINFO), HELPINFO_WINDOW, control, item, 0, POINT{0, 0}};
      lumora::ScopedParam param(&info);
      helps.clear();
      SendMessage(page, WM_HELP, 0, param.param());
      ASSERT_EQ(helps.size(), 1u);
      EXPECT_EQ(helps[0].topic, topic);
      EXPECT_EQ(helps[0].file, GetHelpFilePath());
    }
    lumora::SetHelpRecorder(nullptr);

    // Browse: the picker, titled for the field, replaces the field with the
    // chosen folder; choosing nothing leaves it.
    for (const auto& [button, field, title] : {std::tuple{1001, 1000, page_case.pickers[0]},
                                               std::tuple{1004, 1003, page_case.pickers[1]}}) {
      std::string asked;
      std::optional<std::string> choice = root_ + "/chosen";
      lumora::SetFolderPickerAnswerer([&](const lumora::FolderPickerRequest& request) {
        asked = request.title;
        return choice;
      });
      SendMessage(page, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), 0);
      EXPECT_EQ(asked, MailString(title));
      GetWindowText(GetDlgItem(page, field), text, sizeof text);
      EXPECT_EQ(std::string(text), root_ + "/chosen");
      choice.reset();
      SetWindowText(GetDlgItem(page, field), "kept");
      SendMessage(page, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), 0);
      GetWindowText(GetDlgItem(page, field), text, sizeof text);
      EXPECT_EQ(std::string(text), "kept");
      lumora::SetFolderPickerAnswerer(nullptr);
    }

    const struct {
      std::string mail_dir, program_dir;
      int message;  // index into messages; -1: valid
    } kStates[] = {{mail, with_program, -1},
                   {mail, missing, 0},
                   {mail, without_program, 1},
                   {missing, with_program, 2},
                   {missing, missing, 3},
                   {missing, without_program, 4},
                   // No program folder, as setup leaves it: only the mail
                   // directory counts.
                   {mail, "", -1},
                   {missing, "", 2}};
    for (const auto& state : kStates) {
      SCOPED_TRACE(state.mail_dir + " " + state.program_dir);
      SetWindowText(GetDlgItem(page, 1000), state.mail_dir.c_str());
      SetWindowText(GetDlgItem(page, 1003), state.program_dir.c_str());
      for (INT answer : {IDRETRY, IDCANCEL}) {
        Boxes boxes;
        lumora::SetMessageBoxAnswerer(
            [answer](const lumora::MessageBoxRecord&) -> std::optional<INT> { return answer; });
        const int32_t valid = v->propPageValidate(0);
        lumora::SetMessageBoxAnswerer(nullptr);
        if (state.message < 0) {
          EXPECT_EQ(valid, 1);
          EXPECT_TRUE(boxes.seen.empty());
          continue;
        }
        EXPECT_EQ(valid, answer == IDRETRY ? 0 : 1);
        ASSERT_EQ(boxes.seen.size(), 1u);
        EXPECT_EQ(boxes.seen[0].text, MailString(page_case.messages[state.message]));
        EXPECT_EQ(boxes.seen[0].caption, page_case.caption);
        EXPECT_EQ(boxes.seen[0].type, MB_RETRYCANCEL | MB_ICONQUESTION);
      }
      // Saving checks nothing and shows nothing.
      Boxes boxes;
      EXPECT_EQ(v->propPageValidate(1), 1);
      EXPECT_TRUE(boxes.seen.empty());
    }
    // The last save stored the fields as they stood.
    CString stored;
    GetRegValue(AgentKey(p.subkey).c_str(), "MailPath", stored);
    EXPECT_EQ(stored.str(), missing);
    GetRegValue(AgentKey(p.subkey).c_str(), "ExePath", stored);
    EXPECT_EQ(stored.str(), "");
    v->propPageDestroy();
    EXPECT_FALSE(IsWindow(page));
    agents.Unload();
    fs::remove(with_program + "/" + page_case.program_file);
    RegDeleteTree(HKEY_LOCAL_MACHINE, AgentKey(p.subkey).c_str());
  }
}

TEST_F(MailAgentTest, EudoraPageTakesEitherProgramAndSavesTheAttachmentFolder) {
  const Program& p = kPrograms[0];
  const std::string mail = root_ + "/eudora";
  const std::string bin = root_ + "/bin";
  WriteFile(bin + "/Weudora.exe", "program");
  fs::create_directories(mail);
  Register(p, mail);
  SetRegValue(AgentKey(p.subkey).c_str(), "ExePath", CString(bin));
  const std::string file_key = kAgents + "\\File";
  SetRegValue(file_key.c_str(), "Attachments", 1u);
  lumora::DialogModel sheet(1);
  ASSERT_TRUE(sheet.Create(0, false));
  CAgent agents;
  agents.Load(nullptr, TIVClientDefault);
  const AGENT_VECTORS* v = Enabled(agents);
  ASSERT_NE(v, nullptr);
  HWND page = 0;
  ASSERT_EQ(v->propPageInit(sheet.hwnd(), "", &page), 0);
  EXPECT_EQ(lumora::GetCheck(GetDlgItem(page, 1007)), 1);
  {
    Boxes boxes;
    EXPECT_EQ(v->propPageValidate(0), 1);  // Weudora.exe alone will do
    EXPECT_TRUE(boxes.seen.empty());
  }

  const std::string long_folder(258, 'a');
  const struct {
    const char* name;
    std::string ini;  // "" : no eudora.ini
    int check;
    std::string folder;
  } kCases[] = {
      {"no eudora.ini", "", 0, mail + "/Attach"},
      {"eudora.ini without the key", "[Settings]\nOther=1\n", 1, mail + "/Attach"},
      {"the folder eudora.ini names", "[Settings]\nAutoReceiveAttachmentsDirectory=/data/attach\n",
       1, "/data/attach"},
      {"257 characters",
       "[Settings]\nAutoReceiveAttachmentsDirectory=" + long_folder.substr(1) + "\n", 1,
       long_folder.substr(1)},
      {"258 characters", "[Settings]\nAutoReceiveAttachmentsDirectory=" + long_folder + "\n", 1,
       ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    fs::remove(mail + "/eudora.ini");
    if (!c.ini.empty()) WriteFile(mail + "/eudora.ini", c.ini);
    lumora::SetCheck(GetDlgItem(page, 1007), c.check);
    ASSERT_EQ(v->propPageValidate(1), 1);
    CString folder;
    uint32_t attach = 99;
    EXPECT_TRUE(GetRegValue(file_key.c_str(), "EudAttachPath", folder));
    EXPECT_EQ(folder.str(), c.folder);
    EXPECT_TRUE(GetRegValue(file_key.c_str(), "Attachments", &attach));
    EXPECT_EQ(attach, static_cast<uint32_t>(c.check));
  }
  v->propPageDestroy();

  // A key with nothing before "MHEudora" has no file agent key: the mail
  // settings are saved, nothing else.
  RegDeleteTree(HKEY_LOCAL_MACHINE, file_key.c_str());
  CEudoraAgent bare("MHEudora", "EN");
  MailSettings settings;
  settings.mail_path = mail;
  settings.exe_path = bin;
  settings.attach = 1;
  settings.attach_folder = "/x";
  EXPECT_EQ(bare.saveSettings(settings), 0);
  EXPECT_FALSE(RegKeyExists(file_key.c_str()));
  CString stored;
  EXPECT_TRUE(GetRegValue("MHEudora", "MailPath", stored));
  EXPECT_EQ(CEudoraAgent::FileAgentKey("MHEudora"), "");
  EXPECT_EQ(CEudoraAgent::FileAgentKey(AgentKey("MHEudora")), kAgents + "\\File");
}

}  // namespace
}  // namespace mailfile
