// Sessions over settings and memory profiles: profiles and uids, entry ids
// that open only what is inside a configured store, the folder tree, tables
// and streams, and the in-memory provider.
#include <algorithm>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

#include "agents/mapi/mapi_objects.h"
#include "agents/mapi/memory_store.h"
#include "agents/mapi/tests/mapi_test_util.h"
#include "platform/coding.h"

namespace mapi::testing {
namespace {

using MapiSessionTest = MapiTest;

std::vector<std::string> Column(IMAPITable* table, ULONG tag, LONG step = 1000) {
  SizedSPropTagArray<1> columns;
  columns.aulPropTag[0] = tag;
  EXPECT_EQ(table->SetColumns(columns.get(), 0), S_OK);
  std::vector<std::string> out;
  for (auto& row : Rows(table, step)) out.push_back(row[0]);
  return out;
}

MapiRef<IMAPITable> Hierarchy(IMAPIFolder* folder) {
  MapiRef<IMAPITable> table;
  EXPECT_EQ(folder->GetHierarchyTable(0, table.put()), S_OK);
  return table;
}

MapiRef<IMAPITable> Contents(IMAPIFolder* folder) {
  MapiRef<IMAPITable> table;
  EXPECT_EQ(folder->GetContentsTable(0, table.put()), S_OK);
  return table;
}

TEST_F(MapiSessionTest, ProfilesListInNameOrderAndStoresKeepTheirUid) {
  const std::string a = CopyFixture("a");
  AddSettingsProfile("Work", {{"Main", a}}, /*is_default=*/true);
  AddSettingsProfile("home", {{"Main", a}});
  MapiRef<IProfAdmin> admin;
  ASSERT_EQ(MAPIAdminProfiles(0, admin.put()), S_OK);
  MapiRef<IMAPITable> table;
  ASSERT_EQ(admin->GetProfileTable(0, table.put()), S_OK);
  ULONG count = 0;
  ASSERT_EQ(table->GetRowCount(0, &count), S_OK);
  EXPECT_EQ(count, 2u);
  EXPECT_EQ(Column(table.get(), PR_DISPLAY_NAME), (std::vector<std::string>{"home", "Work"}));

  MapiRef<IMAPISession> session;
  EXPECT_EQ(MAPILogonEx(0, "Nobody", nullptr, 0, session.put()), MAPI_E_LOGON_FAILED);
  EXPECT_EQ(MAPILogonEx(0, "Work\\Stores", nullptr, 0, session.put()), MAPI_E_LOGON_FAILED);
  ASSERT_EQ(MAPILogonEx(0, nullptr, nullptr, MAPI_USE_DEFAULT, session.put()), S_OK);
  const std::string uid = StoreUid(session.get());
  ASSERT_EQ(uid.size(), kUidSize);
  // Written once: a second logon reads the same uid; another store has its own.
  EXPECT_EQ(StoreUid(Logon("Work").get()), uid);
  EXPECT_NE(StoreUid(Logon("home").get()), uid);

  MAPIUninitialize();
  EXPECT_EQ(MAPILogonEx(0, "Work", nullptr, 0, session.put()), MAPI_E_NOT_INITIALIZED);
  MAPIInitialize(nullptr);
}

TEST_F(MapiSessionTest, EntryIdsOpenOnlyWhatIsInsideAConfiguredStore) {
  const std::string a = CopyFixture("a");
  const std::string b = CopyFixture("b");
  AddSettingsProfile("Mail", {{"A", a}, {"B", b}});
  MapiRef<IMAPISession> session = Logon("Mail");
  const std::string uid_a = StoreUid(session.get(), 0);
  const std::string uid_b = StoreUid(session.get(), 1);
  ASSERT_NE(uid_a, uid_b);
  const std::string name = "utf8subject";
  const std::string good = MessageId(uid_a, "", name);
  EXPECT_NE(good, MessageId(uid_b, "", name));

  // Moves of the message file that keep its id: new -> cur, then flags.
  fs::rename(a + "/new/" + name, a + "/cur/" + name + ":2,");
  fs::rename(a + "/cur/" + name + ":2,", a + "/cur/" + name + ":2,RS");

  auto with = [&](uint8_t kind, const std::string& folder, const std::string& message) {
    return EncodeEntryId({uid_a, kind, folder, message});
  };
  std::string overlong = good;
  overlong[overlong.size() - name.size() - 2] = '\x7F';  // the message name's length
  std::string outside = good.substr(0, 21);
  lumora::PutFixed16(&outside, 2);
  outside += "..";
  lumora::PutFixed16(&outside, 6);
  outside += "nodate";
  // What ".." would reach: a message of the same name just above the store.
  fs::create_directories(lumora::testing::TestRoot() + "/cur");
  fs::copy_file(a + "/cur/nodate:2,S", lumora::testing::TestRoot() + "/cur/nodate");

  struct Case {
    const char* what;
    std::string id;
    HRESULT result;
  };
  const Case kCases[] = {
      {"after a flag change and new -> cur", good, S_OK},
      {"the same message in the second store", MessageId(uid_b, "", name), S_OK},
      {"a folder", with(kEntryFolder, ".Projects.2024", ""), S_OK},
      {"a message in a nested folder", with(kEntryMessage, "Archive/1998", "note22"), S_OK},
      {"the store", with(kEntryStore, "", ""), S_OK},
      {"folder ..", outside, MAPI_E_INVALID_ENTRYID},
      {"message ..", MessageId(uid_a, "", ".."), MAPI_E_INVALID_ENTRYID},
      {"a / in a name", MessageId(uid_a, "", "cur/nodate"), MAPI_E_INVALID_ENTRYID},
      {"an absolute folder", MessageId(uid_a, "/etc", "passwd"), MAPI_E_INVALID_ENTRYID},
      {"a folder through ..", MessageId(uid_a, "Archive/../..", "nodate"), MAPI_E_INVALID_ENTRYID},
      {"unknown uid", MessageId(std::string(kUidSize, 'x'), "", "nodate"), MAPI_E_UNKNOWN_ENTRYID},
      {"overlong length", overlong, MAPI_E_INVALID_ENTRYID},
      {"trailing bytes", good + "x", MAPI_E_INVALID_ENTRYID},
      {"cut short", good.substr(0, good.size() - 1), MAPI_E_INVALID_ENTRYID},
      {"no such message", MessageId(uid_a, "", "none"), MAPI_E_NOT_FOUND},
      {"cur as a folder", MessageId(uid_a, "cur", "nodate"), MAPI_E_NOT_FOUND},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    HRESULT hr = S_OK;
    OpenAs<IUnknown>(session.get(), c.id, &hr);
    EXPECT_EQ(hr, c.result);
  }
  ULONG same = 0;
  const auto* bytes = reinterpret_cast<const BYTE*>(good.data());
  EXPECT_EQ(session->CompareEntryIDs(good.size(), bytes, good.size(), bytes, 0, &same), S_OK);
  EXPECT_EQ(same, 1u);
}

TEST_F(MapiSessionTest, NothingOutsideTheMaildirOpensThroughLinks) {
  const std::string a = CopyFixture("a");
  const std::string outside = CopyFixture("outside");
  fs::create_directory_symlink(outside + "/.Projects.2024", a + "/.Elsewhere");
  fs::create_symlink(outside + "/cur/alternative:2,S", a + "/cur/linked:2,S");
  AddSettingsProfile("Mail", {{"A", a}});
  MapiRef<IMAPISession> session = Logon("Mail");
  const std::string uid = StoreUid(session.get());
  HRESULT hr = S_OK;
  OpenAs<IUnknown>(session.get(), MessageId(uid, ".Elsewhere", "note17"), &hr);
  EXPECT_EQ(hr, MAPI_E_NOT_FOUND);
  OpenAs<IUnknown>(session.get(), MessageId(uid, "", "linked"), &hr);
  EXPECT_EQ(hr, MAPI_E_NOT_FOUND);
  // A message listed as a file and made a link since is not followed.
  ASSERT_TRUE(OpenAs<IMessage>(session.get(), MessageId(uid, "", "note02")));
  fs::remove(a + "/cur/note02:2,S");
  fs::create_symlink(outside + "/cur/alternative:2,S", a + "/cur/note02:2,S");
  OpenAs<IUnknown>(session.get(), MessageId(uid, "", "note02"), &hr);
  EXPECT_EQ(hr, MAPI_E_NOT_FOUND);
  auto top = OpenAs<IMAPIFolder>(session.get(), EncodeEntryId({uid, kEntryTop, "", ""}));
  ASSERT_TRUE(top);
  EXPECT_EQ(Column(Hierarchy(top.get()).get(), PR_DISPLAY_NAME),
            (std::vector<std::string>{"Inbox", "Archive", "Projects"}));
}

TEST_F(MapiSessionTest, FoldersHangBelowTheTopFolderOfTheStore) {
  const std::string a = CopyFixture("a");
  // A modified UTF-7 name, and a parent that only its child's name makes.
  fs::create_directories(a + "/.Caf&AOk-.Old/cur");
  AddSettingsProfile("Mail", {{"A", a}});
  MapiRef<IMAPISession> session = Logon("Mail");
  MapiRef<IMsgStore> store;
  const std::string store_id = EncodeEntryId({StoreUid(session.get()), kEntryStore, "", ""});
  ASSERT_EQ(
      session->OpenMsgStore(0, store_id.size(), reinterpret_cast<const BYTE*>(store_id.data()),
                            nullptr, 0, store.put()),
      S_OK);
  EXPECT_EQ(Prop(store.get(), PR_DISPLAY_NAME), "Mailbox - A");
  SPropValue* subtree = nullptr;
  ASSERT_EQ(HrGetOneProp(store.get(), PR_IPM_SUBTREE_ENTRYID, &subtree), S_OK);
  ULONG type = 0;
  MapiRef<IMAPIFolder> top;
  ASSERT_EQ(store->OpenEntry(subtree->Value.bin.cb, subtree->Value.bin.lpb, nullptr, 0, &type,
                             top.put_unknown()),
            S_OK);
  MAPIFreeBuffer(subtree);
  EXPECT_EQ(type, MAPI_FOLDER);
  // The top folder's parent is the root folder.
  const std::string parent = Prop(top.get(), PR_PARENT_ENTRYID);
  auto root = OpenAs<IMAPIFolder>(session.get(), parent);
  ASSERT_TRUE(root);
  EXPECT_EQ(Prop(root.get(), PR_FOLDER_TYPE), "0");
  EXPECT_EQ(Prop(top.get(), PR_FOLDER_TYPE), "1");

  // Walk the tree: name > child names.
  std::map<std::string, std::vector<std::string>> tree;
  std::function<void(IMAPIFolder*, const std::string&)> walk = [&](IMAPIFolder* folder,
                                                                   const std::string& path) {
    MapiRef<IMAPITable> table = Hierarchy(folder);
    SizedSPropTagArray<2> columns;
    columns.aulPropTag[0] = PR_DISPLAY_NAME;
    columns.aulPropTag[1] = PR_ENTRYID;
    table->SetColumns(columns.get(), 0);
    for (const auto& row : Rows(table.get())) {
      tree[path].push_back(row[0]);
      auto child = OpenAs<IMAPIFolder>(session.get(), row[1]);
      ASSERT_TRUE(child) << row[0];
      EXPECT_EQ(Prop(child.get(), PR_PARENT_ENTRYID), Prop(folder, PR_ENTRYID));
      walk(child.get(), path + " > " + row[0]);
    }
  };
  walk(top.get(), "Top");
  const std::map<std::string, std::vector<std::string>> expected = {
      {"Top", {"Archive", "Caf\xE9", "Inbox", "Projects"}},
      {"Top > Archive", {"1998"}},
      {"Top > Caf\xE9", {"Old"}},
      {"Top > Projects", {"2024"}},
  };
  // "Inbox" comes first, the others by name.
  std::vector<std::string> top_names = tree["Top"];
  ASSERT_FALSE(top_names.empty());
  EXPECT_EQ(top_names[0], "Inbox");
  std::sort(top_names.begin(), top_names.end());
  tree["Top"] = top_names;
  EXPECT_EQ(tree, expected);
}

TEST_F(MapiSessionTest, ATableReadRowByRowEqualsTheWhole) {
  const std::string a = CopyFixture("a");
  AddSettingsProfile("Mail", {{"A", a}});
  MapiRef<IMAPISession> session = Logon("Mail");
  auto inbox = OpenAs<IMAPIFolder>(session.get(),
                                   EncodeEntryId({StoreUid(session.get()), kEntryFolder, "", ""}));
  ASSERT_TRUE(inbox);
  const auto whole = Rows(Contents(inbox.get()).get());
  const auto one_by_one = Rows(Contents(inbox.get()).get(), 1);
  const auto by_five = Rows(Contents(inbox.get()).get(), 5);
  EXPECT_EQ(whole.size(), 24u);
  EXPECT_EQ(one_by_one, whole);
  EXPECT_EQ(by_five, whole);
  // Default columns: entry id, class, attachments.
  for (const auto& row : whole) {
    ASSERT_EQ(row.size(), 3u);
    EXPECT_EQ(row[1], "IPM.Note");
    EXPECT_TRUE(OpenAs<IMessage>(session.get(), row[0]));
  }
}

TEST_F(MapiSessionTest, ThreadsShareASessionAndATable) {
  const std::string a = CopyFixture("a");
  AddSettingsProfile("Mail", {{"A", a}});
  MapiRef<IMAPISession> session = Logon("Mail");
  const std::string uid = StoreUid(session.get());
  auto inbox = OpenAs<IMAPIFolder>(session.get(), EncodeEntryId({uid, kEntryFolder, "", ""}));
  ASSERT_TRUE(inbox);
  const auto whole = Rows(Contents(inbox.get()).get());
  MapiRef<IMAPITable> shared = Contents(inbox.get());
  std::mutex mu;
  std::vector<std::vector<std::string>> seen;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      // Each row goes to exactly one reader; each reader opens what it got.
      for (auto& row : Rows(shared.get(), 1)) {
        auto message = OpenAs<IMessage>(session.get(), row[0]);
        EXPECT_TRUE(message);
        std::lock_guard<std::mutex> lock(mu);
        seen.push_back(std::move(row));
      }
    });
  }
  for (auto& t : threads) t.join();
  std::sort(seen.begin(), seen.end());
  auto expected = whole;
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(seen, expected);
}

TEST_F(MapiSessionTest, StreamsReadSeekAndStat) {
  MapiRef<IStream> stream(new MemoryStream("0123456789"));
  char buffer[4];
  ULONG read = 0;
  uint64_t position = 0;
  struct Case {
    int64_t move;
    ULONG origin;
    HRESULT result;
    uint64_t position;
    std::string then_read;
  };
  const Case kCases[] = {
      {3, STREAM_SEEK_SET, S_OK, 3, "3456"},
      {-2, STREAM_SEEK_CUR, S_OK, 5, "5678"},
      {-1, STREAM_SEEK_END, S_OK, 9, "9"},
      {5, STREAM_SEEK_END, S_OK, 15, ""},
      {-8, STREAM_SEEK_CUR, STG_E_INVALIDFUNCTION, 7, "789"},
      {0, 3, STG_E_INVALIDFUNCTION, 7, "789"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::to_string(c.move) + " from " + std::to_string(c.origin));
    ASSERT_EQ(stream->Seek(7, STREAM_SEEK_SET, nullptr), S_OK);
    EXPECT_EQ(stream->Seek(c.move, c.origin, &position), c.result);
    EXPECT_EQ(stream->Seek(0, STREAM_SEEK_CUR, &position), S_OK);
    EXPECT_EQ(position, c.position);
    ASSERT_EQ(stream->Read(buffer, sizeof(buffer), &read), S_OK);
    EXPECT_EQ(std::string(buffer, read), c.then_read);
  }
  STATSTG stat;
  ASSERT_EQ(stream->Stat(&stat, STATFLAG_NONAME), S_OK);
  EXPECT_EQ(stat.cbSize, 10u);
  EXPECT_EQ(stat.pwcsName, nullptr);
  ASSERT_EQ(stream->Stat(&stat, STATFLAG_DEFAULT), S_OK);
  EXPECT_NE(stat.pwcsName, nullptr);
  MAPIFreeBuffer(stat.pwcsName);
  EXPECT_EQ(stream->Stat(nullptr, 0), STG_E_INVALIDPOINTER);
}

TEST_F(MapiSessionTest, TheMemoryProviderServesWhatATestPutsIn) {
  auto inner = std::make_shared<MessageData>();
  inner->props = {TextProp(PR_MESSAGE_CLASS, "IPM.Note"), TextProp(PR_SUBJECT, "Inside")};
  auto message = std::make_shared<MessageData>();
  message->props = {TextProp(PR_MESSAGE_CLASS, "IPM.Post"),
                    TextProp(PR_SENDER_NAME, "Sender"),
                    TextProp(PR_SENT_REPRESENTING_NAME, "Representing"),
                    MultiProp(PROP_TAG(PT_MV_STRING8, 0x8000), {"red", "blue"}),
                    LongProp(PROP_TAG(PT_LONG, 0x8001), 42),
                    CurrencyProp(PROP_TAG(PT_CURRENCY, 0x8004), 12345),
                    TextProp(PR_BODY, "Body text")};
  message->recipients = {{TextProp(PR_DISPLAY_NAME, "Ann")}, {TextProp(PR_DISPLAY_NAME, "Bob")}};
  AttachmentData by_value;
  by_value.props = {LongProp(PR_ATTACH_NUM, 7), TextProp(PR_RECORD_KEY, "k1"),
                    LongProp(PR_ATTACH_METHOD, ATTACH_BY_VALUE),
                    TextProp(PR_ATTACH_DATA_BIN, "data")};
  message->attachments.push_back(by_value);
  AttachmentData embedded;
  mapi::Prop object;
  object.tag = PR_ATTACH_DATA_OBJ;
  embedded.props = {LongProp(PR_ATTACH_NUM, 9), TextProp(PR_RECORD_KEY, "k2"),
                    LongProp(PR_ATTACH_METHOD, ATTACH_EMBEDDED_MSG), object};
  embedded.embedded = inner;
  message->attachments.push_back(embedded);
  MemoryFolder top;
  top.folders.push_back({"Inbox", {{"Sub", {}, {}}}, {{"m1", message}}});
  auto store = std::make_shared<StoreConfig>();
  store->name = "S";
  store->display_name = "Memory";
  store->uid = std::string(kUidSize, '\x01');
  store->backend = std::make_shared<MemoryStore>(top);
  AddMemoryProfile({"Memory", false, {store}});

  MapiRef<IMAPISession> session = Logon("Memory");
  auto m = OpenAs<IMessage>(session.get(), MessageId(store->uid, "Inbox", "m1"));
  ASSERT_TRUE(m);
  // The property list keeps the message's own order after the ids.
  SPropTagArray* tags = nullptr;
  ASSERT_EQ(m->GetPropList(0, &tags), S_OK);
  std::vector<ULONG> list(&tags->aulPropTag[0], &tags->aulPropTag[0] + tags->cValues);
  MAPIFreeBuffer(tags);
  EXPECT_EQ(std::vector<ULONG>(list.end() - 7, list.end()),
            (std::vector<ULONG>{PR_MESSAGE_CLASS, PR_SENDER_NAME, PR_SENT_REPRESENTING_NAME,
                                PROP_TAG(PT_MV_STRING8, 0x8000), PROP_TAG(PT_LONG, 0x8001),
                                PROP_TAG(PT_CURRENCY, 0x8004), PR_BODY}));
  SPropValue* named = nullptr;
  ASSERT_EQ(HrGetOneProp(m.get(), PROP_TAG(PT_MV_STRING8, 0x8000), &named), S_OK);
  ASSERT_EQ(named->Value.MVszA.cValues, 2u);
  EXPECT_STREQ(named->Value.MVszA.lppszA[1], "blue");
  MAPIFreeBuffer(named);
  EXPECT_EQ(Prop(m.get(), PROP_TAG(PT_UNSPECIFIED, 0x8001)), "42");

  MapiRef<IStream> body;
  ASSERT_EQ(m->OpenProperty(PR_BODY, &IID_IStream, 0, 0, body.put_unknown()), S_OK);
  EXPECT_EQ(ReadAll(body.get()), "Body text");
  EXPECT_EQ(m->OpenProperty(PR_RTF_COMPRESSED, &IID_IStream, 0, 0, body.put_unknown()),
            MAPI_E_NOT_FOUND);

  MapiRef<IMAPITable> recipients;
  ASSERT_EQ(m->GetRecipientTable(0, recipients.put()), S_OK);
  EXPECT_EQ(Column(recipients.get(), PR_DISPLAY_NAME), (std::vector<std::string>{"Ann", "Bob"}));
  MapiRef<IMAPITable> attachments;
  ASSERT_EQ(m->GetAttachmentTable(0, attachments.put()), S_OK);
  EXPECT_EQ(Column(attachments.get(), PR_RECORD_KEY), (std::vector<std::string>{"k1", "k2"}));
  MapiRef<IAttach> attach;
  EXPECT_EQ(m->OpenAttach(8, nullptr, 0, attach.put()), MAPI_E_NOT_FOUND);
  ASSERT_EQ(m->OpenAttach(9, nullptr, 0, attach.put()), S_OK);
  MapiRef<IMessage> opened;
  ASSERT_EQ(attach->OpenProperty(PR_ATTACH_DATA_OBJ, &IID_IMessage, 0, 0, opened.put_unknown()),
            S_OK);
  EXPECT_EQ(Prop(opened.get(), PR_SUBJECT), "Inside");
  std::string rfc822;
  EXPECT_EQ(HrGetMessageRfc822(opened.get(), &rfc822), MAPI_E_NO_SUPPORT);

  auto inbox =
      OpenAs<IMAPIFolder>(session.get(), EncodeEntryId({store->uid, kEntryFolder, "Inbox", ""}));
  ASSERT_TRUE(inbox);
  EXPECT_EQ(Column(Hierarchy(inbox.get()).get(), PR_DISPLAY_NAME),
            (std::vector<std::string>{"Sub"}));

  // A stream of a message's text or an attachment's bytes reads them where
  // the message holds them, and holds what it reads after every other
  // holder let go.
  ASSERT_EQ(m->OpenProperty(PR_BODY, &IID_IStream, 0, 0, body.put_unknown()), S_OK);
  MapiRef<IStream> bytes;
  ASSERT_EQ(m->OpenAttach(7, nullptr, 0, attach.put()), S_OK);
  ASSERT_EQ(attach->OpenProperty(PR_ATTACH_DATA_BIN, &IID_IStream, 0, 0, bytes.put_unknown()),
            S_OK);
  attach.reset();
  m.reset();
  inbox.reset();
  opened.reset();
  session.reset();
  RemoveMemoryProfile("Memory");
  store.reset();
  message.reset();
  EXPECT_EQ(ReadAll(body.get()), "Body text");
  EXPECT_EQ(ReadAll(bytes.get()), "data");
}

}  // namespace
}  // namespace mapi::testing
