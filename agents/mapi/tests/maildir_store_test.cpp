// The Maildir provider's parsed message: kept while its file stays the same,
// read again once it changes.
#include "agents/mapi/maildir_store.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "agents/mapi/props.h"
#include "agents/mime/tests/message_bound.h"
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

// A message opened for its date reads its header alone; its times are
// those of the whole message's.
TEST(MaildirStore, AMessageHeaderGivesTheTimesOfTheWholeMessage) {
  static const struct {
    const char* name;
    std::string bytes;
  } kCases[] = {
      {"dated", "Subject: a\nDate: Tue, 14 Jul 1998 10:20:30 +0200\n\nbody\n\nmore\n"},
      {"crlf", "Subject: b\r\nDate: Wed, 15 Jul 1998 01:02:03 -0500\r\n\r\nbody\r\n"},
      {"undated", "Subject: c\n\nDate: Thu, 16 Jul 1998 10:20:30 +0000\n"},
      {"no empty line", "Subject: d\nDate: Fri, 17 Jul 1998 10:20:30 +0000\n"},
      {"long body",
       "Subject: e\nDate: Sat, 18 Jul 1998 10:20:30 +0000\n\n" + std::string(300000, 'x')},
  };
  const std::string root = lumora::testing::TestRoot() + "/Maildir";
  for (const char* sub : {"cur", "new", "tmp"}) fs::create_directories(root + "/" + sub);
  for (size_t i = 0; i < std::size(kCases); ++i) {
    std::ofstream(root + "/cur/m" + std::to_string(i) + ":2,S") << kCases[i].bytes;
  }
  for (size_t i = 0; i < std::size(kCases); ++i) {
    SCOPED_TRACE(kCases[i].name);
    const std::string unique = "m" + std::to_string(i);
    MaildirStore store(root);
    store.Messages("");
    const auto header = store.LoadMessageHeader("", unique);
    MaildirStore other(root);
    other.Messages("");
    const auto whole = other.LoadMessage("", unique);
    ASSERT_NE(header, nullptr);
    ASSERT_NE(whole, nullptr);
    for (ULONG tag : {PR_MESSAGE_DELIVERY_TIME, PR_CREATION_TIME, PR_LAST_MODIFICATION_TIME}) {
      const Prop* a = FindProp(header->props, tag);
      const Prop* b = FindProp(whole->props, tag);
      ASSERT_NE(a, nullptr) << tag;
      ASSERT_NE(b, nullptr) << tag;
      EXPECT_EQ(a->num, b->num) << tag;
    }
    EXPECT_EQ(Subject(header), Subject(whole));
  }
}

}  // namespace
}  // namespace mapi
