// Composing and sending through the layer, on the Maildir and the memory
// provider alike: a new message saved into "Drafts" (a Maildir through tmp
// into cur), submitted into "Outbox", and flushed by the spooler to a
// recording `sendmail` into "Sent"; without a transport the flush fails,
// the message stays in the outbox and an abort takes it back to "Drafts".
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>

#include "agents/mapi/memory_store.h"
#include "agents/mapi/rfc822_writer.h"
#include "agents/mapi/tests/mapi_test_util.h"
#include "agents/mime/mime_reader.h"
#include "platform/cp1252.h"
#include "platform/files/dir_walk.h"
#include "platform/kernel/user_name.h"
#include "platform/kit/made_folders.h"
#include "platform/testing/test_root.h"

namespace mapi::testing {
namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

SPropValue Text(ULONG tag, const char* text) {
  SPropValue v{};
  v.ulPropTag = tag;
  v.Value.lpszA = const_cast<char*>(text);
  return v;
}

// Unique names of a store folder's messages, read through its table.
std::vector<std::string> Listed(IMAPISession* session, const std::string& uid,
                                const std::string& dir) {
  auto folder = OpenAs<IMAPIFolder>(session, EncodeEntryId({uid, kEntryFolder, dir, ""}));
  if (!folder) return {};
  MapiRef<IMAPITable> table;
  EXPECT_EQ(folder->GetContentsTable(0, table.put()), S_OK);
  SizedSPropTagArray<1> columns;
  columns.aulPropTag[0] = PR_ENTRYID;
  table->SetColumns(columns.get(), 0);
  std::vector<std::string> out;
  for (const auto& row : Rows(table.get())) out.push_back(DecodeEntryId(row[0])->message);
  return out;
}

class ComposeTest : public MapiTest, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    MapiTest::SetUp();
    root_ = lumora::testing::TestRoot();
    if (maildir()) {
      maildir_ = CopyFixture("Maildir");
      AddSettingsProfile("Compose", {{"Main", maildir_}});
    } else {
      auto store = std::make_shared<StoreConfig>();
      store->name = "S";
      store->display_name = "Memory";
      store->uid = std::string(kUidSize, '\x02');
      MemoryFolder top;
      top.folders.push_back({"Inbox", {}, {}});
      store->backend = std::make_shared<MemoryStore>(top);
      AddMemoryProfile({"Compose", false, {store}});
    }
    fs::create_directories(root_ + "/bin");
    const char* path = std::getenv("PATH");
    old_path_ = path != nullptr ? path : "";
    // Only our folder: no system transport is found.
    setenv("PATH", (root_ + "/bin").c_str(), 1);
    session_ = Logon("Compose");
    uid_ = StoreUid(session_.get());
  }
  void TearDown() override {
    session_.reset();
    if (!maildir()) RemoveMemoryProfile("Compose");
    setenv("PATH", old_path_.c_str(), 1);
    MapiTest::TearDown();
  }
  bool maildir() const { return GetParam(); }
  std::string Dir(const std::string& name) const { return maildir() ? "." + name : name; }

  // A transport that records its arguments and input and exits `code`.
  void InstallSendmail(int code) {
    const std::string script = root_ + "/bin/sendmail";
    std::ofstream(script) << "#!/bin/sh\nPATH=/usr/bin:/bin\nprintf '%s\\n' \"$@\" > '" << root_
                          << "/sendmail.args'\ncat > '" << root_ << "/sendmail.input'\nexit "
                          << code << "\n";
    fs::permissions(script, fs::perms::owner_all);
  }

  MapiRef<IMessage> Compose(const char* to, const char* subject, const char* body) {
    auto top = OpenAs<IMAPIFolder>(session_.get(), EncodeEntryId({uid_, kEntryTop, "", ""}));
    EXPECT_TRUE(top);
    MapiRef<IMessage> message;
    EXPECT_EQ(top->CreateMessage(nullptr, 0, message.put()), S_OK);
    const SPropValue values[] = {Text(PR_DISPLAY_TO, to), Text(PR_SUBJECT, subject),
                                 Text(PR_BODY, body)};
    EXPECT_EQ(message->SetProps(3, values, nullptr), S_OK);
    return message;
  }

  HRESULT Flush() {
    MapiRef<IMAPITable> table;
    EXPECT_EQ(session_->GetStatusTable(0, table.put()), S_OK);
    SizedSPropTagArray<2> columns;
    columns.aulPropTag[0] = PR_RESOURCE_TYPE;
    columns.aulPropTag[1] = PR_ENTRYID;
    table->SetColumns(columns.get(), 0);
    const auto rows = Rows(table.get());
    EXPECT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][0], "37");
    auto spooler = OpenAs<IMAPIStatus>(session_.get(), rows[0][1]);
    EXPECT_TRUE(spooler);
    return spooler->FlushQueues(0, 0, nullptr, FLUSH_UPLOAD | FLUSH_NO_UI);
  }

  std::string root_, maildir_, old_path_, uid_;
  MapiRef<IMAPISession> session_;
};

TEST_P(ComposeTest, SavedMessagesGoToDraftsAndReopen) {
  auto message = Compose("Bob <b@x>", "Hello", "Line one\r\nLine two");
  ASSERT_EQ(message->SaveChanges(KEEP_OPEN_READWRITE), S_OK);
  const std::string id = Prop(message.get(), PR_ENTRYID);
  const auto entry = DecodeEntryId(id);
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->folder, Dir("Drafts"));
  // A second save replaces the first.
  const SPropValue subject = Text(PR_SUBJECT, "Hello again");
  ASSERT_EQ(message->SetProps(1, &subject, nullptr), S_OK);
  ASSERT_EQ(message->SaveChanges(0), S_OK);
  EXPECT_EQ(Prop(message.get(), PR_ENTRYID), id);
  EXPECT_EQ(Listed(session_.get(), uid_, Dir("Drafts")), std::vector<std::string>{entry->message});
  auto saved = OpenAs<IMessage>(session_.get(), id);
  ASSERT_TRUE(saved);
  EXPECT_EQ(Prop(saved.get(), PR_SUBJECT), "Hello again");
  EXPECT_EQ(Prop(saved.get(), PR_DISPLAY_TO), "Bob");
  if (maildir()) {
    // Through tmp into cur, marked a draft.
    EXPECT_TRUE(fs::is_empty(maildir_ + "/.Drafts/tmp"));
    EXPECT_TRUE(fs::exists(maildir_ + "/.Drafts/cur/" + entry->message + ":2,D"));
    EXPECT_EQ((fs::status(maildir_ + "/.Drafts/cur").permissions() & fs::perms::all),
              fs::perms::owner_all);
  }
}

// An attachment made in a draft is saved with it, opens again to be
// changed, goes out with it byte for byte, and takes no change once the
// message is submitted.
TEST_P(ComposeTest, AttachmentsOfADraftGoOutWithIt) {
  InstallSendmail(0);
  auto message = Compose("Bob <b@x>", "Seeds", "The list.");
  std::string bytes = "sunflower";
  bytes += std::string("\0\xff\r\n", 4);
  SPropValue values[2] = {Text(PR_ATTACH_LONG_FILENAME, "seeds.bin"), {}};
  values[1].ulPropTag = PR_ATTACH_DATA_BIN;
  values[1].Value.bin.cb = static_cast<ULONG>(bytes.size());
  values[1].Value.bin.lpb = reinterpret_cast<BYTE*>(bytes.data());
  ULONG number = 99;
  MapiRef<IAttach> attach;
  ASSERT_EQ(message->CreateAttach(nullptr, 0, &number, attach.put()), S_OK);
  EXPECT_EQ(number, 0u);
  ASSERT_EQ(attach->SetProps(2, values, nullptr), S_OK);
  MapiRef<IAttach> unsaved;
  ASSERT_EQ(message->CreateAttach(nullptr, 0, &number, unsaved.put()), S_OK);
  EXPECT_EQ(number, 1u);
  ASSERT_EQ(attach->SaveChanges(0), S_OK);
  attach.reset();
  // Opened again, the name changes and the bytes stay.
  ASSERT_EQ(message->OpenAttach(0, nullptr, 0, attach.put()), S_OK);
  EXPECT_EQ(Prop(attach.get(), PR_ATTACH_DATA_BIN), bytes);
  const SPropValue name = Text(PR_ATTACH_LONG_FILENAME, "seeds.dat");
  ASSERT_EQ(attach->SetProps(1, &name, nullptr), S_OK);
  ASSERT_EQ(attach->SaveChanges(0), S_OK);
  MapiRef<IMAPITable> table;
  ASSERT_EQ(message->GetAttachmentTable(0, table.put()), S_OK);
  EXPECT_EQ(Rows(table.get()),
            (std::vector<std::vector<std::string>>{{"0", "1", "seeds.dat", "error 0x8004010F"}}));

  ASSERT_EQ(message->SaveChanges(0), S_OK);
  auto saved = OpenAs<IMessage>(session_.get(), Prop(message.get(), PR_ENTRYID));
  ASSERT_TRUE(saved);
  MapiRef<IAttach> kept;
  ASSERT_EQ(saved->OpenAttach(0, nullptr, 0, kept.put()), S_OK);
  EXPECT_EQ(Prop(kept.get(), PR_ATTACH_LONG_FILENAME), "seeds.dat");
  EXPECT_EQ(Prop(kept.get(), PR_ATTACH_DATA_BIN), bytes);

  ASSERT_EQ(message->SubmitMessage(0), S_OK);
  EXPECT_EQ(attach->SaveChanges(0), MAPI_E_SUBMITTED);
  EXPECT_EQ(message->CreateAttach(nullptr, 0, &number, unsaved.put()), MAPI_E_SUBMITTED);
  ASSERT_EQ(Flush(), S_OK);
  const auto sent = mime::ReadMimeMessage(ReadFile(root_ + "/sendmail.input"));
  ASSERT_TRUE(sent.has_value());
  EXPECT_EQ(sent->text, "The list.\n");
  ASSERT_EQ(sent->parts.size(), 1u);
  EXPECT_EQ(sent->parts[0].name, "seeds.dat");
  EXPECT_EQ(sent->parts[0].bytes, bytes);
}

TEST_P(ComposeTest, SubmittedMessagesReachTheTransportAndMoveToSent) {
  InstallSendmail(0);
  auto message = Compose("Bob <b@x>, c@y", "Hi\nBcc: evil@z", "Text\n.\nmore");
  ASSERT_EQ(message->SaveChanges(0), S_OK);
  const std::string unique = DecodeEntryId(Prop(message.get(), PR_ENTRYID))->message;
  ASSERT_EQ(message->SubmitMessage(0), S_OK);
  EXPECT_EQ(Listed(session_.get(), uid_, Dir("Drafts")), std::vector<std::string>{});
  EXPECT_EQ(Listed(session_.get(), uid_, Dir("Outbox")), std::vector<std::string>{unique});
  ASSERT_EQ(Flush(), S_OK);
  EXPECT_EQ(ReadFile(root_ + "/sendmail.args"), "-t\n-oi\n");
  const std::string input = "\n" + ReadFile(root_ + "/sendmail.input");
  EXPECT_NE(input.find("\nTo: Bob <b@x>, c@y\n"), std::string::npos) << input;
  // The line break in the subject cannot start a header of its own.
  EXPECT_NE(input.find("\nSubject: Hi Bcc: evil@z\n"), std::string::npos) << input;
  EXPECT_EQ(input.find("\nBcc:"), std::string::npos) << input;
  EXPECT_NE(input.find("\n\nText\n.\nmore\n"), std::string::npos) << input;
  EXPECT_EQ(Listed(session_.get(), uid_, Dir("Outbox")), std::vector<std::string>{});
  EXPECT_EQ(Listed(session_.get(), uid_, Dir("Sent")), std::vector<std::string>{unique});
}

TEST_P(ComposeTest, WithoutATransportTheFlushFailsAndAnAbortReturnsTheDraft) {
  for (int exit_code : {-1, 75}) {
    SCOPED_TRACE(exit_code);
    fs::remove(root_ + "/bin/sendmail");
    if (exit_code >= 0) InstallSendmail(exit_code);
    auto message = Compose("b@x", "Unsent", "Body");
    ASSERT_EQ(message->SaveChanges(0), S_OK);
    const std::string id = Prop(message.get(), PR_ENTRYID);
    const std::string unique = DecodeEntryId(id)->message;
    ASSERT_EQ(message->SubmitMessage(0), S_OK);
    EXPECT_EQ(Flush(), RPC_E_SERVERFAULT);
    EXPECT_EQ(Listed(session_.get(), uid_, Dir("Outbox")), std::vector<std::string>{unique});
    auto store = OpenAs<IMsgStore>(session_.get(), EncodeEntryId({uid_, kEntryStore, "", ""}));
    ASSERT_EQ(store->AbortSubmit(static_cast<ULONG>(id.size()),
                                 reinterpret_cast<const BYTE*>(id.data()), 0),
              S_OK);
    EXPECT_EQ(Listed(session_.get(), uid_, Dir("Outbox")), std::vector<std::string>{});
    const auto drafts = Listed(session_.get(), uid_, Dir("Drafts"));
    EXPECT_NE(std::find(drafts.begin(), drafts.end(), unique), drafts.end());
    EXPECT_EQ(Listed(session_.get(), uid_, Dir("Sent")), std::vector<std::string>{});
    EXPECT_EQ(Prop(OpenAs<IMessage>(session_.get(), id).get(), PR_SUBJECT), "Unsent");
    // Taken back once: there is nothing more to abort.
    EXPECT_EQ(store->AbortSubmit(static_cast<ULONG>(id.size()),
                                 reinterpret_cast<const BYTE*>(id.data()), 0),
              MAPI_E_NOT_FOUND);
  }
  if (maildir()) {
    // The folders made for the messages are noted: once empty they go with
    // the product, while the drafts keep theirs.
    EXPECT_TRUE(lumora::MadeFolder(maildir_ + "/.Outbox"));
    EXPECT_FALSE(lumora::MadeFolder(maildir_ + "/cur"));
    lumora::RemoveMadeFolders();
    EXPECT_FALSE(fs::exists(maildir_ + "/.Outbox"));
    EXPECT_FALSE(fs::is_empty(maildir_ + "/.Drafts/cur"));
    EXPECT_TRUE(fs::exists(maildir_ + "/cur"));
  }
}

// Submitted, a draft takes no changes while it waits in the outbox; taken
// back, the same message is a draft again: changed, it is submitted and
// sent as it now stands.
TEST_P(ComposeTest, ADraftTakenBackFromTheOutboxIsSubmittedAgain) {
  auto message = Compose("b@x", "Unsent", "Body");
  ASSERT_EQ(message->SubmitMessage(0), S_OK);
  const std::string id = Prop(message.get(), PR_ENTRYID);
  const std::string unique = DecodeEntryId(id)->message;
  EXPECT_EQ(Flush(), RPC_E_SERVERFAULT);
  const SPropValue subject = Text(PR_SUBJECT, "Sent at last");
  EXPECT_EQ(message->SetProps(1, &subject, nullptr), MAPI_E_SUBMITTED);
  EXPECT_EQ(message->SubmitMessage(0), MAPI_E_SUBMITTED);
  auto store = OpenAs<IMsgStore>(session_.get(), EncodeEntryId({uid_, kEntryStore, "", ""}));
  ASSERT_EQ(store->AbortSubmit(static_cast<ULONG>(id.size()),
                               reinterpret_cast<const BYTE*>(id.data()), 0),
            S_OK);

  ASSERT_EQ(message->SetProps(1, &subject, nullptr), S_OK);
  ASSERT_EQ(message->SaveChanges(0), S_OK);
  EXPECT_EQ(Prop(message.get(), PR_ENTRYID), id);
  InstallSendmail(0);
  ASSERT_EQ(message->SubmitMessage(0), S_OK);
  ASSERT_EQ(Flush(), S_OK);
  EXPECT_NE(ReadFile(root_ + "/sendmail.input").find("\nSubject: Sent at last\n"),
            std::string::npos);
  EXPECT_EQ(Listed(session_.get(), uid_, Dir("Drafts")), std::vector<std::string>{});
  EXPECT_EQ(Listed(session_.get(), uid_, Dir("Outbox")), std::vector<std::string>{});
  EXPECT_EQ(Listed(session_.get(), uid_, Dir("Sent")), std::vector<std::string>{unique});
  // Sent, it is no draft to take back or submit again.
  EXPECT_EQ(message->SubmitMessage(0), MAPI_E_SUBMITTED);
}

TEST_P(ComposeTest, AMessageWithoutRecipientsIsNotSubmitted) {
  auto message = Compose("", "Nobody", "Body");
  EXPECT_EQ(message->SubmitMessage(0), MAPI_E_NO_RECIPIENTS);
  EXPECT_EQ(Listed(session_.get(), uid_, Dir("Outbox")), std::vector<std::string>{});
}

// Without $EMAIL a new message is from the user's login at this machine,
// under the account's full name, as a local transport writes it.
TEST_P(ComposeTest, WithoutEmailTheSenderIsTheLoginAtThisMachine) {
  std::optional<std::string> old_email;
  if (const char* email = std::getenv("EMAIL")) old_email = email;
  unsetenv("EMAIL");
  auto message = Compose("a@x", "From me", "Body");
  if (old_email) setenv("EMAIL", old_email->c_str(), 1);
  const lumora::UserAccount account = lumora::CurrentUserAccount();
  ASSERT_FALSE(account.login.empty());
  const std::string host = lumora::HostName();
  ASSERT_FALSE(host.empty());
  const auto text = [&](ULONG tag) {
    SPropValue* value = nullptr;
    if (FAILED(HrGetOneProp(message.get(), tag, &value))) return std::string("(none)");
    std::string out = value->Value.lpszA;
    MAPIFreeBuffer(value);
    return out;
  };
  EXPECT_EQ(text(PR_SENDER_EMAIL_ADDRESS), account.login + "@" + host);
  EXPECT_EQ(text(PR_SENDER_NAME),
            account.full_name.empty() ? "(none)" : lumora::Utf8ToCp1252(account.full_name));
}

INSTANTIATE_TEST_SUITE_P(Providers, ComposeTest, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Maildir" : "Memory"; });

TEST(Rfc822Writer, HeadersAreOneLineAndTextGoesOutAsUtf8) {
  const struct {
    ULONG tag;
    const char* value;
    const char* expected;  // a line of the output
  } kCases[] = {
      {PR_SUBJECT, "Plain", "Subject: Plain"},
      {PR_SUBJECT, "Caf\xe9", "Subject: =?utf-8?B?Q2Fmw6k=?="},
      {PR_SUBJECT, "a\r\nTo: x", "Subject: a  To: x"},
      {PR_DISPLAY_TO, "A <a@x>", "To: A <a@x>"},
      {PR_DISPLAY_CC, "c@x", "Cc: c@x"},
      {PR_BODY, "\x80 5", "\xe2\x82\xac 5"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.expected);
    const std::string out = ComposeRfc822({TextProp(c.tag, c.value)}, {}, 0);
    EXPECT_NE(("\n" + out).find("\n" + std::string(c.expected) + "\n"), std::string::npos) << out;
    EXPECT_NE(out.find("Date: Thu, 01 Jan 1970 00:00:00 +0000\n"), std::string::npos);
  }
}

// A long thread's References fold between ids, never inside one, and
// unfold to the list as given; no id list can start a header of its own.
TEST(Rfc822Writer, ThreadHeadersFoldBetweenIdsAndStayHeaders) {
  std::string ids;
  for (int i = 0; i < 8; ++i) {
    ids += (i > 0 ? " " : "") + std::string("<thread.") + std::to_string(i) + ".part@example.org>";
  }
  const std::string out = ComposeRfc822(
      {TextProp(PR_INTERNET_REFERENCES, ids), TextProp(PR_IN_REPLY_TO_ID, "<a@x>\r\nBcc: evil@z"),
       TextProp(PR_INTERNET_MESSAGE_ID, "<own@x>")},
      {}, 0);
  const size_t start = out.find("\nReferences: ");
  ASSERT_NE(start, std::string::npos) << out;
  size_t end = out.find('\n', start + 1);
  std::string unfolded = out.substr(start + 1, end - start - 1);
  EXPECT_LE(end - start - 1, 78u);
  while (out[end + 1] == ' ') {
    const size_t next = out.find('\n', end + 1);
    EXPECT_LE(next - end - 1, 78u);
    unfolded += out.substr(end + 1, next - end - 1);
    end = next;
  }
  EXPECT_NE(out.find("\n <thread."), std::string::npos) << out;  // folded
  EXPECT_EQ(unfolded, "References: " + ids);
  EXPECT_NE(out.find("\nIn-Reply-To: <a@x> Bcc: evil@z\n"), std::string::npos) << out;
  EXPECT_EQ(out.find("\nBcc:"), std::string::npos) << out;
  EXPECT_NE(out.find("\nMessage-ID: <own@x>\n"), std::string::npos) << out;
}

// With attachments the message is multipart: its text first, then each
// attachment with its name and type, its bytes exactly as given (an
// embedded message as a message); a type or name cannot add a header.
TEST(Rfc822Writer, AttachmentsGoOutByteForByteAfterTheText) {
  std::string every_byte;
  for (int i = 0; i < 256; ++i) every_byte.push_back(static_cast<char>(i));
  const std::string inner = "From: Ilse <i@x>\nSubject: Inner\n\ninner words\n";
  const auto attachment = [](const std::string& name, const std::string& type,
                             const std::string& bytes, LONG method = ATTACH_BY_VALUE) {
    return PropList{LongProp(PR_ATTACH_METHOD, method), TextProp(PR_ATTACH_LONG_FILENAME, name),
                    TextProp(PR_ATTACH_MIME_TAG, type), TextProp(PR_ATTACH_DATA_BIN, bytes)};
  };
  const std::vector<PropList> attachments = {
      attachment("seeds.txt", "text/plain", "sunflower\nmarigold\n"),
      attachment("all.bin", "application/octet-stream", every_byte + every_byte),
      attachment("r\xe9sum\xe9 \"final\".pdf", "Application/PDF", "%PDF-1.4\n"),
      attachment("evil.txt", "text/plain\nBcc: evil@z", "x"),
      attachment("empty.dat", "", ""),
      attachment("", "message/rfc822", inner, ATTACH_EMBEDDED_MSG),
  };
  const struct {
    const char* media_type;
    std::string name;
    std::string bytes;
  } kParts[] = {
      {"text/plain", "seeds.txt", "sunflower\nmarigold\n"},
      {"application/octet-stream", "all.bin", every_byte + every_byte},
      {"application/pdf", "r\xe9sum\xe9 \"final\".pdf", "%PDF-1.4\n"},
      {"application/octet-stream", "evil.txt", "x"},
      {"application/octet-stream", "empty.dat", ""},
      {"message/rfc822", "", inner},
  };
  const std::string out = ComposeRfc822(
      {TextProp(PR_SUBJECT, "Fw: seeds"), TextProp(PR_BODY, "See attached.")}, attachments, 0);
  EXPECT_EQ(out.find("\nBcc:"), std::string::npos) << out;
  const auto read = mime::ReadMimeMessage(out);
  ASSERT_TRUE(read.has_value()) << out;
  EXPECT_EQ(read->text, "See attached.\n");
  ASSERT_EQ(read->parts.size(), std::size(kParts)) << out;
  for (size_t i = 0; i < std::size(kParts); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(read->parts[i].media_type, kParts[i].media_type);
    EXPECT_EQ(read->parts[i].name, kParts[i].name);
    EXPECT_EQ(read->parts[i].bytes, kParts[i].bytes);
  }
  // Without attachments, one part of text.
  const std::string plain = ComposeRfc822({TextProp(PR_BODY, "Hi")}, {}, 0);
  EXPECT_NE(plain.find("\nContent-Type: text/plain; charset=utf-8\n"), std::string::npos);
  EXPECT_EQ(plain.find("multipart"), std::string::npos);
}

// A text attachment's charset goes out with its type, so its bytes read
// as they were written; a charset that is no charset name, or one on a
// type that is no text, is left out, and no parameter adds a header.
TEST(Rfc822Writer, ATextAttachmentKeepsItsCharset) {
  const struct {
    const char* type;
    const char* charset;
    const char* name;
    const char* head;  // the part's header, up to its disposition
  } kCases[] = {
      {"text/plain", "UTF-8", "gruesse.txt",
       "Content-Type: text/plain; charset=utf-8;\n name=\"gruesse.txt\"\n"},
      {"text/plain", "iso-8859-1", "", "Content-Type: text/plain; charset=iso-8859-1\n"},
      {"text/plain", "utf-8\nBcc: evil@z", "a.txt", "Content-Type: text/plain;\n name=\"a.txt\"\n"},
      {"text/plain", "utf-8\"; x=\"y", "a.txt", "Content-Type: text/plain;\n name=\"a.txt\"\n"},
      {"application/pdf", "utf-8", "a.pdf", "Content-Type: application/pdf;\n name=\"a.pdf\"\n"},
      {"text/plain", "", "tab\there.txt",
       "Content-Type: text/plain;\n name*=utf-8''tab%09here.txt\n"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.charset);
    PropList attachment = {LongProp(PR_ATTACH_METHOD, ATTACH_BY_VALUE),
                           TextProp(PR_ATTACH_MIME_TAG, c.type),
                           TextProp(PR_ATTACH_DATA_BIN,
                                    "Gr\xc3\xbc\xc3\x9f"
                                    "e\n")};
    if (c.charset[0] != '\0') attachment.push_back(TextProp(PR_TEXT_ATTACHMENT_CHARSET, c.charset));
    if (c.name[0] != '\0') attachment.push_back(TextProp(PR_ATTACH_LONG_FILENAME, c.name));
    const std::string out = ComposeRfc822({TextProp(PR_BODY, "See attached.")}, {attachment}, 0);
    EXPECT_NE(out.find(std::string("\n") + c.head + "Content-Disposition: attachment"),
              std::string::npos)
        << out;
    EXPECT_EQ(out.find("\nBcc:"), std::string::npos) << out;
    EXPECT_EQ(out.find("x=\"y"), std::string::npos) << out;
  }
}

}  // namespace
}  // namespace mapi::testing
