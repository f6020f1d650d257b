// The committed Maildir of tests/fixtures (made by make.py), read through
// the layer: chosen properties byte for byte, and every message with the
// attachments make.py put in.
#include <chrono>
#include <fstream>
#include <iterator>
#include <sstream>

#include "agents/mapi/rfc822_message.h"
#include "agents/mapi/tests/mapi_test_util.h"
#include "platform/cp1252.h"

namespace mapi::testing {
namespace {

const std::string kPdf = "%PDF-1.4\n1 0 obj << >> endobj\ntrailer << /Root 1 0 R >>\n%%EOF\n";
// The line break before a boundary belongs to the boundary.
const std::string kCsv = "quarter,total\nQ1,10\nQ2,12";
constexpr int64_t kFileTime = 900000000;  // 1998-07-09 16:00:00 UTC

class FixtureTest : public MapiTest {
 protected:
  void SetUp() override {
    MapiTest::SetUp();
    root_ = CopyFixture("maildir");
    // git keeps no file times: every file gets one.
    for (const auto& e : fs::recursive_directory_iterator(root_)) {
      if (e.is_regular_file()) {
        fs::last_write_time(e.path(), fs::file_time_type::clock::from_sys(std::chrono::sys_seconds(
                                          std::chrono::seconds(kFileTime))));
      }
    }
    AddSettingsProfile("Mail", {{"Main", root_}});
    session_ = Logon("Mail");
    uid_ = StoreUid(session_.get());
  }

  MapiRef<IMessage> Open(const std::string& folder, const std::string& unique) {
    HRESULT hr = S_OK;
    auto message = OpenAs<IMessage>(session_.get(), MessageId(uid_, folder, unique), &hr);
    EXPECT_EQ(hr, S_OK) << unique;
    return message;
  }

  std::string root_;
  MapiRef<IMAPISession> session_;
  std::string uid_;
};

MapiRef<IAttach> Attachment(IMessage* message, ULONG n) {
  MapiRef<IAttach> attach;
  EXPECT_EQ(message->OpenAttach(n, nullptr, 0, attach.put()), S_OK);
  return attach;
}

MapiRef<IMessage> Embedded(IAttach* attach) {
  MapiRef<IMessage> message;
  EXPECT_EQ(attach->OpenProperty(PR_ATTACH_DATA_OBJ, &IID_IMessage, 0, 0, message.put_unknown()),
            S_OK);
  return message;
}

std::string Data(IAttach* attach) {
  MapiRef<IStream> stream;
  if (attach->OpenProperty(PR_ATTACH_DATA_BIN, &IID_IStream, 0, 0, stream.put_unknown()) != S_OK) {
    return "no data";
  }
  return ReadAll(stream.get());
}

TEST_F(FixtureTest, PropertiesHoldTheExactBytes) {
  struct Case {
    const char* unique;
    int attach;        // -1: the message itself
    bool embedded;     // the attachment's own message
    int inner_attach;  // an attachment of that message, or -1
    ULONG tag;
    std::string bytes;
  };
  const Case kCases[] = {
      {"alternative", -1, false, -1, PR_BODY, "Plain rendition."},
      {"alternative", -1, false, -1, PR_HASATTACH, "0"},
      {"alternative", -1, false, -1, PR_MESSAGE_CLASS, "IPM.Note"},
      {"alternative", -1, false, -1, PR_DISPLAY_TO, "Ann Archer; cy@example.com"},
      {"alternative", -1, false, -1, PR_DISPLAY_CC, "error 0x8004010F"},
      {"alternative", -1, false, -1, PR_MESSAGE_DELIVERY_TIME, "902135700"},
      {"htmlonly", -1, false, -1, PR_BODY, "Quarterly figures & notes "},
      {"resume", -1, false, -1, PR_SUBJECT, "My r\xE9sum\xE9"},
      {"resume", -1, false, -1, PR_BODY, "See the PDF."},
      {"resume", -1, false, -1, PR_HASATTACH, "1"},
      {"resume", -1, false, -1, PR_DISPLAY_CC, "Dee Dunn; eve@example.com"},
      {"resume", 0, false, -1, PR_ATTACH_LONG_FILENAME, "r\xE9sum\xE9.pdf"},
      {"resume", 0, false, -1, PR_ATTACH_EXTENSION, ".pdf"},
      {"resume", 0, false, -1, PR_ATTACH_METHOD, "1"},
      {"resume", 0, false, -1, PR_RECORD_KEY, "2"},
      {"resume", 0, false, -1, PR_ATTACH_DATA_BIN, kPdf},
      {"forward", -1, false, -1, PR_SENT_REPRESENTING_NAME, "Bob Baker"},
      {"forward", -1, false, -1, PR_SENDER_NAME, "Secretary"},
      {"forward", -1, false, -1, PR_CONVERSATION_TOPIC, "Quarter"},
      {"forward", -1, false, -1, PR_BODY, "Forwarding the quarter."},
      {"forward", 0, false, -1, PR_ATTACH_METHOD, "5"},
      {"forward", 0, false, -1, PR_RECORD_KEY, "2"},
      {"forward", 0, false, -1, PR_ATTACH_LONG_FILENAME, "error 0x8004010F"},
      {"forward", 0, true, -1, PR_SUBJECT, "Quarter"},
      {"forward", 0, true, -1, PR_SENDER_NAME, "Cy Cole"},
      {"forward", 0, true, -1, PR_BODY, "The quarter's figures."},
      {"forward", 0, true, -1, PR_MESSAGE_DELIVERY_TIME, "902224800"},
      {"forward", 0, true, 0, PR_ATTACH_LONG_FILENAME, "figures.csv"},
      {"forward", 0, true, 0, PR_ATTACH_DATA_BIN, kCsv},
      {"nested", 0, false, -1, PR_RECORD_KEY, "2.1"},
      {"nested", 1, false, -1, PR_RECORD_KEY, "2.2"},
      {"nested", 1, false, -1, PR_ATTACH_NUM, "1"},
      {"nested", 1, false, -1, PR_ATTACH_EXTENSION, ".csv"},
      {"nested", 1, false, -1, PR_ATTACH_DATA_BIN, "x,y"},
      {"utf8subject", -1, false, -1, PR_SUBJECT, " elta caf\xE9"},
      {"latin1subject", -1, false, -1, PR_SUBJECT, "Caf\xE9 cr\xE8me"},
      {"nodate", -1, false, -1, PR_MESSAGE_DELIVERY_TIME, std::to_string(kFileTime)},
      {"nodate", -1, false, -1, PR_CREATION_TIME, std::to_string(kFileTime)},
      {"nodate", -1, false, -1, PR_LAST_MODIFICATION_TIME, std::to_string(kFileTime)},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.unique) + " tag " + std::to_string(c.tag));
    MapiRef<IMessage> message = Open("", c.unique);
    ASSERT_TRUE(message);
    if (c.attach < 0) {
      EXPECT_EQ(Prop(message.get(), c.tag), c.bytes);
      continue;
    }
    MapiRef<IAttach> attach = Attachment(message.get(), c.attach);
    ASSERT_TRUE(attach);
    if (!c.embedded) {
      EXPECT_EQ(c.tag == PR_ATTACH_DATA_BIN ? Data(attach.get()) : Prop(attach.get(), c.tag),
                c.bytes);
      continue;
    }
    MapiRef<IMessage> inner = Embedded(attach.get());
    ASSERT_TRUE(inner);
    if (c.inner_attach < 0) {
      EXPECT_EQ(Prop(inner.get(), c.tag), c.bytes);
      continue;
    }
    MapiRef<IAttach> inner_attach = Attachment(inner.get(), c.inner_attach);
    ASSERT_TRUE(inner_attach);
    EXPECT_EQ(
        c.tag == PR_ATTACH_DATA_BIN ? Data(inner_attach.get()) : Prop(inner_attach.get(), c.tag),
        c.bytes);
  }
}

TEST_F(FixtureTest, EveryMessageOpensWithTheAttachmentsMakePyPutIn) {
  std::ifstream manifest(std::string(MAPI_FIXTURES) + "/manifest.txt");
  std::string line;
  int messages = 0;
  while (std::getline(manifest, line)) {
    std::vector<std::string> fields;
    std::stringstream in(line);
    for (std::string f; std::getline(in, f, '\t');) fields.push_back(f);
    ASSERT_GE(fields.size(), 2u);
    SCOPED_TRACE(line);
    const std::string folder = fields[0] == "Inbox" ? "" : fields[0];
    MapiRef<IMessage> message = Open(folder, fields[1]);
    ASSERT_TRUE(message);
    ++messages;
    MapiRef<IMAPITable> table;
    ASSERT_EQ(message->GetAttachmentTable(0, table.put()), S_OK);
    SizedSPropTagArray<2> columns;
    columns.aulPropTag[0] = PR_ATTACH_NUM;
    columns.aulPropTag[1] = PR_ATTACH_LONG_FILENAME;
    table->SetColumns(columns.get(), 0);
    const auto rows = Rows(table.get());
    ASSERT_EQ(rows.size() * 2, fields.size() - 2);
    for (size_t i = 0; i < rows.size(); ++i) {
      const std::string name = lumora::Utf8ToCp1252(fields[2 + 2 * i]);
      const long size = std::stol(fields[3 + 2 * i]);
      EXPECT_EQ(rows[i][1], name.empty() ? "error 0x8004010F" : name);
      MapiRef<IAttach> attach = Attachment(message.get(), std::stoul(rows[i][0]));
      ASSERT_TRUE(attach);
      if (size >= 0) {
        EXPECT_EQ(Data(attach.get()).size(), static_cast<size_t>(size));
      } else {
        EXPECT_TRUE(Embedded(attach.get()));
      }
    }
    EXPECT_EQ(Prop(message.get(), PR_HASATTACH), rows.empty() ? "0" : "1");
  }
  EXPECT_EQ(messages, 34);
}

// A process that reads messages only for their text (the converter) keeps
// no message's bytes, and reads every message as the others do; nor does a
// message's structure keep them.
TEST(FixtureMessages, KeptWithoutTheirBytesTheyReadTheSame) {
  int messages = 0;
  for (const auto& e : fs::recursive_directory_iterator(std::string(MAPI_FIXTURES) + "/maildir")) {
    if (!e.is_regular_file()) continue;
    SCOPED_TRACE(e.path().string());
    std::ifstream in(e.path(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto kept = ParseRfc822Message(bytes, kFileTime);
    KeepMessageBytes(false);
    const auto read = ParseRfc822Message(bytes, kFileTime);
    KeepMessageBytes(true);
    const auto structure = ParseRfc822Message(bytes, kFileTime, /*contents=*/false);
    EXPECT_EQ(kept->rfc822, bytes);
    // Not held means no room held either.
    EXPECT_EQ(read->rfc822.capacity(), std::string().capacity());
    EXPECT_EQ(structure->rfc822.capacity(), std::string().capacity());
    EXPECT_TRUE(SameProps(kept->props, read->props));
    ASSERT_EQ(kept->attachments.size(), read->attachments.size());
    for (size_t i = 0; i < kept->attachments.size(); ++i) {
      EXPECT_TRUE(SameProps(kept->attachments[i].props, read->attachments[i].props));
      EXPECT_EQ(kept->attachments[i].embedded_rfc822, read->attachments[i].embedded_rfc822);
    }
    ++messages;
  }
  EXPECT_GE(messages, 34);  // the listed ones, and more
}

}  // namespace
}  // namespace mapi::testing
