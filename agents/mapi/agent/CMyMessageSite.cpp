// The message site (see CMyMessageSite.h).
#include "agents/mapi/agent/CMyMessageSite.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "agents/mapi/agent/CMyViewContext.h"
#include "agents/mapi/agent/agent_log.h"
#include "agents/mapi/mapi_strings.h"
#include "platform/controls/message_box.h"

namespace mapi_agent {

namespace {

std::atomic<int> live_sites{0};

constexpr char kComponent[] = "Lumora Search Local Desk Private Extension";
constexpr mapi::MapiText kSendText{mapi::kStrSiteCannotSend};
constexpr mapi::MapiText kReplyText{mapi::kStrSiteCannotReply};
constexpr mapi::MapiText kOtherText{mapi::kStrSiteOtherError};
constexpr mapi::MapiText kNoRecipientText{mapi::kStrSiteNoRecipient};

template <typename T>
void Hold(T* object) {
  if (object != nullptr) object->AddRef();
}

template <typename T>
void Drop(T*& object) {
  if (object != nullptr) std::exchange(object, nullptr)->Release();
}

// `object` queried for the interface; 1 when there is none.
template <typename T>
HRESULT Query(IUnknown* object, const IID& iid, T** out) {
  if (out == nullptr) return 87;
  *out = nullptr;
  if (object == nullptr) return 1;
  void* p = nullptr;
  const HRESULT hr = object->QueryInterface(&iid, &p);
  *out = static_cast<T*>(p);
  return hr;
}

HRESULT AllocText(const std::string& text, void* root, char** out) {
  void* block = nullptr;
  if (FAILED(MAPIAllocateMore(static_cast<ULONG>(text.size() + 1), root, &block))) return 8;
  std::memcpy(block, text.c_str(), text.size() + 1);
  *out = static_cast<char*>(block);
  return S_OK;
}

std::string Format(const char* format, HRESULT hr) {
  char text[200];
  std::snprintf(text, sizeof text, format, static_cast<unsigned>(hr));
  return text;
}

}  // namespace

CMyMessageSite::CMyMessageSite(IMAPISession* session, IMsgStore* store, IMAPIFolder* folder,
                               IMessage* message)
    : session_(session), store_(store), folder_(folder), message_(message) {
  Hold(session_);
  Hold(store_);
  Hold(folder_);
  Hold(message_);
  ++live_sites;
}

CMyMessageSite::~CMyMessageSite() {
  Drop(session_);
  Drop(store_);
  Drop(default_store_);
  Drop(folder_);
  Drop(compose_folder_);
  Drop(message_);
  Drop(persist_message_);
  --live_sites;
}

int CMyMessageSite::Live() { return live_sites.load(); }

HRESULT MyCreateMessageSite(IMAPISession* session, IMsgStore* store, IMAPIFolder* folder,
                            IMessage* message, CMyMessageSite** site) {
  *site = new (std::nothrow) CMyMessageSite(session, store, folder, message);
  return *site == nullptr ? 8 : S_OK;
}

HRESULT MyCreateMessageSite(IMAPISession* session, IMsgStore* store, IMAPIFolder* folder,
                            IMessage* message, IUnknown* persist, CMyMessageSite** site) {
  const HRESULT hr = MyCreateMessageSite(session, store, folder, message, site);
  if (FAILED(hr)) return hr;
  if (persist != nullptr) {
    void* p = nullptr;
    if (SUCCEEDED(persist->QueryInterface(&IID_IPersistMessage, &p))) {
      (*site)->persist_message_ = static_cast<IPersistMessage*>(p);
    }
  }
  return S_OK;
}

HRESULT CMyMessageSite::GetLastError(HRESULT hr, ULONG flags, MAPIERROR** error) {
  if (error == nullptr) return 87;
  *error = nullptr;
  std::string text;
  std::string component;
  if (hr == RPC_E_SERVERFAULT && submit_pending_ == 1) {
    component = kComponent;
    text = Format(kSendText, hr);
    IMsgStore* store = default_store_ != nullptr ? default_store_ : store_;
    if (store != nullptr) {
      const HRESULT aborted =
          store->AbortSubmit(static_cast<ULONG>(submitted_id_.size()),
                             reinterpret_cast<const BYTE*>(submitted_id_.data()), 0);
      MA_LOG("AbortSubmit returned %x", aborted);
    }
    // Aborted: nothing is pending any more.
    submit_pending_ = 0;
  } else if (hr == E_NOTIMPL) {
    text = kReplyText;
  } else if (hr == MAPI_E_NO_RECIPIENTS) {
    // The person can mend this one: say what is missing, not a code.
    text = kNoRecipientText;
  } else {
    text = Format(kOtherText, hr);
  }
  void* block = nullptr;
  if (FAILED(MAPIAllocateBuffer(sizeof(MAPIERROR), &block))) return 8;
  auto* e = static_cast<MAPIERROR*>(block);
  *e = MAPIERROR{};
  if (AllocText(text, block, &e->lpszError) != S_OK ||
      AllocText(component, block, &e->lpszComponent) != S_OK) {
    MAPIFreeBuffer(block);
    return 8;
  }
  *error = e;
  return S_OK;
}

HRESULT CMyMessageSite::GetSession(IMAPISession** session) {
  return Query(session_, IID_IMAPISession, session);
}

HRESULT CMyMessageSite::GetStore(IMsgStore** store) {
  if (store == nullptr) return 87;
  *store = store_;
  if (store_ == nullptr) return 1;
  store_->AddRef();
  return S_OK;
}

HRESULT CMyMessageSite::GetFolder(IMAPIFolder** folder) {
  return Query(folder_, IID_IMAPIFolder, folder);
}

HRESULT CMyMessageSite::GetMessage(IMessage** message) {
  return Query(message_, IID_IMessage, message);
}

HRESULT CMyMessageSite::GetFormManager(IMAPIFormMgr** manager) {
  return MAPIOpenFormMgr(session_, manager);
}

HRESULT CMyMessageSite::OpenDefaultStore() {
  if (session_ == nullptr) return E_FAIL;
  MapiRef<IMAPITable> table;
  HRESULT hr = session_->GetMsgStoresTable(0, table.put());
  if (FAILED(hr)) return hr;
  SizedSPropTagArray<2> columns;
  columns.aulPropTag[0] = PR_ENTRYID;
  columns.aulPropTag[1] = PR_DEFAULT_STORE;
  SRowSet* rows = nullptr;
  if (FAILED(hr = HrQueryAllRows(table.get(), columns.get(), &rows))) return hr;
  for (ULONG i = 0; i < rows->cRows && default_store_ == nullptr; ++i) {
    const SRow& row = rows->aRow[i];
    if (row.cValues < 2 || row.lpProps[1].ulPropTag != PR_DEFAULT_STORE ||
        row.lpProps[1].Value.b == 0 || row.lpProps[0].ulPropTag != PR_ENTRYID) {
      continue;
    }
    const SBinary& id = row.lpProps[0].Value.bin;
    hr = session_->OpenMsgStore(0, id.cb, id.lpb, nullptr, MAPI_BEST_ACCESS, &default_store_);
    if (FAILED(hr)) default_store_ = nullptr;
  }
  FreeProws(rows);
  return S_OK;
}

HRESULT CMyMessageSite::OpenComposeFolder() {
  if (default_store_ == nullptr) {
    const HRESULT hr = OpenDefaultStore();
    if (FAILED(hr)) return hr;
  }
  if (default_store_ == nullptr) return MAPI_E_NOT_FOUND;
  SPropValue* subtree = nullptr;
  HRESULT hr = HrGetOneProp(default_store_, PR_IPM_SUBTREE_ENTRYID, &subtree);
  if (FAILED(hr)) return hr;
  ULONG type = 0;
  MapiRef<IUnknown> object;
  hr = default_store_->OpenEntry(subtree->Value.bin.cb, subtree->Value.bin.lpb, nullptr,
                                 MAPI_MODIFY, &type, object.put());
  MAPIFreeBuffer(subtree);
  if (FAILED(hr)) return hr;
  compose_folder_ = dynamic_cast<IMAPIFolder*>(object.get());
  if (compose_folder_ == nullptr) return MAPI_E_NOT_FOUND;
  object.release();
  return S_OK;
}

HRESULT CMyMessageSite::NewMessage(ULONG compose_in_folder, IMAPIFolder* folder,
                                   IPersistMessage* persist, IMessage** message,
                                   IMAPIMessageSite** site, IMAPIViewContext** view_context) {
  if (message == nullptr) return 87;
  *message = nullptr;
  if (site != nullptr) *site = nullptr;
  if (view_context != nullptr) *view_context = nullptr;
  // The mail system here has no library file whose date could mark it as
  // too old to forward and reply: every client passes that test.
  MapiRef<IMessage> created;
  CMyMessageSite* new_site = nullptr;
  HRESULT hr;
  if (compose_in_folder != 0) {
    IMAPIFolder* in = folder != nullptr ? folder : folder_;
    if (in == nullptr) return MAPI_E_NOT_FOUND;
    if (FAILED(hr = in->CreateMessage(nullptr, 0, created.put()))) return hr;
    if (site != nullptr &&
        FAILED(hr = MyCreateMessageSite(session_, store_, folder, created.get(), &new_site))) {
      return hr;
    }
  } else {
    if (compose_folder_ == nullptr && FAILED(hr = OpenComposeFolder())) return hr;
    hr = compose_folder_->CreateMessage(nullptr, MAPI_DEFERRED_ERRORS, created.put());
    if (hr == E_ACCESSDENIED) {
      MessageBox(0, "Access Denied", "CMyMessageSite::NewMessage", MB_OK);
      return hr;
    }
    if (FAILED(hr)) return hr;
    if (site != nullptr && FAILED(hr = MyCreateMessageSite(session_, store_, folder_, created.get(),
                                                           persist, &new_site))) {
      return hr;
    }
  }
  if (view_context != nullptr) {
    CMyViewContext* context = nullptr;
    if (FAILED(hr = CMyViewContext::Create(&context))) {
      if (new_site != nullptr) new_site->Release();
      return hr;
    }
    *view_context = context;
  }
  if (site != nullptr) *site = new_site;
  *message = created.release();
  return S_OK;
}

HRESULT CMyMessageSite::SubmitMessage(ULONG flags) {
  if (message_ == nullptr) return MAPI_E_INVALID_PARAMETER;
  if (persist_message_ != nullptr) {
    if (persist_message_->IsDirty() == S_OK) persist_message_->Save(message_, TRUE);
    persist_message_->HandsOffMessage();
  }
  SPropValue* id = nullptr;
  if (SUCCEEDED(HrGetOneProp(message_, PR_ENTRYID, &id))) {
    submitted_id_.assign(reinterpret_cast<const char*>(id->Value.bin.lpb), id->Value.bin.cb);
    MAPIFreeBuffer(id);
  }
  submit_pending_ = 1;
  const HRESULT submitted = message_->SubmitMessage(0);
  // Without a recipient nothing was submitted, so nothing is flushed. A
  // message already waiting in the outbox goes with the flush as a new
  // submission would.
  const bool queued = SUCCEEDED(submitted) || submitted == MAPI_E_SUBMITTED;
  const HRESULT flushed = submitted == MAPI_E_NO_RECIPIENTS ? S_OK : FlushOutbound();
  // Pending while it waits in the outbox, so that the form's GetLastError
  // of the failure takes it back to Drafts.
  submit_pending_ = queued && FAILED(flushed) ? 1 : 0;
  const HRESULT result = queued ? flushed : submitted;
  if (SUCCEEDED(result)) {
    Drop(message_);
    return result;
  }
  // Not gone: the message stays the form's, for a Send once the person has
  // named a recipient or the transport takes it.
  if (persist_message_ != nullptr) persist_message_->SaveCompleted(message_);
  return result;
}

HRESULT CMyMessageSite::FlushOutbound() {
  if (session_ == nullptr) return E_FAIL;
  MapiRef<IMAPITable> table;
  HRESULT hr = session_->GetStatusTable(0, table.put());
  if (FAILED(hr)) return hr;
  SizedSPropTagArray<2> columns;
  columns.aulPropTag[0] = PR_RESOURCE_TYPE;
  columns.aulPropTag[1] = PR_ENTRYID;
  SRowSet* rows = nullptr;
  if (FAILED(hr = HrQueryAllRows(table.get(), columns.get(), &rows))) return hr;
  hr = S_OK;
  for (ULONG i = 0; i < rows->cRows; ++i) {
    const SRow& row = rows->aRow[i];
    if (row.cValues < 2 || row.lpProps[0].ulPropTag != PR_RESOURCE_TYPE ||
        row.lpProps[0].Value.l != MAPI_SPOOLER) {
      continue;
    }
    MapiRef<IUnknown> object;
    ULONG type = 0;
    const SBinary& id = row.lpProps[1].Value.bin;
    hr = row.lpProps[1].ulPropTag != PR_ENTRYID
             ? MAPI_E_NOT_FOUND
             : session_->OpenEntry(id.cb, id.lpb, &IID_IMAPIStatus, 0, &type, object.put());
    if (SUCCEEDED(hr)) {
      auto* status = dynamic_cast<IMAPIStatus*>(object.get());
      hr = status == nullptr ? MAPI_E_NOT_FOUND
                             : status->FlushQueues(0, 0, nullptr, FLUSH_UPLOAD | FLUSH_NO_UI);
    }
    break;
  }
  FreeProws(rows);
  return hr;
}

HRESULT CMyMessageSite::GetSiteStatus(ULONG* status) {
  if (status == nullptr) return 87;
  *status = VCSTATUS_NEW_MESSAGE | VCSTATUS_SUBMIT;
  return S_OK;
}

}  // namespace mapi_agent
