// The message form over a Maildir, hosted by the agent's message site: the
// form manager's classes, the form's window with the message's fields,
// Reply's and Forward's composed forms, Send through the spooler to a
// recording `sendmail` (and its failure text without one, the message kept
// in Drafts and in its form for a later Send; a Send without a recipient
// keeps the reply in its form), the
// reply's thread headers, the texts of both forms from the agent's string
// table, and, with no person watching, the message handed to the mail
// program at once; the host's live objects end at 0 each time.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>
#include <string>

#include "agents/mapi/agent/CMyMessageSite.h"
#include "agents/mapi/agent/CMyViewContext.h"
#include "agents/mapi/entry_id.h"
#include "agents/mapi/mapi_strings.h"
#include "agents/mapi/message_form.h"
#include "agents/mapi/profiles.h"
#include "agents/mapi/rfc822_writer.h"
#include "agents/mime/mime_reader.h"
#include "common/reg_helpers.h"
#include "common/tests/language_fixture.h"
#include "platform/files/dir_walk.h"
#include "platform/settings/registry.h"
#include "platform/testing/scoped_tz.h"
#include "platform/testing/test_root.h"
#include "platform/windows/message.h"
#include "platform/windows/person.h"
#include "platform/windows/window.h"

namespace mapi_agent {
namespace {

namespace fs = std::filesystem;
using mapi::MessageFormDialog;

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string ItemText(HWND dialog, UINT id) {
  char text[4096] = {};
  GetWindowText(GetDlgItem(dialog, static_cast<INT>(id)), text, sizeof text);
  return text;
}

size_t FilesIn(const std::string& folder) {
  if (!fs::exists(folder)) return 0;
  return static_cast<size_t>(std::distance(fs::directory_iterator(folder), {}));
}

class MessageFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = lumora::RealPath(lumora::testing::TestRoot());
    maildir_ = root_ + "/Maildir";
    for (const char* sub : {"cur", "new", "tmp"}) fs::create_directories(maildir_ + "/" + sub);
    std::ofstream(maildir_ + "/cur/1.m:2,S", std::ios::binary)
        << "From: Ann <a@x>\nTo: Bob <b@x>, c@x\nCc: \"Dee, D.\" <d@x>\nSubject: Lunch\n"
           "Date: Tue, 14 Jul 1998 10:20:30 +0000\nMessage-ID: <lunch.1@x>\n"
           "References: <plan.0@x>\n  <plan.1@x>\n\nMeet at noon.\n";
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\Mail Profiles\\Forms\\Stores\\Main", 0,
                             nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    DWORD one = 1;
    RegSetValueEx(key, "Path", 0, REG_SZ, reinterpret_cast<const BYTE*>(maildir_.c_str()),
                  static_cast<DWORD>(maildir_.size() + 1));
    RegSetValueEx(key, "Default", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), sizeof one);
    RegCloseKey(key);
    fs::create_directories(root_ + "/bin");
    std::ofstream(root_ + "/bin/xdg-open")
        << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << root_ << "/opened.txt'\n";
    fs::permissions(root_ + "/bin/xdg-open", fs::perms::owner_all);
    const char* path = std::getenv("PATH");
    old_path_ = path != nullptr ? path : "";
    if (const char* email = std::getenv("EMAIL")) old_email_ = email;
    // Our folder only: no system transport is found.
    setenv("PATH", (root_ + "/bin").c_str(), 1);
    ASSERT_EQ(MAPIInitialize(nullptr), S_OK);
    ASSERT_EQ(MAPILogonEx(0, "Forms", nullptr, MAPI_EXTENDED, session_.put()), S_OK);
    MapiRef<IMAPITable> stores;
    ASSERT_EQ(session_->GetMsgStoresTable(0, stores.put()), S_OK);
    SizedSPropTagArray<1> columns;
    columns.aulPropTag[0] = PR_ENTRYID;
    stores->SetColumns(columns.get(), 0);
    SRowSet* rows = nullptr;
    ASSERT_EQ(stores->QueryRows(1, 0, &rows), S_OK);
    ASSERT_EQ(rows->cRows, 1u);
    const SBinary& id = rows->aRow[0].lpProps[0].Value.bin;
    ASSERT_EQ(session_->OpenMsgStore(0, id.cb, id.lpb, nullptr, MAPI_BEST_ACCESS, store_.put()),
              S_OK);
    uid_ = mapi::DecodeEntryId(std::string(reinterpret_cast<const char*>(id.lpb), id.cb))->uid;
    FreeProws(rows);
  }
  void TearDown() override {
    lumora::SetPersonWatching(false);
    mapi::ReleaseClosedForms();
    store_.reset();
    session_.reset();
    MAPIUninitialize();
    setenv("PATH", old_path_.c_str(), 1);
    if (old_email_) {
      setenv("EMAIL", old_email_->c_str(), 1);
    } else {
      unsetenv("EMAIL");
    }
    EXPECT_EQ(CMyMessageSite::Live(), 0);
    EXPECT_EQ(CMyViewContext::Live(), 0);
  }

  void InstallSendmail() {
    std::ofstream(root_ + "/bin/sendmail")
        << "#!/bin/sh\nPATH=/usr/bin:/bin\nprintf '%s\\n' \"$@\" >> '" << root_
        << "/sendmail.args'\ncat >> '" << root_ << "/sendmail.input'\n";
    fs::permissions(root_ + "/bin/sendmail", fs::perms::owner_all);
  }

  // Loads the message's form as the agent does and opens it; the host's
  // own references go at once, as the agent's do.
  HRESULT Open(const char* message_class, const char* unique = "1.m") {
    const std::string id = mapi::EncodeEntryId({uid_, mapi::kEntryMessage, "", unique});
    MapiRef<IUnknown> object;
    ULONG type = 0;
    HRESULT hr =
        session_->OpenEntry(static_cast<ULONG>(id.size()), reinterpret_cast<const BYTE*>(id.data()),
                            nullptr, 0, &type, object.put());
    if (FAILED(hr)) return hr;
    auto* message = dynamic_cast<IMessage*>(object.get());
    CMyMessageSite* site = nullptr;
    EXPECT_EQ(MyCreateMessageSite(session_.get(), store_.get(), nullptr, message, &site), S_OK);
    MapiRef<CMyMessageSite> site_ref(site);
    CMyViewContext* context = nullptr;
    EXPECT_EQ(CMyViewContext::Create(&context), S_OK);
    MapiRef<CMyViewContext> context_ref(context);
    MapiRef<IMAPIFormMgr> manager;
    EXPECT_EQ(site->GetFormManager(manager.put()), S_OK);
    void* out = nullptr;
    hr = manager->LoadForm(0, 0, message_class, 0, 0, nullptr, site, message, context,
                           &IID_IMAPIForm, &out);
    if (FAILED(hr)) {
      MAPIERROR* error = nullptr;
      EXPECT_EQ(manager->GetLastError(hr, 0, &error), S_OK);
      last_error_ = error->lpszError;
      MAPIFreeBuffer(error);
      return hr;
    }
    MapiRef<IMAPIForm> form(static_cast<IMAPIForm*>(out));
    return form->DoVerb(EXCHIVERB_OPEN, context, 0, nullptr);
  }

  // The message's form, watched, with a transport, and the form that
  // `button` (Reply or Forward) composes from it, titled `title`.
  std::pair<HWND, HWND> Composed(UINT button, const char* title) {
    lumora::SetPersonWatching(true);
    InstallSendmail();
    EXPECT_EQ(Open("IPM.Note"), S_OK);
    const HWND shown = FindWindow(nullptr, "Lunch");
    if (shown == 0) return {0, 0};
    SendMessage(shown, WM_COMMAND, button, 0);
    return {shown, FindWindow(nullptr, title)};
  }

  std::string root_, maildir_, old_path_, uid_, last_error_;
  std::optional<std::string> old_email_;
  MapiRef<IMAPISession> session_;
  MapiRef<IMsgStore> store_;
};

TEST_F(MessageFormTest, OnlyTheNoteClassHasAForm) {
  const struct {
    const char* message_class;
    HRESULT result;
  } kClasses[] = {{"IPM.Note.Custom", MAPI_E_EXTENDED_ERROR},
                  {"IPM.Post", MAPI_E_EXTENDED_ERROR},
                  {"IPM.NOTE", S_OK},
                  {"IPM.Note", S_OK}};
  for (const auto& c : kClasses) {
    SCOPED_TRACE(c.message_class);
    last_error_.clear();
    EXPECT_EQ(Open(c.message_class), c.result);
    if (c.result == MAPI_E_EXTENDED_ERROR) {
      EXPECT_EQ(last_error_, std::string("No form is installed for messages of the class \"") +
                                 c.message_class + "\".");
    }
    EXPECT_EQ(CMyMessageSite::Live(), 0);
    EXPECT_EQ(CMyViewContext::Live(), 0);
  }
  // Nobody watched: each form handed the message to the mail program.
  lumora::testing::Eventually([&] {
    const std::string opened = ReadFile(root_ + "/opened.txt");
    return std::count(opened.begin(), opened.end(), '\n') == 2;
  });
  std::istringstream lines(ReadFile(root_ + "/opened.txt"));
  for (std::string line; std::getline(lines, line);) {
    EXPECT_EQ(ReadFile(line), ReadFile(maildir_ + "/cur/1.m:2,S"));
  }
}

TEST_F(MessageFormTest, WatchedFormRepliesAndSendsThroughTheSite) {
  lumora::SetPersonWatching(true);
  ASSERT_EQ(Open("IPM.Note"), S_OK);
  const HWND shown = FindWindow(nullptr, "Lunch");
  ASSERT_NE(shown, 0u);
  EXPECT_EQ(ItemText(shown, MessageFormDialog::kFrom), "Ann <a@x>");
  // Each person by name and address, as the message names them.
  EXPECT_EQ(ItemText(shown, MessageFormDialog::kTo), "Bob <b@x>; c@x");
  EXPECT_EQ(ItemText(shown, MessageFormDialog::kCc), "Dee, D. <d@x>");
  EXPECT_EQ(ItemText(shown, MessageFormDialog::kSubject), "Lunch");
  EXPECT_NE(ItemText(shown, MessageFormDialog::kText).find("Meet at noon."), std::string::npos);
  EXPECT_EQ(CMyMessageSite::Live(), 1);

  // Without a transport: the site's text in the form, the reply in Drafts.
  SendMessage(shown, WM_COMMAND, MessageFormDialog::kReply, 0);
  HWND reply = FindWindow(nullptr, "Re: Lunch");
  ASSERT_NE(reply, 0u);
  EXPECT_EQ(ItemText(reply, MessageFormDialog::kTo), "a@x");
  EXPECT_EQ(CMyMessageSite::Live(), 2);
  SetWindowText(GetDlgItem(reply, MessageFormDialog::kText), "Yes, see you.");
  SendMessage(reply, WM_COMMAND, MessageFormDialog::kSend, 0);
  EXPECT_EQ(ItemText(reply, MessageFormDialog::kStatus),
            "Lumora is currently unable to send messages via Exchange mail. (Error code "
            "0x80010105)");
  EXPECT_EQ(FilesIn(maildir_ + "/.Drafts/cur"), 1u);
  EXPECT_EQ(FilesIn(maildir_ + "/.Outbox/cur"), 0u);
  EXPECT_EQ(FilesIn(maildir_ + "/.Sent/cur"), 0u);
  SendMessage(reply, WM_COMMAND, IDCANCEL, 0);
  mapi::ReleaseClosedForms();
  EXPECT_EQ(CMyMessageSite::Live(), 1);

  // With one: the message's own recipients, and it moves to Sent.
  InstallSendmail();
  SendMessage(shown, WM_COMMAND, MessageFormDialog::kReply, 0);
  reply = FindWindow(nullptr, "Re: Lunch");
  ASSERT_NE(reply, 0u);
  SetWindowText(GetDlgItem(reply, MessageFormDialog::kTo), "Ann <a@x>, c@y");
  SendMessage(reply, WM_COMMAND, MessageFormDialog::kSend, 0);
  EXPECT_EQ(ReadFile(root_ + "/sendmail.args"), "-t\n-oi\n");
  const std::string input = "\n" + ReadFile(root_ + "/sendmail.input");
  EXPECT_NE(input.find("\nTo: Ann <a@x>, c@y\n"), std::string::npos) << input;
  EXPECT_NE(input.find("\nSubject: Re: Lunch\n"), std::string::npos) << input;
  EXPECT_NE(input.find("\n> Meet at noon."), std::string::npos) << input;
  EXPECT_EQ(FilesIn(maildir_ + "/.Sent/cur"), 1u);
  EXPECT_EQ(FilesIn(maildir_ + "/.Outbox/cur"), 0u);
  EXPECT_EQ(FilesIn(maildir_ + "/.Drafts/cur"), 1u);  // the first, unsent reply
  EXPECT_FALSE(IsWindowVisible(reply));

  SendMessage(shown, WM_COMMAND, IDCANCEL, 0);
  mapi::ReleaseClosedForms();
  EXPECT_EQ(CMyMessageSite::Live(), 0);
  EXPECT_EQ(CMyViewContext::Live(), 0);
  EXPECT_FALSE(fs::exists(root_ + "/opened.txt"));
}

// Forward composes for any recipient: none filled in, the message's text
// as it stands under its header lines; sent, it is a message of its own,
// in no thread.
TEST_F(MessageFormTest, ForwardComposesTheMessageForAnyRecipient) {
  // The quoted Date in local time, its zone stated.
  lumora::testing::ScopedTz zone("CET-1CEST,M3.5.0,M10.5.0/3");
  const auto [shown, forward] = Composed(MessageFormDialog::kForward, "Fw: Lunch");
  ASSERT_NE(forward, 0u);
  EXPECT_EQ(ItemText(forward, MessageFormDialog::kTo), "");
  EXPECT_EQ(CMyMessageSite::Live(), 2);
  SetWindowText(GetDlgItem(forward, MessageFormDialog::kTo), "c@y");
  SendMessage(forward, WM_COMMAND, MessageFormDialog::kSend, 0);
  EXPECT_FALSE(IsWindowVisible(forward));
  const std::string input = "\n" + ReadFile(root_ + "/sendmail.input");
  const size_t body = input.find("\n\n");
  ASSERT_NE(body, std::string::npos) << input;
  const std::string head = input.substr(0, body);
  EXPECT_NE(head.find("\nTo: c@y\n"), std::string::npos) << head;
  EXPECT_NE(head.find("\nSubject: Fw: Lunch\n"), std::string::npos) << head;
  EXPECT_NE(head.find("\nMessage-ID: <"), std::string::npos) << head;
  EXPECT_EQ(head.find("\nIn-Reply-To:"), std::string::npos) << head;
  EXPECT_EQ(head.find("\nReferences:"), std::string::npos) << head;
  EXPECT_NE(input.find("\n----- Original message -----\nFrom: Ann <a@x>\n", body),
            std::string::npos)
      << input;
  EXPECT_NE(input.find("\nDate: Tue, 14 Jul 1998 12:20 +0200\n", body), std::string::npos) << input;
  EXPECT_NE(input.find("\nSubject: Lunch\n\nMeet at noon.\n", body), std::string::npos) << input;
  EXPECT_EQ(FilesIn(maildir_ + "/.Sent/cur"), 1u);

  SendMessage(shown, WM_COMMAND, IDCANCEL, 0);
  mapi::ReleaseClosedForms();
}

// A forward carries the message's attachments: its form lists them, and
// the transport gets them byte for byte after the text, a forwarded
// message as a message.
TEST_F(MessageFormTest, ForwardCarriesTheAttachmentsByteForByte) {
  std::string every_byte;
  for (int i = 0; i < 256; ++i) every_byte.push_back(static_cast<char>(i));
  const std::string inner = "From: Ilse <i@x>\nSubject: Counts\n\nsandwhorl tally\n";
  // every_byte in base64, in lines of 76 as mail programs write it.
  const std::string encoded = mapi::Base64(every_byte);
  std::string base64_bytes;
  for (size_t i = 0; i < encoded.size(); i += 76) base64_bytes += encoded.substr(i, 76) + "\n";
  std::ofstream(maildir_ + "/cur/2.m:2,S", std::ios::binary)
      << "From: Ann <a@x>\nTo: Bob <b@x>\nSubject: Seeds\nMIME-Version: 1.0\n"
         "Content-Type: multipart/mixed; boundary=b\n\n"
         "--b\nContent-Type: text/plain\n\nThe list.\n"
         "--b\nContent-Type: text/plain\nContent-Disposition: attachment; filename=seeds.txt\n\n"
         "sunflower\nmarigold\n"
         "--b\nContent-Type: application/octet-stream; name=\"all.bin\"\n"
         "Content-Transfer-Encoding: base64\n\n"
      << base64_bytes << "\n--b\nContent-Type: message/rfc822\n\n"
      << inner << "--b--\n";
  lumora::SetPersonWatching(true);
  InstallSendmail();
  ASSERT_EQ(Open("IPM.Note", "2.m"), S_OK);
  const HWND shown = FindWindow(nullptr, "Seeds");
  ASSERT_NE(shown, 0u);
  SendMessage(shown, WM_COMMAND, MessageFormDialog::kForward, 0);
  const HWND forward = FindWindow(nullptr, "Fw: Seeds");
  ASSERT_NE(forward, 0u);
  const std::string unnamed = mapi::MapiString(mapi::kStrFormUnnamedAttachment);
  for (const HWND form : {shown, forward}) {
    const auto listed = lumora::DescribeWindow(GetDlgItem(form, MessageFormDialog::kAttachments));
    ASSERT_TRUE(listed);
    EXPECT_EQ(listed->items, (std::vector<std::string>{"seeds.txt", "all.bin", unnamed}));
  }
  SetWindowText(GetDlgItem(forward, MessageFormDialog::kTo), "c@y");
  SendMessage(forward, WM_COMMAND, MessageFormDialog::kSend, 0);
  EXPECT_FALSE(IsWindowVisible(forward));

  const std::string input = ReadFile(root_ + "/sendmail.input");
  const auto sent = mime::ReadMimeMessage(input);
  ASSERT_TRUE(sent.has_value()) << input;
  EXPECT_NE(sent->text.find("The list."), std::string::npos) << sent->text;
  // Each part as the forwarded message holds it.
  const auto held = mime::ReadMimeMessage(ReadFile(maildir_ + "/cur/2.m:2,S"));
  ASSERT_TRUE(held.has_value());
  ASSERT_EQ(held->parts.size(), 3u);
  ASSERT_EQ(sent->parts.size(), 3u) << input;
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(sent->parts[i].name, held->parts[i].name);
    EXPECT_EQ(sent->parts[i].media_type, held->parts[i].media_type);
    EXPECT_EQ(sent->parts[i].bytes, held->parts[i].bytes);
  }
  EXPECT_EQ(sent->parts[0].bytes, "sunflower\nmarigold");
  EXPECT_EQ(sent->parts[1].bytes, every_byte);
  EXPECT_EQ(sent->parts[2].media_type, "message/rfc822");
  EXPECT_EQ(sent->parts[2].bytes, inner.substr(0, inner.size() - 1));
  EXPECT_EQ(FilesIn(maildir_ + "/.Sent/cur"), 1u);

  SendMessage(shown, WM_COMMAND, IDCANCEL, 0);
  mapi::ReleaseClosedForms();
}

// A Send with no recipient keeps the reply in its form; named one, the
// reply goes out once, from the user, in the answered message's thread,
// and leaves Drafts for Sent.
TEST_F(MessageFormTest, AReplySentOnceItNamesARecipientGoesOutInItsThread) {
  setenv("EMAIL", "me@example.org", 1);
  const auto [shown, reply] = Composed(MessageFormDialog::kReply, "Re: Lunch");
  ASSERT_NE(reply, 0u);
  SetWindowText(GetDlgItem(reply, MessageFormDialog::kTo), "");
  SendMessage(reply, WM_COMMAND, MessageFormDialog::kSend, 0);
  // Told in words what is missing.
  EXPECT_EQ(ItemText(reply, MessageFormDialog::kStatus),
            "The message has no recipient. Type at least one address in To or Cc, then send it "
            "again.");
  EXPECT_TRUE(IsWindowVisible(reply));
  EXPECT_FALSE(fs::exists(root_ + "/sendmail.input"));

  SetWindowText(GetDlgItem(reply, MessageFormDialog::kTo), "Ann <a@x>");
  SendMessage(reply, WM_COMMAND, MessageFormDialog::kSend, 0);
  EXPECT_FALSE(IsWindowVisible(reply));
  EXPECT_EQ(ReadFile(root_ + "/sendmail.args"), "-t\n-oi\n");
  const std::string input = "\n" + ReadFile(root_ + "/sendmail.input");
  const std::string head = input.substr(0, input.find("\n\n"));
  EXPECT_NE(head.find("\nTo: Ann <a@x>\n"), std::string::npos) << head;
  EXPECT_NE(head.find("\nIn-Reply-To: <lunch.1@x>\n"), std::string::npos) << head;
  EXPECT_NE(head.find("\nReferences: <plan.0@x> <plan.1@x> <lunch.1@x>\n"), std::string::npos)
      << head;
  EXPECT_TRUE(std::regex_search(head, std::regex("\nFrom: ([^\n]* <)?me@example\\.org>?\n")))
      << head;
  EXPECT_TRUE(std::regex_search(head, std::regex("\nDate: [A-Z][a-z]{2}, \\d\\d [A-Z][a-z]{2} "
                                                 "\\d{4} \\d\\d:\\d\\d:\\d\\d \\+0000\n")))
      << head;
  EXPECT_TRUE(std::regex_search(head, std::regex("\nMessage-ID: <[0-9a-f.]+@example\\.org>\n")))
      << head;
  EXPECT_EQ(FilesIn(maildir_ + "/.Drafts/cur"), 0u);
  EXPECT_EQ(FilesIn(maildir_ + "/.Outbox/cur"), 0u);
  EXPECT_EQ(FilesIn(maildir_ + "/.Sent/cur"), 1u);

  SendMessage(shown, WM_COMMAND, IDCANCEL, 0);
  mapi::ReleaseClosedForms();
}

// A forwarded text attachment names the charset the original declared, so
// its words reach the recipient as they were written.
TEST_F(MessageFormTest, AForwardedTextAttachmentKeepsItsCharset) {
  std::ofstream(maildir_ + "/cur/4.m:2,S", std::ios::binary)
      << "From: Ann <a@x>\nTo: Bob <b@x>\nSubject: Greet\nMIME-Version: 1.0\n"
         "Content-Type: multipart/mixed; boundary=b\n\n"
         "--b\nContent-Type: text/plain\n\nSee attached.\n"
         "--b\nContent-Type: text/plain; charset=\"UTF-8\"\n"
         "Content-Disposition: attachment; filename=gruss.txt\n\n"
         "Gr\xc3\xbc\xc3\x9f"
         "e\n--b--\n";
  lumora::SetPersonWatching(true);
  InstallSendmail();
  ASSERT_EQ(Open("IPM.Note", "4.m"), S_OK);
  const HWND shown = FindWindow(nullptr, "Greet");
  ASSERT_NE(shown, 0u);
  SendMessage(shown, WM_COMMAND, MessageFormDialog::kForward, 0);
  const HWND forward = FindWindow(nullptr, "Fw: Greet");
  ASSERT_NE(forward, 0u);
  SetWindowText(GetDlgItem(forward, MessageFormDialog::kTo), "c@y");
  SendMessage(forward, WM_COMMAND, MessageFormDialog::kSend, 0);
  const std::string input = ReadFile(root_ + "/sendmail.input");
  EXPECT_NE(input.find("\nContent-Type: text/plain; charset=utf-8;\n name=\"gruss.txt\"\n"),
            std::string::npos)
      << input;
  const auto sent = mime::ReadMimeMessage(input);
  ASSERT_TRUE(sent.has_value()) << input;
  ASSERT_EQ(sent->parts.size(), 1u);
  EXPECT_EQ(sent->parts[0].bytes,
            "Gr\xc3\xbc\xc3\x9f"
            "e");

  SendMessage(shown, WM_COMMAND, IDCANCEL, 0);
  mapi::ReleaseClosedForms();
}

// A sender with a name and no address leaves a reply's To empty for the
// person to fill: the name is never taken for addresses, whatever it reads
// like, so a Send as it stands goes nowhere.
TEST_F(MessageFormTest, AReplyToASenderWithoutAnAddressNamesNobody) {
  std::ofstream(maildir_ + "/cur/3.m:2,S", std::ios::binary)
      << "From: \"evil6@evil.example, other\" <>\nTo: Bob <b@x>\nSubject: Odd\n\nHello.\n";
  lumora::SetPersonWatching(true);
  InstallSendmail();
  ASSERT_EQ(Open("IPM.Note", "3.m"), S_OK);
  const HWND shown = FindWindow(nullptr, "Odd");
  ASSERT_NE(shown, 0u);
  EXPECT_EQ(ItemText(shown, MessageFormDialog::kFrom), "evil6@evil.example, other");
  SendMessage(shown, WM_COMMAND, MessageFormDialog::kReply, 0);
  const HWND reply = FindWindow(nullptr, "Re: Odd");
  ASSERT_NE(reply, 0u);
  EXPECT_EQ(ItemText(reply, MessageFormDialog::kTo), "");
  SendMessage(reply, WM_COMMAND, MessageFormDialog::kSend, 0);
  EXPECT_TRUE(IsWindowVisible(reply));
  EXPECT_FALSE(fs::exists(root_ + "/sendmail.input"));
  EXPECT_EQ(FilesIn(maildir_ + "/.Sent/cur"), 0u);

  SendMessage(reply, WM_COMMAND, IDCANCEL, 0);
  SendMessage(shown, WM_COMMAND, IDCANCEL, 0);
  mapi::ReleaseClosedForms();
}

// A Send the transport fails keeps the reply in its form and in Drafts, a
// missing transport and a refusing one alike; the Send once the transport
// takes it sends the reply as last edited, once, and it leaves Drafts for
// Sent.
TEST_F(MessageFormTest, AReplyWhoseSendFailedGoesOutWithALaterSend) {
  setenv("EMAIL", "me@example.org", 1);
  const auto [shown, reply] = Composed(MessageFormDialog::kReply, "Re: Lunch");
  ASSERT_NE(reply, 0u);
  for (const char* transport : {"", "#!/bin/sh\nexit 75\n"}) {
    SCOPED_TRACE(transport);
    fs::remove(root_ + "/bin/sendmail");
    if (transport[0] != '\0') {
      std::ofstream(root_ + "/bin/sendmail") << transport;
      fs::permissions(root_ + "/bin/sendmail", fs::perms::owner_all);
    }
    SendMessage(reply, WM_COMMAND, MessageFormDialog::kSend, 0);
    EXPECT_EQ(ItemText(reply, MessageFormDialog::kStatus),
              "Lumora is currently unable to send messages via Exchange mail. (Error code "
              "0x80010105)");
    EXPECT_TRUE(IsWindowVisible(reply));
    EXPECT_EQ(FilesIn(maildir_ + "/.Drafts/cur"), 1u);
    EXPECT_EQ(FilesIn(maildir_ + "/.Outbox/cur"), 0u);
    EXPECT_EQ(FilesIn(maildir_ + "/.Sent/cur"), 0u);
  }

  InstallSendmail();
  SetWindowText(GetDlgItem(reply, MessageFormDialog::kText), "Noon it is.");
  SendMessage(reply, WM_COMMAND, MessageFormDialog::kSend, 0);
  EXPECT_FALSE(IsWindowVisible(reply));
  EXPECT_EQ(ReadFile(root_ + "/sendmail.args"), "-t\n-oi\n");
  const std::string input = "\n" + ReadFile(root_ + "/sendmail.input");
  const std::string head = input.substr(0, input.find("\n\n"));
  EXPECT_NE(head.find("\nTo: a@x\n"), std::string::npos) << head;
  EXPECT_NE(head.find("\nSubject: Re: Lunch\n"), std::string::npos) << head;
  EXPECT_NE(head.find("\nIn-Reply-To: <lunch.1@x>\n"), std::string::npos) << head;
  EXPECT_TRUE(std::regex_search(head, std::regex("\nFrom: ([^\n]* <)?me@example\\.org>?\n")))
      << head;
  const std::regex message_id("\nMessage-ID: <[0-9a-f.]+@example\\.org>\n");
  EXPECT_EQ(std::distance(std::sregex_iterator(input.begin(), input.end(), message_id),
                          std::sregex_iterator()),
            1)
      << input;
  EXPECT_NE(input.find("\n\nNoon it is.\n"), std::string::npos) << input;
  EXPECT_EQ(FilesIn(maildir_ + "/.Drafts/cur"), 0u);
  EXPECT_EQ(FilesIn(maildir_ + "/.Outbox/cur"), 0u);
  ASSERT_EQ(FilesIn(maildir_ + "/.Sent/cur"), 1u);
  EXPECT_EQ(ReadFile(fs::directory_iterator(maildir_ + "/.Sent/cur")->path().string()),
            input.substr(1));

  SendMessage(shown, WM_COMMAND, IDCANCEL, 0);
  mapi::ReleaseClosedForms();
}

// With the language library that marks every string, both forms show only
// marked words outside their fields: labels, buttons, a failed Send's
// status, an unnamed attachment, a message without a subject.
TEST_F(MessageFormTest, EveryTextOfTheFormsComesFromTheAgentsStringTable) {
  std::ofstream(maildir_ + "/cur/2.m:2,S", std::ios::binary)
      << "From: Ann <a@x>\nTo: Bob <b@x>\nMIME-Version: 1.0\n"
         "Content-Type: multipart/mixed; boundary=b\n\n--b\nContent-Type: text/plain\n\n"
         "Notes.\n--b\nContent-Type: application/octet-stream\n\nxyz\n--b--\n";
  SetRegValue(kProductRoot, "AppPath", CString((root_ + "/app").c_str()));
  tiv_cmn::testing::InstallMarkedLanguage("TIV_MAPI");
  tiv_cmn::LoadModuleLanguage(mapi::MapiStrings(), "TIV_MAPI", tiv_cmn::testing::kMarkedLanguage);
  ASSERT_TRUE(mapi::MapiStrings().attached());
  const std::string marked_title = "\xAB" + std::to_string(mapi::kStrFormNoSubject) + "\xBB";

  lumora::SetPersonWatching(true);
  std::vector<std::string> unmarked;
  ASSERT_EQ(Open("IPM.Note", "2.m"), S_OK);
  const HWND untitled = FindWindow(nullptr, marked_title.c_str());
  ASSERT_NE(untitled, 0u);
  const std::string attachment = "\xAB" + std::to_string(mapi::kStrFormUnnamedAttachment) + "\xBB";
  const auto attachments =
      lumora::DescribeWindow(GetDlgItem(untitled, MessageFormDialog::kAttachments));
  ASSERT_TRUE(attachments);
  EXPECT_EQ(attachments->items, std::vector<std::string>{attachment});
  tiv_cmn::testing::SweepUnmarked(untitled, &unmarked);
  SendMessage(untitled, WM_COMMAND, IDCANCEL, 0);

  ASSERT_EQ(Open("IPM.Note"), S_OK);
  const HWND shown = FindWindow(nullptr, "Lunch");
  ASSERT_NE(shown, 0u);
  // The titles hold the subject, data; "Re:" stays as mail programs know it.
  for (HWND control : lumora::ListWindows(shown)) {
    tiv_cmn::testing::SweepUnmarked(control, &unmarked);
  }
  SendMessage(shown, WM_COMMAND, MessageFormDialog::kReply, 0);
  const HWND reply = FindWindow(nullptr, "Re: Lunch");
  ASSERT_NE(reply, 0u);
  SendMessage(reply, WM_COMMAND, MessageFormDialog::kSend, 0);  // no transport
  EXPECT_EQ(ItemText(reply, MessageFormDialog::kStatus),
            "\xAB" + std::to_string(mapi::kStrSiteCannotSend) + "\xBB");
  for (HWND control : lumora::ListWindows(reply)) {
    tiv_cmn::testing::SweepUnmarked(control, &unmarked);
  }
  SendMessage(reply, WM_COMMAND, IDCANCEL, 0);
  SendMessage(shown, WM_COMMAND, IDCANCEL, 0);
  mapi::ReleaseClosedForms();
  mapi::MapiStrings().Detach();
  for (const std::string& text : unmarked) ADD_FAILURE() << "not from the string table: " << text;
}

}  // namespace
}  // namespace mapi_agent
