// Cutting mailbox files into messages, per mail program, and mailboxes that
// change or cannot be used.
#include "agents/mailfile/CMailFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "agents/mailfile/mail_programs.h"
#include "agents/mime/tests/message_bound.h"
#include "platform/kernel/reading_guard.h"
#include "platform/kernel/work_count.h"
#include "platform/testing/io_counts.h"
#include "platform/testing/test_root.h"

namespace mailfile {
namespace {

namespace fs = std::filesystem;
using Spans = std::vector<std::pair<uint32_t, uint32_t>>;

std::string WriteFile(const std::string& name, const std::string& bytes) {
  const std::string path = lumora::testing::TestRoot() + "/" + name;
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

Spans Scan(MailProgram program, const std::string& path) {
  auto file = NewMailFile(program);
  EXPECT_EQ(file->openMailbox(path), 0);
  Spans spans;
  uint32_t offset = 0, length = 0;
  while (auto m = file->getNextMessage(&offset, &length)) spans.emplace_back(offset, length);
  return spans;
}

const std::string kEudora = "From ???@???";
const std::string kSep = "From - Mon Jul 13 10:20:30 1998\n";  // 32 bytes
const std::string kPegHeader(128, 'h');

TEST(CMailFile, ScannersCutMailboxesIntoMessages) {
  const struct {
    const char* name;
    MailProgram program;
    std::string bytes;
    Spans spans;
  } kCases[] = {
      {"bytes before the first delimiter",
       MailProgram::kEudora,
       "junk" + kEudora + " a",
       {{0, 4}, {16, 2}}},
      {"a leading delimiter gives no empty message",
       MailProgram::kEudora,
       kEudora + "a" + kEudora + "b",
       {{12, 1}, {25, 1}}},
      {"a delimiter ending the file is text",
       MailProgram::kEudora,
       kEudora + "a" + kEudora,
       {{12, 13}}},
      {"delimiters back to back",
       MailProgram::kInternetMail,
       std::string("\0\x7F\0\x7F\0\x7F\0\x7Fx", 9),
       {{8, 1}}},
      {"a separator line ending the file leaves an empty message",
       MailProgram::kNetscape,
       kSep + "a\n" + kSep,
       {{32, 2}, {66, 0}}},
      {"a separator without its line feed is text",
       MailProgram::kNetscape,
       kSep + "a\nFrom - Mon Jul 13 10:20:30 1998",
       {{32, 33}}},
      {"a sender of 99 characters",
       MailProgram::kNetscape,
       kSep + "a\nFrom " + std::string(99, 's') + " Mon Jul 13 10:20:30 1998\nb\n",
       {{32, 2}, {164, 2}}},
      {"a sender of 100 characters is no separator",
       MailProgram::kNetscape,
       kSep + "a\nFrom " + std::string(100, 's') + " Mon Jul 13 10:20:30 1998\nb\n",
       {{32, 135}}},
      {"a quoted >From line",
       MailProgram::kNetscape,
       kSep + "a\n>From joe Mon Jul 13 10:20:30 1998\nb\n",
       {{32, 39}}},
      {"From inside a line",
       MailProgram::kNetscape,
       kSep + "a xFrom joe Mon Jul 13 10:20:30 1998\nb\n",
       {{32, 39}}},
      {"a body line that reads as eight fields",
       MailProgram::kNetscape,
       kSep + "a\nFrom joe Mon Jul 13 10:20:30 1998\nb\n",
       {{32, 2}, {68, 2}}},
      {"seven fields are text",
       MailProgram::kNetscape,
       kSep + "a\nFrom joe Mon Jul 13 10:20:30\nb\n",
       {{32, 33}}},
      {"no separator: one message", MailProgram::kNetscape, "just text\n", {{0, 10}}},
      {"a Pegasus file of 128 bytes", MailProgram::kPegasus, kPegHeader, {}},
      {"the file header belongs to no message",
       MailProgram::kPegasus,
       kPegHeader + "a\n\n\x1A"
                    "b",
       {{128, 1}, {132, 1}}},
      {"a Pegasus message behind a delimiter",
       MailProgram::kPegasus,
       kPegHeader + "\n\n\x1A"
                    "ab",
       {{131, 2}}},
  };
  int n = 0;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Scan(c.program, WriteFile("box" + std::to_string(n++), c.bytes)), c.spans);
  }
}

TEST(CMailFile, UnusableMailboxesDoNotOpen) {
  auto file = NewMailFile(MailProgram::kEudora);
  EXPECT_EQ(file->openMailbox(lumora::testing::TestRoot() + "/missing"), -1);
  EXPECT_EQ(file->openMailbox(WriteFile("empty", "")), -1);
  EXPECT_FALSE(file->isOpen());
  uint32_t offset = 0, length = 0;
  EXPECT_EQ(file->getNextMessage(&offset, &length), nullptr);

  // 4 GiB: past what a handle's 32-bit offsets address. Sparse, so cheap.
  const std::string big = WriteFile("big", "");
  std::error_code ec;
  fs::resize_file(big, uint64_t{1} << 32, ec);
  if (!ec) {
    EXPECT_EQ(file->openMailbox(big), -1);
  }
  fs::remove(big, ec);

  // The empty path releases the file.
  ASSERT_EQ(file->openMailbox(WriteFile("one", kEudora + "a")), 0);
  EXPECT_EQ(file->open(""), 0);
  EXPECT_FALSE(file->isOpen());
}

TEST(CMailFile, MessageAtARangeChecksInSixtyFourBits) {
  auto file = NewMailFile(MailProgram::kEudora);
  ASSERT_EQ(file->openMailbox(WriteFile("box", kEudora + "abc" + kEudora + "\n\nde")), 0);
  auto m = file->getMessageAt(27, 4);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->bodyText(), "de");
  EXPECT_EQ(file->getMessageAt(27, 5), nullptr);
  // 0xFFFFFFF0 + 0x20 wraps to 0x10 in 32 bits.
  EXPECT_EQ(file->getMessageAt(0xFFFFFFF0u, 0x20u), nullptr);
}

TEST(CMailFile, MailboxTruncatedWhileOpenFailsTheNextMessageCleanly) {
  std::string bytes;
  for (int i = 0; i < 4; ++i)
    bytes += kSep + "Subject: x\n\n" + std::string(100000, 'a' + i) + "\n";
  const std::string path = WriteFile("box", bytes);
  auto file = NewMailFile(MailProgram::kNetscape);
  ASSERT_EQ(file->openMailbox(path), 0);
  uint32_t offset = 0, length = 0;
  auto first = file->getNextMessage(&offset, &length);
  ASSERT_NE(first, nullptr);

  fs::resize_file(path, 150000);  // another process compacts the mailbox
  EXPECT_EQ(file->getNextMessage(&offset, &length), nullptr);
  EXPECT_EQ(file->getNextMessage(&offset, &length), nullptr);
  EXPECT_EQ(file->getMessageAt(200000, 1000), nullptr);
  // What was read stays readable.
  EXPECT_EQ(first->bodyText().size(), 100001u);
  // Appended bytes wait for the next opening: the size read then holds.
  std::ofstream(path, std::ios::binary | std::ios::app) << kSep << "Subject: new\n\nz\n";
  auto again = NewMailFile(MailProgram::kNetscape);
  ASSERT_EQ(again->openMailbox(path), 0);
  EXPECT_EQ(again->fileSize(), 150000u + 32 + 16);
}

// A message that runs out of memory while it is parsed: one whose bytes
// hold "unreadable".
class FailingMessage : public CNetscapeMailMsg {
 public:
  uint32_t findHeaderEnd(std::string_view data) const override {
    if (data.find("unreadable") != std::string_view::npos) throw std::bad_alloc();
    return CNetscapeMailMsg::findHeaderEnd(data);
  }
};
class FailingMailFile : public CNetscapeMailFile {
 protected:
  std::unique_ptr<CMailMsg> newMessage() const override {
    return std::make_unique<FailingMessage>();
  }
};

// The thread's reading guard while it lives: notes each place named and
// passes over those that hold `pass_over`.
class NotingGuard : public lumora::ReadingGuard {
 public:
  explicit NotingGuard(std::string pass_over) : pass_over_(std::move(pass_over)) {
    lumora::SetReadingGuard(this);
  }
  ~NotingGuard() override { lumora::SetReadingGuard(nullptr); }
  bool BeginReading(const std::string& place) override {
    places.push_back(place);
    return !pass_over_.empty() && place.find(pass_over_) != std::string::npos;
  }
  void EndReading() override { ++ended; }

  std::vector<std::string> places;
  int ended = 0;

 private:
  std::string pass_over_;
};

TEST(CMailFile, AnUnreadableOrPassedOverMessageIsSkippedAndTheNextOnesRead) {
  const std::string path =
      WriteFile("box", kSep + "Subject: one\n\nfirst\n" + kSep + "Subject: two\n\nunreadable\n" +
                           kSep + "Subject: three\n\nthird\n" + kSep + "Subject: four\n\nfourth\n");
  struct Case {
    const char* what;
    const char* pass_over;  // the place the guard passes over
    std::vector<std::string> read;
    uint32_t skipped;
  };
  const Case kCases[] = {
      {"the second fails to parse", "", {"one", "three", "four"}, 1},
      {"the guard passes over the third as well",
       "at offset 141 (22 bytes) of ",
       {"one", "four"},
       2},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    NotingGuard guard(c.pass_over);
    FailingMailFile file;
    ASSERT_EQ(file.openMailbox(path), 0);
    std::vector<std::string> read;
    uint32_t offset = 0, length = 0;
    while (auto m = file.getNextMessage(&offset, &length)) read.push_back(m->subject());
    EXPECT_EQ(read, c.read);
    EXPECT_EQ(file.skipped(), c.skipped);
    // Each message was named by its place before it was read.
    ASSERT_EQ(guard.places.size(), 4u);
    EXPECT_EQ(guard.places[0], "at offset 32 (20 bytes) of " + path);
    EXPECT_EQ(guard.ended, 4);
  }
}

// A message past the bound is read to it and the rest passed over: the
// messages around it are read whole, and reading it by its place gives the
// same bytes and checksum.
TEST(CMailFile, AMessagePastTheBoundIsReadToIt) {
  const mime_test::ScopedMessageBound bound(4096);
  const std::string big = "Subject: big\n\nbigword " + std::string(100000, 'b') + " lateword\n";
  const std::string bytes =
      kSep + "Subject: one\n\nfirstword\n" + kSep + big + kSep + "Subject: three\n\nthirdword\n";
  auto file = NewMailFile(MailProgram::kNetscape);
  ASSERT_EQ(file->openMailbox(WriteFile("box", bytes)), 0);
  std::vector<std::string> subjects;
  uint32_t offset = 0, length = 0, big_offset = 0, big_length = 0, big_sum = 0;
  while (auto m = file->getNextMessage(&offset, &length)) {
    subjects.push_back(m->subject());
    if (m->subject() != "big") {
      EXPECT_LT(m->bodyLength(), 20u);
      continue;
    }
    big_offset = offset;
    big_length = length;
    big_sum = m->checksum();
    EXPECT_TRUE(m->bodyText() == big.substr(14, 4096 - 14)) << m->bodyLength();
    EXPECT_EQ(big_sum, CMailMsg::Checksum(big.substr(0, 4096)));
  }
  EXPECT_EQ(subjects, (std::vector<std::string>{"one", "big", "three"}));
  EXPECT_EQ(big_length, big.size());
  auto again = file->getMessageAt(big_offset, big_length);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->verifyChecksum(big_sum), 1);
  EXPECT_EQ(again->bodyLength(), 4096u - 14);
}

// A long message read for its header and checksum, or opened with its text
// made later, is read in pieces and not held; its checksum, header and text
// are those of the message read whole.
TEST(CMailFile, ALongMessageReadInPiecesIsTheMessageReadWhole) {
  static const struct {
    const char* name;
    std::string message;
  } kCases[] = {
      {"odd length", "Subject: long\nDate: Tue, 14 Jul 1998 10:20:30 +0000\n\nfirstword " +
                         std::string(3 * (1 << 20) + 3, 'x') + " lastword\n"},
      {"header past the first piece", "Subject: wide\nX-Long: " + std::string(1 << 20, 'h') +
                                          "\n\nbody " + std::string(1 << 20, 'y') + "\n"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::string bytes = kSep + "Subject: one\n\nfirstword\n" + kSep + c.message;
    const std::string path = WriteFile("box", bytes);
    uint32_t offset = 0, length = 0;
    auto whole = NewMailFile(MailProgram::kNetscape);
    ASSERT_EQ(whole->openMailbox(path), 0);
    ASSERT_NE(whole->getNextMessage(&offset, &length), nullptr);
    auto expected = whole->getNextMessage(&offset, &length);
    ASSERT_NE(expected, nullptr);
    EXPECT_EQ(expected->checksum(), CMailMsg::Checksum(c.message));

    auto headers = NewMailFile(MailProgram::kNetscape);
    headers->setTextRead(false);
    ASSERT_EQ(headers->openMailbox(path), 0);
    auto header = headers->getMessageAt(offset, length);
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->checksum(), expected->checksum());
    EXPECT_EQ(header->subject(), expected->subject());
    EXPECT_EQ(header->date(), expected->date());
    EXPECT_EQ(header->bodyLength(), 0u);

    auto later = NewMailFile(MailProgram::kNetscape);
    later->setTextLater(true);
    ASSERT_EQ(later->openMailbox(path), 0);
    auto opened = later->getMessageAt(offset, length);
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(opened->verifyChecksum(expected->checksum()), 1);
    std::string text(expected->bodyLength() + 10, '\0');
    uint32_t got = 0;
    ASSERT_EQ(opened->read(text.data(), static_cast<uint32_t>(text.size()), &got), 0);
    text.resize(got);
    EXPECT_TRUE(text == expected->bodyText()) << got;
  }
}

// A scan for the messages' headers and checksums (what a crawl's listing
// asks for) reads the mailbox once: a message is parsed where the scan
// found it, not read a second time. Only a message across the edge of the
// scan's window is read again.
TEST(CMailFile, AScanForHeadersReadsTheMailboxOnce) {
  if (!lumora::testing::BytesRead()) GTEST_SKIP() << "no count of bytes read here";
  std::string bytes;
  for (int i = 0; i < 400; ++i) {
    bytes += kSep + "Subject: message " + std::to_string(i) +
             "\nDate: Tue, 14 Jul 1998 10:20:30 +0000\n\n" + std::string(1000 + i, 'w') + "\n";
  }
  const std::string path = WriteFile("box", bytes);
  auto file = NewMailFile(MailProgram::kNetscape);
  file->setTextRead(false);
  ASSERT_EQ(file->openMailbox(path), 0);
  const std::optional<uint64_t> before = lumora::testing::BytesRead();
  uint32_t offset = 0, length = 0;
  size_t messages = 0;
  while (auto m = file->getNextMessage(&offset, &length)) {
    EXPECT_EQ(m->checksum(), CMailMsg::Checksum(std::string_view(bytes).substr(offset, length)));
    EXPECT_EQ(m->subject(), "message " + std::to_string(messages));
    ++messages;
  }
  EXPECT_EQ(messages, 400u);
  EXPECT_LT(*lumora::testing::BytesRead() - *before, bytes.size() * 11 / 10);
}

// A separator line ends one message and starts the next: a scan reads it
// once. Messages here cross the scan's window edges, and one holds a line
// starting with "From" that runs past the longest separator line.
TEST(CMailFile, AScanReadsEachSeparatorLineOnce) {
  std::string bytes;
  Spans expected;
  for (int i = 0; i < 300; ++i) {
    std::string message = "Subject: message " + std::to_string(i) + "\n\n" +
                          std::string(100 + i * 7 % 900, 'w') + "\n";
    if (i == 150) message += "From " + std::string(70 * 1024, 'x') + "\n";
    bytes += kSep;
    expected.emplace_back(static_cast<uint32_t>(bytes.size()),
                          static_cast<uint32_t>(message.size()));
    bytes += message;
  }
  const size_t before = lumora::CountOf(kNetscapeSeparatorReads);
  EXPECT_EQ(Scan(MailProgram::kNetscape, WriteFile("box", bytes)), expected);
  EXPECT_EQ(lumora::CountOf(kNetscapeSeparatorReads) - before, 300u);
}

}  // namespace
}  // namespace mailfile
