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

class FakeStore final : public mapi::PropObject<IMsgStore> {
 public:
  explicit FakeStore(Log* log) : log_(log) {}
  HRESULT OpenEntry(ULONG, const BYTE*, const IID*, ULONG, ULONG*, IUnknown** out) override {
    *out = nullptr;
    return MAPI_E_NOT_FOUND;
  }
  HRESULT AbortSubmit(ULONG cb, const BYTE* id, ULONG) override {
    log_->aborted.emplace_back(reinterpret_cast<const char*>(id), cb);
    return S_OK;
  }

 private:
  const PropList& Props() const override { return props_; }
  Log* log_;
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
  const PropList& Props() const override { return props_; }
  Log* log_;
  HRESULT submit_;
  PropList props_{TextProp(PR_ENTRYID, "draft-id")};
};

class FakeStatus final : public mapi::PropObject<IMAPIStatus> {
 public:
  FakeStatus(Log* log, HRESULT result) : log_(log), result_(result) {}
  HRESULT FlushQueues(ULONG, ULONG, const BYTE*, ULONG flags) override {
    log_->flushed.push_back(flags);
    return result_;
  }

 private:
  const PropList& Props() const override { return props_; }
  Log* log_;
  HRESULT result_;
  PropList props_;
};

// A session whose status table has a row of type `resource` that opens as
// a spooler answering `flush`.
class FakeSession final : public mapi::RefCounted<IMAPISession> {
 public:
  FakeSession(Log* log, LONG resource, HRESULT flush)
      : log_(log), resource_(resource), flush_(flush) {}
  HRESULT GetMsgStoresTable(ULONG, IMAPITable** table) override {
    *table = new mapi::RowTable({PR_ENTRYID}, 0, [](size_t) { return PropList{}; });
    return S_OK;
  }
  HRESULT OpenMsgStore(ULONG, ULONG, const BYTE*, const IID*, ULONG, IMsgStore** out) override {
    *out = nullptr;
    return MAPI_E_NOT_FOUND;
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
// and the submission counts as done.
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
      {MAPI_SPOOLER, E_FAIL, S_OK, S_OK, 1, true},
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
    // The site lets go of the submitted message.
    IMessage* held = nullptr;
    EXPECT_EQ(site->GetMessage(&held), 1);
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

TEST_F(FormHostTest, ViewContextKeepsOneSinkAndReportsALoneMessage) {
  CMyViewContext* raw = nullptr;
  ASSERT_EQ(CMyViewContext::Create(&raw), S_OK);
  auto context = Own(raw);
  EXPECT_EQ(CMyViewContext::Live(), 1);
  ULONG status = 7;
  EXPECT_EQ(context->GetViewStatus(&status), S_OK);
  EXPECT_EQ(status, 0u);
  EXPECT_EQ(context->GetLastError(E_FAIL, 0, nullptr), E_NOTIMPL);
  EXPECT_EQ(context->ActivateNext(0, nullptr), E_NOTIMPL);
  void* setup = &status;
  EXPECT_EQ(context->GetPrintSetup(0, &setup), E_NOTIMPL);
  EXPECT_EQ(setup, nullptr);
  IStream* stream = reinterpret_cast<IStream*>(1);
  EXPECT_EQ(context->GetSaveStream(nullptr, nullptr, &stream), E_NOTIMPL);
  EXPECT_EQ(stream, nullptr);

  auto sink = Own(CMyViewAdviseSink::Create());
  for (HRESULT hr : {sink->OnShutdown(), sink->OnNewMessage(), sink->OnPrint(1, E_FAIL),
                     sink->OnSubmitted(), sink->OnSaved()}) {
    EXPECT_EQ(hr, S_OK);
  }
  // A form advise sink stand-in: any object will do for the reference.
  struct FormSink final : mapi::RefCounted<IMAPIFormAdviseSink> {
    HRESULT OnChange(ULONG) override { return S_OK; }
    HRESULT OnActivateNext(const char*, ULONG, ULONG, IPersistMessage**) override { return S_OK; }
  };
  auto form_sink = Own(new FormSink());
  EXPECT_EQ(context->SetAdviseSink(form_sink.get()), S_OK);
  EXPECT_EQ(form_sink->AddRef(), 3u);  // ours, the context's, this one
  form_sink->Release();
  EXPECT_EQ(context->SetAdviseSink(nullptr), S_OK);
  EXPECT_EQ(form_sink->AddRef(), 2u);
  form_sink->Release();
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
