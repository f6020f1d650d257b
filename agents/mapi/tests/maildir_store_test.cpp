// The Maildir provider's parsed message: kept while its file stays the same,
// read again once it changes.
#include "agents/mapi/maildir_store.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "agents/mapi/props.h"
#include "agents/mapi/tests/mapi_test_util.h"
#include "agents/mime/gmime_owners.h"
#include "agents/mime/mail_bounds.h"
#include "agents/mime/tests/fuzz_finds.h"
#include "agents/mime/tests/message_bound.h"
#include "agents/mime/tests/whole_mail.h"
#include "platform/files/dir_walk.h"
#include "platform/files/paths.h"
#include "platform/kernel/work_count.h"
#include "platform/testing/test_root.h"

namespace mapi {
namespace {

namespace fs = std::filesystem;

std::string Subject(const std::shared_ptr<const MessageData>& data) {
  const Prop* subject = data ? FindProp(data->props, PR_SUBJECT) : nullptr;
  return subject != nullptr ? subject->bytes : "<none>";
}

TEST(MaildirStore, AMessageIsParsedOnceWhileItsFileStaysTheSame) {
  const std::string root = lumora::testing::TestRoot() + "/Maildir";
  for (const char* sub : {"cur", "new", "tmp"}) fs::create_directories(root + "/" + sub);
  std::ofstream(root + "/cur/m1:2,S") << "Subject: first\n\nbody\n";
  MaildirStore store(root);
  ASSERT_EQ(store.Messages(""), std::vector<std::string>{"m1"});

  const auto first = store.LoadMessage("", "m1");
  EXPECT_EQ(Subject(first), "first");
  EXPECT_EQ(store.LoadMessage("", "m1").get(), first.get());

  // Rewritten by another program: read again.
  std::ofstream(root + "/cur/m1:2,S") << "Subject: second and longer\n\nbody\n";
  const auto second = store.LoadMessage("", "m1");
  EXPECT_EQ(Subject(second), "second and longer");

  // Rewritten through the store, even to the same name and size within the
  // same second.
  ASSERT_TRUE(store.WriteMessage("", "m1", "Subject: thirds and longer\n\nbody\n"));
  EXPECT_EQ(Subject(store.LoadMessage("", "m1")), "thirds and longer");
  ASSERT_TRUE(store.WriteMessage("", "m1", "Subject: fourth and longer\n\nbody\n"));
  EXPECT_EQ(Subject(store.LoadMessage("", "m1")), "fourth and longer");

  // Another message is another parse.
  std::ofstream(root + "/cur/m2:2,") << "Subject: other\n\nbody\n";
  store.Messages("");
  EXPECT_EQ(Subject(store.LoadMessage("", "m2")), "other");
}

// Of a message file, the first bytes to the message bound are read.
TEST(MaildirStore, AMessageFileIsReadToTheMessageBound) {
  const mime_test::ScopedMessageBound bound(4096);
  const std::string root = lumora::testing::TestRoot() + "/Maildir";
  for (const char* sub : {"cur", "new", "tmp"}) fs::create_directories(root + "/" + sub);
  std::ofstream(root + "/new/big") << "Subject: big\n\n" << std::string(100000, 'b') << "\n";
  MaildirStore store(root);
  ASSERT_EQ(store.Messages(""), std::vector<std::string>{"big"});
  const auto data = store.LoadMessage("", "big");
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(Subject(data), "big");
  EXPECT_EQ(data->rfc822.size(), 4096u);
}

// A message loaded for its structure has the properties and attachment
// rows of the whole message, but for its text and its attachments' bytes
// and sizes.
TEST(MaildirStore, AMessageStructureIsTheWholeMessageWithoutItsContents) {
  const std::string part =
      "--b\nContent-Type: application/pdf; name=\"a.pdf\"\n"
      "Content-Transfer-Encoding: base64\n\nJVBERi0xLjQK\n";
  std::string many = "Subject: many\nContent-Type: multipart/mixed; boundary=b\n\n";
  for (size_t i = 0; i < mime::kMaxParts + 3; ++i) many += part;
  many += "--b--\n";
  std::vector<std::string> messages = {
      "Subject: plain\nDate: Tue, 14 Jul 1998 10:20:30 +0200\n\nbody\n",
      "Subject: files\nContent-Type: multipart/mixed; boundary=b\n\n--b\n"
      "Content-Type: multipart/alternative; boundary=c\n\n--c\nContent-Type: text/plain\n\nt\n"
      "--c\nContent-Type: text/html\n\n<p>t</p>\n--c--\n" +
          part +
          "--b\nContent-Type: text/plain; charset=iso-8859-1; name=n.txt\n"
          "Content-Disposition: attachment\n\ntext \xe4\n"
          "--b\nContent-Type: message/rfc822\n\nSubject: inner\n\ninner words\n--b--\n",
      "From nobody Tue Jul 14 10:20:30 1998\nSubject: envelope\n"
      "Content-Type: application/pdf; name=x.pdf\n\n%PDF\n",
      many};
  for (const auto& m : mime_test::kWholeMail) messages.emplace_back(m.message);
  for (const auto& find : mime_test::kFuzzFinds) messages.emplace_back(find.bytes);
  const std::string root = lumora::testing::TestRoot() + "/Maildir";
  for (const char* sub : {"cur", "new", "tmp"}) fs::create_directories(root + "/" + sub);
  for (size_t i = 0; i < messages.size(); ++i) {
    std::ofstream(root + "/cur/m" + std::to_string(i) + ":2,S", std::ios::binary) << messages[i];
  }
  const auto without = [](PropList props, std::initializer_list<ULONG> tags) {
    for (ULONG tag : tags) {
      props.erase(
          std::remove_if(props.begin(), props.end(), [tag](const Prop& p) { return p.tag == tag; }),
          props.end());
    }
    return props;
  };
  size_t attachments = 0;
  for (size_t i = 0; i < messages.size(); ++i) {
    SCOPED_TRACE(i);
    const std::string unique = "m" + std::to_string(i);
    MaildirStore store(root);
    store.Messages("");
    const auto structure = store.LoadMessageStructure("", unique);
    MaildirStore other(root);
    other.Messages("");
    const auto whole = other.LoadMessage("", unique);
    ASSERT_NE(structure, nullptr);
    ASSERT_NE(whole, nullptr);
    EXPECT_EQ(FindProp(structure->props, PR_BODY), nullptr);
    EXPECT_TRUE(structure->rfc822.empty());
    EXPECT_TRUE(testing::SameProps(structure->props, without(whole->props, {PR_BODY})));
    ASSERT_EQ(structure->attachments.size(), whole->attachments.size());
    for (size_t a = 0; a < whole->attachments.size(); ++a) {
      EXPECT_TRUE(testing::SameProps(
          structure->attachments[a].props,
          without(whole->attachments[a].props, {PR_ATTACH_SIZE, PR_ATTACH_DATA_BIN})))
          << a;
      EXPECT_TRUE(structure->attachments[a].embedded_rfc822.empty());
    }
    attachments += whole->attachments.size();
  }
  EXPECT_GT(attachments, mime::kMaxParts);
}

// A message opened for its date reads its header alone; its times are
// those of the whole message's, and so is its PR_HASATTACH when its header
// tells it: headers the scan reads and headers it leaves to the parser.
TEST(MaildirStore, AMessageHeaderGivesTheTimesOfTheWholeMessage) {
  const std::string date = "Date: Tue, 14 Jul 1998 10:20:30 +0200\n";
  // Fields past the header's bounds: many, and long.
  std::string many_fields;
  for (int i = 0; i < 1500; ++i) many_fields += "X-Relay-" + std::to_string(i) + ": hop\n";
  const std::string long_field = "X-Long: " + std::string(300000, 'l') + "\n";
  // The date as the last field within the header's bound, and as the first
  // past it.
  const std::string fields_before_last = many_fields.substr(
      0, many_fields.find("X-Relay-" + std::to_string(mime::kMaxHeaderFields - 1) + ":"));
  const std::string fields_before_past = many_fields.substr(
      0, many_fields.find("X-Relay-" + std::to_string(mime::kMaxHeaderFields) + ":"));
  static const std::string kCases[][2] = {
      {"dated", "Subject: a\n" + date + "\nbody\n\nmore\n"},
      {"crlf", "Subject: b\r\nDate: Wed, 15 Jul 1998 01:02:03 -0500\r\n\r\nbody\r\n"},
      {"undated", "Subject: c\n\nDate: Thu, 16 Jul 1998 10:20:30 +0000\n"},
      {"no empty line", "Subject: d\nDate: Fri, 17 Jul 1998 10:20:30 +0000\n"},
      {"long body", "Subject: e\n" + date + "\n" + std::string(300000, 'x')},
      {"folded date", "Date: Tue, 14 Jul 1998\n 10:20:30 +0200\n\nbody\n"},
      {"two dates", date + "Date: Sun, 1 Feb 2004 00:00:00 +0000\n\nbody\n"},
      {"lower-case name", "date: Tue, 14 Jul 1998 10:20:30 +0200\n\nbody\n"},
      {"blank before colon", "Subject: f\nDate : Tue, 14 Jul 1998 10:20:30 +0200\n\nbody\n"},
      {"unreadable date", "Date: yesterday at noon\n\nbody\n"},
      {"empty date", "Date:\n\nbody\n"},
      {"comment and zone name", "Date: Tue, 14 Jul 1998 10:20:30 +0200 (CEST)\n\nbody\n"},
      {"two-digit year", "Date: 14 Jul 98 10:20 EST\n\nbody\n"},
      {"no zone", "Date: Tue, 14 Jul 1998 10:20:30\n\nbody\n"},
      {"8-bit date", "Date: Di, 14 Jul 1998 10:20:30 +0200 \xe4\n\nbody\n"},
      {"encoded date", "Date: =?utf-8?q?Tue=2C_14_Jul_1998_10=3A20=3A30_+0200?=\n\nbody\n"},
      {"envelope line", "From ann@x Tue Jul 14 10:20:30 1998\n" + date + "\nbody\n"},
      {"text inside the header", "Subject: g\nnot a field\n" + date + "\nbody\n"},
      {"lone CR", "Subject: h\r" + date + "\nbody\n"},
      {"NUL", std::string("Subject: i\0j\n", 14) + date + "\nbody\n"},
      {"many fields", many_fields + date + "\nbody\n"},
      {"date after many fields", date + many_fields + "\nbody\n"},
      {"date the last field in bound", fields_before_last + date + "\nbody\n"},
      {"date the first field past it", fields_before_past + date + "\nbody\n"},
      {"long field, date after", long_field + date + "\nbody\n"},
      {"long field, date before", date + long_field + "\nbody\n"},
      {"never ends", date + long_field + long_field},
      {"plain text", date + "Content-Type: text/plain; charset=us-ascii\n\nbody\n"},
      {"html", date + "Content-Type: TEXT/HTML\n\n<p>body</p>\n"},
      {"bare text", date + "Content-Type: text\n\nbody\n"},
      {"text attached", date + "Content-Type: text/plain\nContent-Disposition: attachment\n\nb\n"},
      {"pdf", date + "Content-Type: application/pdf; name=a.pdf\n\n%PDF-1.4\n"},
      {"two types", date + "Content-Type: text/plain\nContent-Type: application/pdf\n\nb\n"},
      {"folded type", date + "Content-Type: text/plain;\n charset=us-ascii\n\nbody\n"},
      {"broken quote", date + "Content-Type: text/plain; charset=\"utf-8\n\nbody\n"},
      {"forwarded", date + "Content-Type: message/rfc822\n\nSubject: in\n\ninner\n"},
      {"multipart",
       date + "Content-Type: multipart/mixed; boundary=b\n\n--b\nContent-Type: text/plain\n\n"
              "t\n--b\nContent-Type: application/pdf; name=a.pdf\n\n%PDF\n--b--\n"},
  };
  const std::string root = lumora::testing::TestRoot() + "/Maildir";
  for (const char* sub : {"cur", "new", "tmp"}) fs::create_directories(root + "/" + sub);
  for (size_t i = 0; i < std::size(kCases); ++i) {
    std::ofstream(root + "/cur/m" + std::to_string(i) + ":2,S", std::ios::binary) << kCases[i][1];
  }
  int told = 0;
  for (size_t i = 0; i < std::size(kCases); ++i) {
    SCOPED_TRACE(kCases[i][0]);
    const std::string unique = "m" + std::to_string(i);
    MaildirStore store(root);
    store.Messages("");
    const auto header = store.LoadMessageHeader("", unique);
    MaildirStore other(root);
    other.Messages("");
    const auto whole = other.LoadMessage("", unique);
    ASSERT_NE(header, nullptr);
    ASSERT_NE(whole, nullptr);
    for (ULONG tag : {PR_MESSAGE_CLASS, PR_MESSAGE_DELIVERY_TIME, PR_CREATION_TIME,
                      PR_LAST_MODIFICATION_TIME}) {
      const Prop* a = FindProp(header->props, tag);
      const Prop* b = FindProp(whole->props, tag);
      ASSERT_NE(a, nullptr) << tag;
      ASSERT_NE(b, nullptr) << tag;
      EXPECT_EQ(a->num, b->num) << tag;
      EXPECT_EQ(a->bytes, b->bytes) << tag;
    }
    // The file's times alone are those too.
    MaildirStore third(root);
    third.Messages("");
    const auto times = third.LoadMessageTimes("", unique);
    ASSERT_NE(times, nullptr);
    for (ULONG tag : {PR_CREATION_TIME, PR_LAST_MODIFICATION_TIME}) {
      const Prop* a = FindProp(times->props, tag);
      ASSERT_NE(a, nullptr) << tag;
      EXPECT_EQ(a->num, FindProp(whole->props, tag)->num) << tag;
    }
    if (const Prop* has = FindProp(header->props, PR_HASATTACH)) {
      ++told;
      EXPECT_EQ(has->num, FindProp(whole->props, PR_HASATTACH)->num);
    }
  }
  // The plain headers without attachments tell it.
  EXPECT_GE(told, 10);
}

// A message's structure is kept across starts (a store made anew) while its
// file keeps its device, inode, size and times: no parse, and the same
// structure. A file changed in any of them, even to the same size and
// modification time, is parsed again; so is every message when what was
// kept is damaged.
TEST(MaildirStore, AMessageStructureIsKeptAcrossStartsWhileItsFileIsTheSame) {
  const std::string root = lumora::testing::TestRoot() + "/Maildir";
  for (const char* sub : {"cur", "new", "tmp"}) fs::create_directories(root + "/" + sub);
  const auto message = [](char name) {
    return std::string(
               "Subject: files\nTo: Bob <b@x>\nContent-Type: multipart/mixed; boundary=b\n\n"
               "--b\nContent-Type: text/plain\n\nshown\n"
               "--b\nContent-Type: application/pdf; name=\"") +
           name + ".pdf\"\n\n%PDF\n--b--\n";
  };
  const std::string file = root + "/cur/m1:2,S";
  std::ofstream(file, std::ios::binary) << message('a');
  const auto start = [&](size_t parses) {
    MaildirStore store(root);
    store.Messages("");
    const size_t before = lumora::CountOf(mime::kMessageParses);
    std::shared_ptr<const MessageData> data = store.LoadMessageStructure("", "m1");
    EXPECT_EQ(lumora::CountOf(mime::kMessageParses) - before, parses);
    return data;
  };
  const auto name = [](const std::shared_ptr<const MessageData>& data) {
    const Prop* p = data && data->attachments.size() == 1
                        ? FindProp(data->attachments[0].props, PR_ATTACH_LONG_FILENAME)
                        : nullptr;
    return p != nullptr ? p->bytes : "<none>";
  };
  const auto parsed = start(1);
  ASSERT_EQ(name(parsed), "a.pdf");
  const auto kept = start(0);
  EXPECT_EQ(name(kept), "a.pdf");
  EXPECT_EQ(Subject(kept), "files");
  EXPECT_EQ(kept->recipients.size(), 1u);
  ASSERT_EQ(kept->props.size(), parsed->props.size());
  for (size_t i = 0; i < kept->props.size(); ++i) {
    EXPECT_EQ(kept->props[i].tag, parsed->props[i].tag);
    EXPECT_EQ(kept->props[i].num, parsed->props[i].num);
    EXPECT_EQ(kept->props[i].bytes, parsed->props[i].bytes);
  }

  // The same size and time, another file (a restored copy).
  const auto mtime = fs::last_write_time(file);
  std::ofstream(root + "/tmp/m1", std::ios::binary) << message('b');
  fs::last_write_time(root + "/tmp/m1", mtime);
  fs::rename(root + "/tmp/m1", file);
  EXPECT_EQ(name(start(1)), "b.pdf");
  EXPECT_EQ(name(start(0)), "b.pdf");
  // The same file, size and time, changed since (its change time).
  const lumora::FileVersion was = *lumora::VersionOfFile(file);
  std::ofstream(file, std::ios::binary | std::ios::in) << message('c');
  fs::last_write_time(file, mtime);
  ASSERT_TRUE(lumora::testing::Eventually([&] {
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
    return lumora::VersionOfFile(file)->ctime_ns != was.ctime_ns;
  }));
  EXPECT_EQ(name(start(1)), "c.pdf");

  // What was kept, cut or flipped anywhere: parsed again, and kept anew.
  std::vector<fs::path> kept_files;
  for (const auto& entry : fs::recursive_directory_iterator(lumora::DefaultDataDir())) {
    if (entry.path().extension() == ".kept") kept_files.push_back(entry.path());
  }
  ASSERT_EQ(kept_files.size(), 1u);
  std::string bytes;
  {
    std::ifstream in(kept_files[0], std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  for (const size_t at : {size_t{0}, size_t{5}, size_t{13}, bytes.size() / 2, bytes.size() - 1}) {
    SCOPED_TRACE(at);
    for (const bool cut : {true, false}) {
      std::string damaged = bytes;
      if (cut) {
        damaged.resize(at);
      } else {
        damaged[at] ^= 0x40;
      }
      std::ofstream(kept_files[0], std::ios::binary | std::ios::trunc) << damaged;
      EXPECT_EQ(name(start(1)), "c.pdf");
      EXPECT_EQ(name(start(0)), "c.pdf");
    }
  }
}

}  // namespace
}  // namespace mapi
