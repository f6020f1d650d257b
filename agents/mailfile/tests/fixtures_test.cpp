// The committed mailboxes of tests/fixtures (made by make.py), read message
// by message: every field of every message, exactly.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "agents/mailfile/CMailIndex.h"
#include "agents/mailfile/mail_programs.h"
#include "agents/mime/mime_reader.h"
#include "common/reg_helpers.h"

namespace mailfile {
namespace {

struct Row {
  const char* mailbox;
  uint32_t offset, length;
  const char* to;
  const char* from;
  const char* cc;
  const char* subject;
  const char* date;
  const char* text;
  uint32_t checksum;
};

constexpr char kDate1[] = "Tue, 14 Jul 1998 10:20:30 -0400";
constexpr char kDate2[] = "15 Jul 98 08:00";
constexpr char kText1[] = "The harbour opens at dawn.\r\n";
constexpr char kText2[] = "Thanks, see you there.\n>From joe Mon Jul 13 10:20:30 1998 he wrote\n";
constexpr char kText3[] = "Undated message body.\r\n";
constexpr char kAnn[] = "ann@example.com";
constexpr char kBob[] = "bob@example.com";
constexpr char kDee[] = "dee@example.com";
constexpr char kCy[] = "cy@example.com";

// Three messages per program: CR LF lines, LF lines, CR LF without "Date:".
#define THREE(box, o1, l1, c1, o2, l2, c2, o3, l3, c3)                           \
  {box, o1, l1, kAnn, kBob, kCy, "Harbour report", kDate1, kText1, c1},          \
      {box, o2, l2, kBob, kAnn, "", "Re: Harbour report", kDate2, kText2, c2}, { \
    box, o3, l3, kAnn, kDee, "", "No date here", "", kText3, c3                  \
  }

const Row kRows[] = {
    THREE("eudora/In.mbx", 12, 216, 0x596E2727, 240, 216, 0x0C2F6975, 468, 150, 0x01082B6F),
    THREE("internet/Inbox", 4, 189, 0x603E1E4B, 197, 190, 0x774C1E2B, 391, 123, 0x06325613),
    THREE("netscape/Inbox", 33, 189, 0x603E1E4B, 254, 190, 0x774C1E2B, 477, 123, 0x06325613),
    THREE("pegasus/In.pmm", 128, 189, 0x603E1E4B, 320, 190, 0x774C1E2B, 513, 123, 0x06325613),
    {"mime/Inbox", 32, 253, kAnn, kBob, "", "Base64 greetings", "Mon, 3 Aug 1998 09:15:00 +0200",
     "Gr\xFC\xDF"
     "e aus K\xF6ln\n",
     0x06300A11},
    {"mime/Inbox", 317, 269, kAnn, kCy, "", "Dessert", "Tue, 4 Aug 1998 10:00:00 +0200",
     "Caf\xE9 cr\xE8me br\xFBl\xE9"
     "e for two\n",
     0x50744E6C},
    {"mime/Inbox", 618, 233, kAnn, kDee, "", " elta caf\xE9", "Wed, 5 Aug 1998 11:00:00 +0200",
     "Greek letters stay out.\n", 0x3D49111D},
    {"mime/Inbox", 883, 254, kAnn, "eve@example.com", "", "Figures",
     "Thu, 6 Aug 1998 12:00:00 +0200", "Quarterly figures & notes ", 0x61057922},
    {"mime/Inbox", 1169, 511, kAnn, "fay@example.com", "", "Report attached",
     "Fri, 7 Aug 1998 13:00:00 +0200", "The report is attached.", 0x211D7E5C},
};

MailProgram ProgramOf(const std::string& mailbox) {
  if (mailbox.rfind("eudora", 0) == 0) return MailProgram::kEudora;
  if (mailbox.rfind("internet", 0) == 0) return MailProgram::kInternetMail;
  if (mailbox.rfind("pegasus", 0) == 0) return MailProgram::kPegasus;
  return MailProgram::kNetscape;
}

TEST(MailFixtures, EveryMessageOfEveryProgram) {
  std::string open_box;
  std::unique_ptr<CMailFile> file;
  for (const Row& r : kRows) {
    SCOPED_TRACE(testing::Message() << r.mailbox << " @" << r.offset);
    if (open_box != r.mailbox) {
      open_box = r.mailbox;
      file = NewMailFile(ProgramOf(r.mailbox));
      ASSERT_EQ(file->openMailbox(std::string(MAIL_FIXTURES) + "/" + r.mailbox), 0);
    }
    uint32_t offset = 0, length = 0;
    auto m = file->getNextMessage(&offset, &length);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(offset, r.offset);
    EXPECT_EQ(length, r.length);
    EXPECT_EQ(m->to(), r.to);
    EXPECT_EQ(m->from(), r.from);
    EXPECT_EQ(m->cc(), r.cc);
    EXPECT_EQ(m->subject(), r.subject);
    EXPECT_EQ(m->date(), r.date);
    EXPECT_EQ(m->bodyText(), r.text);
    EXPECT_EQ(m->checksum(), r.checksum);
    auto again = file->getMessageAt(offset, length);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->checksum(), r.checksum);
  }
}

TEST(MailFixtures, EachMailboxHoldsItsMessagesAndNoMore) {
  for (const char* box :
       {"eudora/In.mbx", "internet/Inbox", "netscape/Inbox", "pegasus/In.pmm", "mime/Inbox"}) {
    SCOPED_TRACE(box);
    auto file = NewMailFile(ProgramOf(box));
    ASSERT_EQ(file->openMailbox(std::string(MAIL_FIXTURES) + "/" + box), 0);
    int count = 0;
    uint32_t offset = 0, length = 0;
    while (file->getNextMessage(&offset, &length)) ++count;
    EXPECT_EQ(count, std::string(box) == "mime/Inbox" ? 5 : 3);
  }
}

TEST(MailFixtures, MailDirectoryFromTheSettingsThroughTheIndex) {
  const std::string key = std::string(kAgentsKey) + "\\MHNetscape";
  ASSERT_TRUE(SetRegValue(key.c_str(), "MailPath", CString(MAIL_FIXTURES "/mime")));
  auto index = NewMailIndex(MailProgram::kNetscape);
  EXPECT_EQ(index->initList(key, "NoSuchValue", "", ".msf"), -1);
  ASSERT_EQ(index->initList(key, "MailPath", "", ".msf"), 1);
  auto first = index->firstMailbox();
  ASSERT_TRUE(first.has_value());
  ASSERT_EQ(index->openFirstMailbox(*first), 0);
  EXPECT_EQ(index->currentMailbox(), *first);
  std::vector<std::string> subjects;
  uint32_t offset = 0, length = 0;
  while (auto m = index->getNextMessage(&offset, &length)) subjects.push_back(m->subject());
  EXPECT_EQ(subjects.size(), 5u);
  EXPECT_FALSE(index->nextMailbox().has_value());
}

TEST(MailFixtures, AttachedPdfIsAnotherPartOfTheMessage) {
  std::ifstream in(MAIL_FIXTURES "/mime/Inbox", std::ios::binary);
  const std::string box((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GE(box.size(), 1169u + 511u);
  const auto read = mime::ReadMimeMessage(std::string_view(box).substr(1169, 511));
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->text, "The report is attached.");
  ASSERT_EQ(read->parts.size(), 1u);
  EXPECT_EQ(read->parts[0].name, "report.pdf");
  EXPECT_EQ(read->parts[0].media_type, "application/pdf");
  EXPECT_EQ(read->parts[0].bytes,
            "%PDF-1.4\n1 0 obj << >> endobj\ntrailer << /Root 1 0 R >>\n%%EOF\n");
}

}  // namespace
}  // namespace mailfile
