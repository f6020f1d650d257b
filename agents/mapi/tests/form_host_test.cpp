// The objects that host a message form: the message site's status, error
// texts, submission with its abort and spooler flush, and Reply's new
// message; the view context and advise sink; the forwarding session; the
// stream over lock bytes and its seek table; QueryInterface of each; and
// the live-object counters, back to 0 once every object is released.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "agents/mapi/agent/CMyLockBytes.h"
#include "agents/mapi/agent/CMyMessageSite.h"
#include "agents/mapi/agent/CMySessionWrapper.h"
#include "agents/mapi/agent/CMyStream.h"
#include "agents/mapi/agent/CMyViewAdviseSink.h"
#include "agents/mapi/agent/CMyViewContext.h"
#include "agents/mapi/mapi_objects.h"
#include "platform/controls/message_box.h"

namespace mapi_agent {
namespace {

using mapi::LongProp;
using mapi::PropList;
using mapi::TextProp;

// What the fakes saw.
struct Log {
  std::vector<std::string> aborted;  // AbortSubmit ids
  std::vector<ULONG> flushed;        // FlushQueues flags
  int submitted = 0;
};

class FakeMessage;

// A folder whose CreateMessage answers `create`.
class FakeFolder final : public mapi::PropObject<IMAPIFolder> {
 public:
  FakeFolder(Log* log, HRESULT create) : log_(log), create_(create) {}
  HRESULT GetHierarchyTable(ULONG, IMAPITable**) override { return MAPI_E_NO_SUPPORT; }
  HRESULT GetContentsTable(ULONG, IMAPITable**) override { return MAPI_E_NO_SUPPORT; }
  HRESULT OpenEntry(ULONG, const BYTE*, const IID*, ULONG, ULONG*, IUnknown** out) override {
    *out = nullptr;
    return MAPI_E_NOT_FOUND;
  }
  HRESULT CreateMessage(const IID*, ULONG flags, IMessage** out) override;
  ULONG create_flags() const { return create_flags_; }

 private:
  mapi::PropView Props() const override { return props_; }
  Log* log_;
  HRESULT create_;
  ULONG create_flags_ = 0xFFFF;
  PropList props_;
};

// A store whose IPM subtree, when it has one, is `subtree`.
class FakeStore final : public mapi::PropObject<IMsgStore> {
 public:
  explicit FakeStore(Log* log, IMAPIFolder* subtree = nullptr) : log_(log), subtree_(subtree) {
    if (subtree_ != nullptr) props_.push_back(TextProp(PR_IPM_SUBTREE_ENTRYID, "subtree"));
  }
  HRESULT OpenEntry(ULONG cb, const BYTE* id, const IID*, ULONG, ULONG*, IUnknown** out) override {
    *out = nullptr;
    if (subtree_ == nullptr || std::string(reinterpret_cast<const char*>(id), cb) != "subtree") {
      return MAPI_E_NOT_FOUND;
    }
    subtree_->AddRef();
    *out = subtree_;
    return S_OK;
  }
  HRESULT AbortSubmit(ULONG cb, const BYTE* id, ULONG) override {
    log_->aborted.emplace_back(reinterpret_cast<const char*>(id), cb);
    return S_OK;
  }

 private:
  mapi::PropView Props() const override { return props_; }
  Log* log_;
  IMAPIFolder* subtree_;
  PropList props_;
};

class FakeMessage final : public mapi::PropObject<IMessage> {
 public:
  FakeMessage(Log* log, HRESULT submit) : log_(log), submit_(submit) {}
  HRESULT GetAttachmentTable(ULONG, IMAPITable**) override { return MAPI_E_NO_SUPPORT; }
  HRESULT OpenAttach(ULONG, const IID*, ULONG, IAttach**) override { return MAPI_E_NO_SUPPORT; }
  HRESULT GetRecipientTable(ULONG, IMAPITable**) override { return MAPI_E_NO_SUPPORT; }
  HRESULT SubmitMessage(ULONG) override {
    ++log_->submitted;
    return submit_;
  }

 private:
  mapi::PropView Props() const override { return props_; }
  Log* log_;
  HRESULT submit_;
  PropList props_{TextProp(PR_ENTRYID, "draft-id")};
};

HRESULT FakeFolder::CreateMessage(const IID*, ULONG flags, IMessage** out) {
  create_flags_ = flags;
  *out = FAILED(create_) ? nullptr : new FakeMessage(log_, S_OK);
  return create_;
}

class FakeStatus final : public mapi::PropObject<IMAPIStatus> {
 public:
  FakeStatus(Log* log, HRESULT result) : log_(log), result_(result) {}
  HRESULT FlushQueues(ULONG, ULONG, const BYTE*, ULONG flags) override {
    log_->flushed.push_back(flags);
    return result_;
  }

 private:
  mapi::PropView Props() const override { return props_; }
  Log* log_;
  HRESULT result_;
  PropList props_;
};

// A session whose status table has a row of type `resource` that opens as
// a spooler answering `flush`; its one store, when it has one, is the
// default store.
class FakeSession final : public mapi::RefCounted<IMAPISession> {
 public:
  FakeSession(Log* log, LONG resource, HRESULT flush, IMsgStore* store = nullptr)
      : log_(log), resource_(resource), flush_(flush), store_(store) {}
  HRESULT GetMsgStoresTable(ULONG, IMAPITable** table) override {
    *table =
        new mapi::RowTable({PR_ENTRYID, PR_DEFAULT_STORE}, store_ != nullptr ? 1 : 0, [](size_t) {
          return PropList{TextProp(PR_ENTRYID, "store"), mapi::BoolProp(PR_DEFAULT_STORE, true)};
        });
    return S_OK;
  }
  HRESULT OpenMsgStore(ULONG, ULONG cb, const BYTE* id, const IID*, ULONG,
                       IMsgStore** out) override {
    *out = nullptr;
    if (store_ == nullptr || std::string(reinterpret_cast<const char*>(id), cb) != "store") {
      return MAPI_E_NOT_FOUND;
    }
    store_->AddRef();
    *out = store_;
    return S_OK;
  }
  HRESULT OpenEntry(ULONG cb, const BYTE* id, const IID*, ULONG, ULONG* type,
                    IUnknown** out) override {
    if (std::string(reinterpret_cast<const char*>(id), cb) != "spooler") return MAPI_E_NOT_FOUND;
    *out = new FakeStatus(log_, flush_);
    if (type != nullptr) *type = MAPI_STATUS;
    return S_OK;
  }
  HRESULT CompareEntryIDs(ULONG, const BYTE*, ULONG, const BYTE*, ULONG, ULONG* r) override {
    *r = 7;
    return S_OK;
  }
  HRESULT GetLastError(HRESULT, ULONG, MAPIERROR** e) override {
    *e = nullptr;
    return 0x1234;
  }
  HRESULT Logoff(ULONG, ULONG, ULONG) override { return 0x4321; }
  HRESULT GetStatusTable(ULONG, IMAPITable** table) override {
    const LONG resource = resource_;
    *table = new mapi::RowTable({PR_RESOURCE_TYPE, PR_ENTRYID}, 2, [resource](size_t i) {
      return i == 0
                 ? PropList{LongProp(PR_RESOURCE_TYPE, MAPI_SUBSYSTEM), TextProp(PR_ENTRYID, "x")}
                 : PropList{LongProp(PR_RESOURCE_TYPE, resource), TextProp(PR_ENTRYID, "spooler")};
    });
    return S_OK;
  }

 private:
  Log* log_;
  LONG resource_;
  HRESULT flush_;
  IMsgStore* store_;
};

template <typename T>
MapiRef<T> Own(T* p) {
  return MapiRef<T>(p);
}

class FormHostTest : public ::testing::Test {
 protected:
  void TearDown() override {
    EXPECT_EQ(CMyMessageSite::Live(), 0);
    EXPECT_EQ(CMyViewContext::Live(), 0);
    EXPECT_EQ(CMySessionWrapper::Live(), 0);
  }
  MapiRef<CMyMessageSite> Site(IMAPISession* session, IMsgStore* store, IMessage* message) {
    CMyMessageSite* site = nullptr;
    EXPECT_EQ(MyCreateMessageSite(session, store, nullptr, message, &site), S_OK);
    return MapiRef<CMyMessageSite>(site);
  }
  Log log_;
};

TEST_F(FormHostTest, SiteStatusOffersNewMessagesAndSubmissionOnly) {
  auto site = Site(nullptr, nullptr, nullptr);
  ULONG status = 0;
  EXPECT_EQ(site->GetSiteStatus(&status), S_OK);
  EXPECT_EQ(status, 0x480000u);
  EXPECT_EQ(site->CopyMessage(nullptr), E_NOTIMPL);
  EXPECT_EQ(site->MoveMessage(nullptr, nullptr, nullptr), E_NOTIMPL);
  EXPECT_EQ(site->DeleteMessage(nullptr, nullptr), E_NOTIMPL);
  EXPECT_EQ(site->SaveMessage(), E_NOTIMPL);
  IMAPISession* session = reinterpret_cast<IMAPISession*>(1);
  EXPECT_EQ(site->GetSession(&session), 1);
  EXPECT_EQ(session, nullptr);
  IMsgStore* store = nullptr;
  EXPECT_EQ(site->GetStore(&store), 1);
  IMessage* message = nullptr;
  EXPECT_EQ(site->GetMessage(&message), 1);
  EXPECT_EQ(site->GetLastError(E_FAIL, 0, nullptr), 87);
}

// The texts by result; the send text only while a submission is pending,
// and it aborts the kept submission in the store.
TEST_F(FormHostTest, LastErrorTextsAndTheAbortOfAPendingSubmission) {
  auto store = Own(new FakeStore(&log_));
  auto session = Own(new FakeSession(&log_, MAPI_SPOOLER, RPC_E_SERVERFAULT));
  auto message = Own(new FakeMessage(&log_, S_OK));
  auto site = Site(session.get(), store.get(), message.get());
  EXPECT_EQ(site->SubmitMessage(0), RPC_E_SERVERFAULT);
  EXPECT_EQ(log_.submitted, 1);
  EXPECT_EQ(log_.flushed, (std::vector<ULONG>{0x12}));
  EXPECT_EQ(site->submitted_id(), "draft-id");
  EXPECT_TRUE(site->submit_pending());

  const struct {
    HRESULT hr;
    const char* error;
    const char* component;
    std::vector<std::string> aborted;
  } kCases[] = {
      {E_NOTIMPL, "Lumora is unable to forward and reply with this version of Exchange", "", {}},
      {RPC_E_SERVERFAULT,
       "Lumora is currently unable to send messages via Exchange mail. (Error code 0x80010105)",
       "Lumora Search Local Desk Private Extension",
       {"draft-id"}},
      // Aborted once: no longer pending.
      {RPC_E_SERVERFAULT,
       "An unspecified error occurred. (Error code: 0x80010105)",
       "",
       {"draft-id"}},
      {E_FAIL, "An unspecified error occurred. (Error code: 0x80004005)", "", {"draft-id"}},
      {MAPI_E_NO_RECIPIENTS,
       "The message has no recipient. Type at least one address in To or Cc, then send it again.",
       "",
       {"draft-id"}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.error);
    MAPIERROR* error = nullptr;
    ASSERT_EQ(site->GetLastError(c.hr, 0, &error), S_OK);
    EXPECT_EQ(error->ulVersion, 0u);
    EXPECT_STREQ(error->lpszError, c.error);
    EXPECT_STREQ(error->lpszComponent, c.component);
    EXPECT_EQ(error->ulLowLevelError, 0u);
    EXPECT_EQ(error->ulContext, 0u);
    EXPECT_EQ(log_.aborted, c.aborted);
    MAPIFreeBuffer(error);
  }
}

// The flush goes to the first spooler row; without one, nothing is flushed
// and the submission counts as done. A submission that failed is reported
// as failed whatever the flush did, except for a message already waiting
// in the outbox, which the flush sends.
TEST_F(FormHostTest, SubmissionFlushesTheSpoolerOnly) {
  const struct {
    LONG resource;
    HRESULT submit;
    HRESULT flush;
    HRESULT result;
    size_t flushes;
    bool pending;
  } kCases[] = {
      {MAPI_SPOOLER, S_OK, S_OK, S_OK, 1, false},
      {MAPI_SPOOLER, S_OK, RPC_E_SERVERFAULT, RPC_E_SERVERFAULT, 1, true},
      {MAPI_SUBSYSTEM, S_OK, RPC_E_SERVERFAULT, S_OK, 0, false},
      {MAPI_SPOOLER, MAPI_E_NO_RECIPIENTS, S_OK, MAPI_E_NO_RECIPIENTS, 0, false},
      {MAPI_SPOOLER, E_FAIL, S_OK, E_FAIL, 1, false},
      {MAPI_SPOOLER, MAPI_E_SUBMITTED, S_OK, S_OK, 1, false},
      {MAPI_SPOOLER, MAPI_E_SUBMITTED, RPC_E_SERVERFAULT, RPC_E_SERVERFAULT, 1, true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.resource << " " << c.submit << " " << c.flush);
    Log log;
    auto session = Own(new FakeSession(&log, c.resource, c.flush));
    auto message = Own(new FakeMessage(&log, c.submit));
    auto site = Site(session.get(), nullptr, message.get());
    EXPECT_EQ(site->SubmitMessage(0), c.result);
    EXPECT_EQ(log.flushed.size(), c.flushes);
    EXPECT_EQ(site->submit_pending(), c.pending);
    // The site lets go of a message that has gone; one that has not stays,
    // for a later Send.
    MapiRef<IMessage> held;
    EXPECT_EQ(site->GetMessage(held.put()) == S_OK, FAILED(c.result));
  }
}

TEST_F(FormHostTest, NewMessageWithoutAFolderCreatesNothing) {
  auto session = Own(new FakeSession(&log_, MAPI_SPOOLER, S_OK));
  auto site = Site(session.get(), nullptr, nullptr);
  IMessage* message = nullptr;
  IMAPIMessageSite* new_site = nullptr;
  IMAPIViewContext* context = nullptr;
  EXPECT_TRUE(FAILED(site->NewMessage(1, nullptr, nullptr, &message, &new_site, &context)));
  EXPECT_TRUE(FAILED(site->NewMessage(0, nullptr, nullptr, &message, &new_site, &context)));
  EXPECT_EQ(message, nullptr);
  EXPECT_EQ(new_site, nullptr);
  EXPECT_EQ(context, nullptr);
  EXPECT_EQ(CMyMessageSite::Live(), 1);
}

// Reply and Forward create their message in the default store's IPM
// subtree; a refusal there shows the one "Access Denied" box, any other
// failure none, and a failure hands nothing out.
TEST_F(FormHostTest, NewMessageIsMadeInTheDefaultStoreAndARefusalSaysAccessDenied) {
  const struct {
    HRESULT create;
    bool box;
  } kCases[] = {{S_OK, false}, {E_ACCESSDENIED, true}, {MAPI_E_NO_SUPPORT, false}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.create);
    std::vector<lumora::MessageBoxRecord> boxes;
    lumora::SetMessageBoxSink([&boxes](const lumora::MessageBoxRecord& r) { boxes.push_back(r); });
    auto folder = Own(new FakeFolder(&log_, c.create));
    auto store = Own(new FakeStore(&log_, folder.get()));
    auto session = Own(new FakeSession(&log_, MAPI_SPOOLER, S_OK, store.get()));
    auto site = Site(session.get(), store.get(), nullptr);
    MapiRef<IMessage> message;
    MapiRef<IMAPIMessageSite> new_site;
    MapiRef<IMAPIViewContext> context;
    EXPECT_EQ(site->NewMessage(0, nullptr, nullptr, message.put(), new_site.put(), context.put()),
              c.create);
    lumora::SetMessageBoxSink(nullptr);
    EXPECT_EQ(folder->create_flags(), MAPI_DEFERRED_ERRORS);
    const bool made = SUCCEEDED(c.create);
    EXPECT_EQ(message.get() != nullptr, made);
    EXPECT_EQ(new_site.get() != nullptr, made);
    EXPECT_EQ(context.get() != nullptr, made);
    EXPECT_EQ(CMyMessageSite::Live(), made ? 2 : 1);
    ASSERT_EQ(boxes.size(), c.box ? 1u : 0u);
    if (c.box) {
      EXPECT_EQ(boxes[0].text, "Access Denied");
      EXPECT_EQ(boxes[0].caption, "CMyMessageSite::NewMessage");
    }
  }
}

// What a form sees of its view context: a lone message (no next or
// previous one, not modal), and one advise sink held at a time, let go
// when replaced, cleared or when the context ends; and of the agent's view
// advise sink: its notifications leave it held as the form holds it.
TEST_F(FormHostTest, ViewContextKeepsOneSinkAndReportsALoneMessage) {
  CMyViewContext* raw = nullptr;
  ASSERT_EQ(CMyViewContext::Create(&raw), S_OK);
  auto context = Own(raw);
  EXPECT_EQ(CMyViewContext::Live(), 1);
  ULONG status = 7;
  EXPECT_EQ(context->GetViewStatus(&status), S_OK);
  EXPECT_EQ(status, 0u);
  void* setup = &status;
  EXPECT_EQ(context->GetPrintSetup(0, &setup), E_NOTIMPL);
  EXPECT_EQ(setup, nullptr);
  IStream* stream = reinterpret_cast<IStream*>(1);
  EXPECT_EQ(context->GetSaveStream(nullptr, nullptr, &stream), E_NOTIMPL);
  EXPECT_EQ(stream, nullptr);

  // Form sinks that count their ends; each is handed over, the context
  // holding its only reference.
  struct FormSink final : mapi::RefCounted<IMAPIFormAdviseSink> {
    explicit FormSink(int* ended) : ended(ended) {}
    ~FormSink() override { ++*ended; }
    HRESULT OnChange(ULONG) override { return S_OK; }
    HRESULT OnActivateNext(const char*, ULONG, ULONG, IPersistMessage**) override { return S_OK; }
    int* ended;
  };
  int ended[3] = {};
  auto hand_over = [&](int i) {
    auto* sink = new FormSink(&ended[i]);
    EXPECT_EQ(context->SetAdviseSink(sink), S_OK);
    sink->Release();
    return sink;
  };
  FormSink* first = hand_over(0);
  // The sink it holds, set again, stays.
  EXPECT_EQ(context->SetAdviseSink(first), S_OK);
  EXPECT_EQ(ended[0], 0);
  hand_over(1);
  EXPECT_EQ(ended[0], 1);
  EXPECT_EQ(context->SetAdviseSink(nullptr), S_OK);
  EXPECT_EQ(ended[1], 1);
  hand_over(2);
  context.reset();
  EXPECT_EQ(ended[2], 1);
  EXPECT_EQ(CMyViewContext::Live(), 0);

  auto sink = Own(CMyViewAdviseSink::Create());
  ASSERT_TRUE(sink);
  sink->AddRef();  // the form's
  EXPECT_EQ(sink->OnNewMessage(), S_OK);
  EXPECT_EQ(sink->OnPrint(1, E_FAIL), S_OK);
  EXPECT_EQ(sink->OnSaved(), S_OK);
  EXPECT_EQ(sink->OnSubmitted(), S_OK);
  EXPECT_EQ(sink->OnShutdown(), S_OK);
  EXPECT_EQ(sink->Release(), 1u);  // the form lets go; ours is left
}

TEST_F(FormHostTest, SessionWrapperPassesEveryCallOn) {
  auto session = Own(new FakeSession(&log_, MAPI_SPOOLER, S_OK));
  CMySessionWrapper* raw = nullptr;
  ASSERT_EQ(CMySessionWrapper::Create(session.get(), &raw), S_OK);
  auto wrapper = Own(raw);
  EXPECT_EQ(CMySessionWrapper::Live(), 1);
  ULONG same = 0;
  EXPECT_EQ(wrapper->CompareEntryIDs(0, nullptr, 0, nullptr, 0, &same), S_OK);
  EXPECT_EQ(same, 7u);
  MAPIERROR* error = nullptr;
  EXPECT_EQ(wrapper->GetLastError(E_FAIL, 0, &error), 0x1234);
  EXPECT_EQ(wrapper->Logoff(0, 0, 0), 0x4321);
  IUnknown* status = nullptr;
  EXPECT_EQ(
      wrapper->OpenEntry(7, reinterpret_cast<const BYTE*>("spooler"), nullptr, 0, nullptr, &status),
      S_OK);
  status->Release();
  CMySessionWrapper* none = nullptr;
  auto stream = Own(CMyStream::Create(std::string("x")));
  EXPECT_EQ(CMySessionWrapper::Create(stream.get(), &none), E_NOTIMPL);
  EXPECT_EQ(none, nullptr);
}

// Each object answers IUnknown and its own interface with a reference,
// anything else with E_NOINTERFACE and a null pointer.
TEST_F(FormHostTest, QueryInterfaceAnswersOwnInterfaceOnly) {
  auto session = Own(new FakeSession(&log_, MAPI_SPOOLER, S_OK));
  auto site = Site(session.get(), nullptr, nullptr);
  CMyViewContext* context = nullptr;
  ASSERT_EQ(CMyViewContext::Create(&context), S_OK);
  auto context_ref = Own(context);
  auto sink = Own(CMyViewAdviseSink::Create());
  CMySessionWrapper* wrapper = nullptr;
  ASSERT_EQ(CMySessionWrapper::Create(session.get(), &wrapper), S_OK);
  auto wrapper_ref = Own(wrapper);
  auto inner = Own(new mapi::MemoryStream("abc"));
  CMyLockBytes* bytes = nullptr;
  ASSERT_EQ(CMyLockBytes::Create(inner.get(), &bytes), S_OK);
  auto bytes_ref = Own(bytes);

  const struct {
    const char* name;
    IUnknown* object;
    const IID* own;
  } kObjects[] = {{"site", site.get(), &IID_IMAPIMessageSite},
                  {"context", context, &IID_IMAPIViewContext},
                  {"sink", sink.get(), &IID_IMAPIViewAdviseSink},
                  {"wrapper", wrapper, &IID_IMAPISession},
                  {"lock bytes", bytes, &IID_ILockBytes}};
  for (const auto& o : kObjects) {
    SCOPED_TRACE(o.name);
    for (const IID* iid : {&IID_IUnknown, o.own, &IID_IStream, &IID_IMessage}) {
      SCOPED_TRACE(iid->name);
      void* out = reinterpret_cast<void*>(1);
      const bool answers = iid == &IID_IUnknown || iid == o.own;
      EXPECT_EQ(o.object->QueryInterface(iid, &out), answers ? S_OK : E_NOINTERFACE);
      EXPECT_EQ(out != nullptr, answers);
      if (answers) {
        EXPECT_EQ(o.object->Release(), 1u);
      }
    }
    EXPECT_EQ(o.object->QueryInterface(&IID_IUnknown, nullptr), 87);
  }
  // The stream offers no QueryInterface at all.
  auto stream = Own(CMyStream::Create(std::string("abc")));
  void* out = reinterpret_cast<void*>(1);
  EXPECT_EQ(stream->QueryInterface(&IID_IStream, &out), E_NOTIMPL);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(CMyMessageSite::Live(), 1);
  EXPECT_EQ(CMyViewContext::Live(), 1);
  EXPECT_EQ(CMySessionWrapper::Live(), 1);
}

// The seek table, over lock bytes on memory and over lock bytes on a
// stream; reading to the end and seeking to the size stays at the size.
TEST_F(FormHostTest, StreamSeekTable) {
  const std::string kBytes = "0123456789";  // size 10
  const struct {
    int64_t move;
    ULONG origin;
    HRESULT result;
    uint64_t position;  // after, from a start at 4
  } kSeeks[] = {
      {3, STREAM_SEEK_SET, S_OK, 3},
      {10, STREAM_SEEK_SET, S_OK, 10},
      {25, STREAM_SEEK_SET, S_OK, 10},
      {-1, STREAM_SEEK_SET, S_OK, 10},  // 0xFFFFFFFF is not below the size
      {2, STREAM_SEEK_CUR, S_OK, 6},
      {0, STREAM_SEEK_CUR, S_OK, 4},
      {6, STREAM_SEEK_CUR, S_OK, 10},
      {7, STREAM_SEEK_CUR, S_OK, 9},  // past the size: size - 1
      {-4, STREAM_SEEK_CUR, S_OK, 0},
      {-5, STREAM_SEEK_CUR, S_OK, 9},  // wraps to a huge value
      {0, STREAM_SEEK_END, S_OK, 10},
      {-10, STREAM_SEEK_END, S_OK, 0},
      {-3, STREAM_SEEK_END, S_OK, 7},
      {-11, STREAM_SEEK_END, S_OK, 0},
      {5, STREAM_SEEK_END, S_OK, 15},
      {11, STREAM_SEEK_END, S_OK, 0},
      {0, 3, STG_E_INVALIDFUNCTION, 4},
  };
  for (bool over_stream : {false, true}) {
    SCOPED_TRACE(over_stream ? "over a stream" : "over memory");
    for (const auto& c : kSeeks) {
      SCOPED_TRACE(testing::Message() << c.move << " from " << c.origin);
      IStream* raw = nullptr;
      if (over_stream) {
        auto inner = Own(new mapi::MemoryStream(kBytes));
        CMyLockBytes* bytes = nullptr;
        ASSERT_EQ(CMyLockBytes::Create(inner.get(), &bytes), S_OK);
        ASSERT_EQ(CMyStream::Create(bytes, &raw), S_OK);
        bytes->Release();
      } else {
        ASSERT_EQ(CMyStream::Create(kBytes, &raw), S_OK);
      }
      auto stream = Own(raw);
      char buffer[4];
      ULONG read = 0;
      ASSERT_EQ(stream->Read(buffer, 4, &read), S_OK);
      ASSERT_EQ(read, 4u);
      uint64_t position = 99;
      EXPECT_EQ(stream->Seek(c.move, c.origin, &position), c.result);
      if (c.result == S_OK) {
        EXPECT_EQ(position, c.position);
      }
      ASSERT_EQ(stream->Seek(0, STREAM_SEEK_CUR, &position), S_OK);
      EXPECT_EQ(position, c.position);
    }
  }
  // To the end, then from the start to the size: the size.
  auto stream = Own(CMyStream::Create(kBytes));
  std::string all(16, '\0');
  ULONG read = 0;
  ASSERT_EQ(stream->Read(all.data(), 16, &read), S_OK);
  EXPECT_EQ(all.substr(0, read), kBytes);
  uint64_t position = 0;
  EXPECT_EQ(stream->Seek(10, STREAM_SEEK_SET, &position), S_OK);
  EXPECT_EQ(position, 10u);
  EXPECT_EQ(stream->Read(all.data(), 16, &read), S_OK);
  EXPECT_EQ(read, 0u);
  STATSTG stat{};
  EXPECT_EQ(stream->Stat(&stat, STATFLAG_NONAME), S_OK);
  EXPECT_EQ(stat.cbSize, 10u);
  ULONG written = 5;
  EXPECT_EQ(stream->Write("x", 1, &written), E_NOTIMPL);
  EXPECT_EQ(written, 0u);
  IStream* clone = reinterpret_cast<IStream*>(1);
  EXPECT_EQ(stream->Clone(&clone), E_NOTIMPL);
  EXPECT_EQ(clone, nullptr);
}

}  // namespace
}  // namespace mapi_agent
