// The walk of one profile (see CEnumNode.h).
#include "agents/mapi/agent/CEnumNode.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <new>

#include "agents/mapi/agent/agent_log.h"
#include "agents/mapi/entry_id.h"
#include "agents/mapi/profiles.h"
#include "agents/mime/mime_reader.h"
#include "platform/text_case.h"

namespace mapi_agent {

namespace {

constexpr HRESULT kNoMore = 18;

// One row of `table`; nullptr at the end or on an error (logged).
struct Rows {
  SRowSet* set = nullptr;
  ~Rows() { FreeProws(set); }
  const SRow* row() const { return set != nullptr && set->cRows > 0 ? &set->aRow[0] : nullptr; }
};

HRESULT NextRow(IMAPITable* table, Rows* rows) {
  FreeProws(rows->set);
  rows->set = nullptr;
  const HRESULT hr = table->QueryRows(1, 0, &rows->set);
  if (FAILED(hr)) {
    MA_LOG("IMAPITable::QueryRows returned %x", hr);
    return hr;
  }
  return rows->row() == nullptr ? kNoMore : S_OK;
}

const SPropValue* Column(const SRow& row, ULONG tag) {
  for (ULONG i = 0; i < row.cValues; ++i) {
    if (row.lpProps[i].ulPropTag == tag) return &row.lpProps[i];
  }
  return nullptr;
}

std::string Text(const SRow& row, ULONG tag) {
  const SPropValue* v = Column(row, tag);
  return v != nullptr && v->Value.lpszA != nullptr ? v->Value.lpszA : "";
}

// A binary column; false when missing.
bool Binary(const SRow& row, ULONG tag, std::string* out) {
  const SPropValue* v = Column(row, tag);
  if (v == nullptr) return false;
  out->assign(reinterpret_cast<const char*>(v->Value.bin.lpb), v->Value.bin.cb);
  return true;
}

const BYTE* Bytes(const std::string& s) { return reinterpret_cast<const BYTE*>(s.data()); }
ULONG Size(const std::string& s) { return static_cast<ULONG>(s.size()); }

template <size_t N>
HRESULT SetColumns(IMAPITable* table, const ULONG (&tags)[N]) {
  SizedSPropTagArray<N> columns;
  for (size_t i = 0; i < N; ++i) columns.aulPropTag[i] = tags[i];
  return table->SetColumns(columns.get(), 0);
}

// The attachments of one message, in attachment-table order.
class CMessageNode final : public CEnumNode {
 public:
  CMessageNode(MapiRef<IMessage> message, std::string profile)
      : CEnumNode("", std::move(profile)), message_(std::move(message)) {
    const HRESULT hr = message_->GetAttachmentTable(0, table_.put());
    if (FAILED(hr)) {
      MA_LOG("IMessage::GetAttachmentTable returned %x", hr);
      table_.reset();
      return;
    }
    if (FAILED(SetColumns(table_.get(), {PR_RECORD_KEY, PR_ATTACH_NUM}))) table_.reset();
    SPropValue* unread = nullptr;
    if (SUCCEEDED(HrGetOneProp(message_.get(), PR_UNREAD_PARTS, &unread))) {
      MA_LOG("A message holds %ld parts past the first %zu; they are not read",
             static_cast<long>(unread->Value.l), mime::kMaxParts);
      MAPIFreeBuffer(unread);
    }
  }

  HRESULT GetNext(Item* item) override {
    if (item == nullptr) return E_INVALIDARG;
    if (TakePending(item)) return S_OK;
    while (table_) {
      Rows rows;
      if (NextRow(table_.get(), &rows) != S_OK) break;
      const SRow& row = *rows.row();
      std::string key;
      const SPropValue* number = Column(row, PR_ATTACH_NUM);
      if (!Binary(row, PR_RECORD_KEY, &key) || number == nullptr) continue;
      MapiRef<IAttach> attach;
      if (FAILED(message_->OpenAttach(static_cast<ULONG>(number->Value.l), nullptr, 0,
                                      attach.put()))) {
        continue;
      }
      SPropValue* method = nullptr;
      if (FAILED(HrGetOneProp(attach.get(), PR_ATTACH_METHOD, &method))) continue;
      const LONG m = method->Value.l;
      MAPIFreeBuffer(method);
      if (m != ATTACH_BY_VALUE && m != ATTACH_EMBEDDED_MSG) continue;
      if (entry_id_.empty()) {
        SPropValue* id = nullptr;
        if (FAILED(HrGetOneProp(message_.get(), PR_ENTRYID, &id))) break;
        entry_id_.assign(reinterpret_cast<const char*>(id->Value.bin.lpb), id->Value.bin.cb);
        MAPIFreeBuffer(id);
      }
      *item = std::make_unique<ObjectIdentity>(
          AttachmentIdentity(profile_, entry_id_, key, attach.get()));
      return S_OK;
    }
    table_.reset();
    return kNoMore;
  }

 private:
  MapiRef<IMessage> message_;
  MapiRef<IMAPITable> table_;
  std::string entry_id_;
};

// The messages of one folder, each followed by its attachments.
class CContentsNode final : public CEnumNode {
 public:
  CContentsNode(IMAPIFolder* folder, std::string profile)
      : CEnumNode("", std::move(profile)), folder_(folder) {
    folder_->AddRef();
    if (FAILED(folder_->GetContentsTable(0, table_.put())) ||
        FAILED(SetColumns(table_.get(), {PR_HASATTACH, PR_ENTRYID, PR_MESSAGE_CLASS}))) {
      table_.reset();
    }
  }

  HRESULT GetNext(Item* item) override {
    if (item == nullptr) return E_INVALIDARG;
    if (TakePending(item)) return S_OK;
    if (attachments_) {
      const HRESULT hr = attachments_->GetNext(item);
      if (hr != kNoMore) return hr;
      attachments_.reset();
    }
    while (table_) {
      Rows rows;
      if (NextRow(table_.get(), &rows) != S_OK) break;
      const SRow& row = *rows.row();
      const std::string message_class = Text(row, PR_MESSAGE_CLASS);
      std::string entry_id;
      Binary(row, PR_ENTRYID, &entry_id);
      const bool document = message_class.compare(0, 12, "IPM.Document") == 0;
      if (!document && lumora::AsciiEqualNoCase(message_class, "IPM.Activity")) continue;
      const SPropValue* has_attach = Column(row, PR_HASATTACH);
      const bool attachments = has_attach != nullptr && has_attach->Value.b != 0;
      // A message is opened for its identity and its attachments' rows:
      // its header, or its structure, not its text or attachments' bytes.
      const ULONG flags = document || attachments ? kMapiStructureOnly : kMapiHeaderOnly;
      MapiRef<IMessage> message;
      ULONG type = 0;
      const HRESULT open = folder_->OpenEntry(Size(entry_id), Bytes(entry_id), nullptr, flags,
                                              &type, message.put_unknown());
      if (FAILED(open) || type != MAPI_MESSAGE) {
        if (open == MAPI_E_DISK_ERROR) {
          MA_LOG("IMAPIFolder::OpenEntry returned MAPI_E_DISK_ERROR");
        } else {
          MA_LOG("IMAPIFolder::OpenEntry returned 0x%x", open);
        }
        continue;
      }
      if (document) {
        // A document message stands for its attachments only.
        auto node = std::make_unique<CMessageNode>(std::move(message), profile_);
        if (node->GetNext(item) == S_OK) {
          attachments_ = std::move(node);
          return S_OK;
        }
        continue;
      }
      SPropValue* id = nullptr;
      const HRESULT hr = HrGetOneProp(message.get(), PR_ENTRYID, &id);
      if (FAILED(hr)) {
        MA_LOG("CContentsNode::LoadMessageID returned 0x%x", hr);
        continue;
      }
      auto identity = std::make_unique<ObjectIdentity>();
      identity->name = profile_;
      identity->kind = kKindMessage;
      identity->entryId.assign(reinterpret_cast<const char*>(id->Value.bin.lpb), id->Value.bin.cb);
      MAPIFreeBuffer(id);
      if (attachments) {
        attachments_ = std::make_unique<CMessageNode>(std::move(message), profile_);
      }
      *item = std::move(identity);
      return S_OK;
    }
    table_.reset();
    return kNoMore;
  }

 private:
  MapiRef<IMAPIFolder> folder_;
  MapiRef<IMAPITable> table_;
  std::unique_ptr<CMessageNode> attachments_;
};

}  // namespace

bool CEnumNode::IsDone() {
  if (!pending_) {
    Item item;
    if (GetNext(&item) != S_OK || !item) return true;
    pending_ = std::move(item);
  }
  return false;
}

bool CEnumNode::TakePending(Item* item) {
  if (!pending_) return false;
  *item = std::move(pending_);
  return true;
}

CFolderNode::CFolderNode(MapiRef<IMAPIFolder> folder, std::string name, std::string profile)
    : CEnumNode(std::move(name), std::move(profile)) {
  folder_ = std::move(folder);
  StartSubfolders();
}

void CFolderNode::StartSubfolders() {
  const HRESULT hr = folder_->GetHierarchyTable(0, hierarchy_.put());
  if (FAILED(hr)) {
    if (hr != E_ACCESSDENIED) MA_LOG("IMAPIFolder::GetHierarchyTable returned 0x%x", hr);
    hierarchy_.reset();
    return;
  }
  if (FAILED(SetColumns(hierarchy_.get(), {PR_DISPLAY_NAME, PR_ENTRYID}))) hierarchy_.reset();
  LoadNextSubfolder();
}

HRESULT CFolderNode::LoadNextSubfolder() {
  subfolder_.reset();
  while (hierarchy_) {
    Rows rows;
    if (NextRow(hierarchy_.get(), &rows) != S_OK) break;
    const SRow& row = *rows.row();
    std::string entry_id;
    Binary(row, PR_ENTRYID, &entry_id);
    MapiRef<IMAPIFolder> child;
    ULONG type = 0;
    const HRESULT hr =
        folder_->OpenEntry(Size(entry_id), Bytes(entry_id), nullptr, 0, &type, child.put_unknown());
    if (FAILED(hr) || type != MAPI_FOLDER) {
      MA_LOG("IMAPIContainer::OpenEntry of a subfolder returned 0x%x", hr);
      continue;  // its siblings are still walked
    }
    subfolder_ =
        std::make_unique<CFolderNode>(std::move(child), Text(row, PR_DISPLAY_NAME), profile_);
    return S_OK;
  }
  hierarchy_.reset();
  return kNoMore;
}

HRESULT CFolderNode::GetNext(Item* item) {
  if (item == nullptr) return E_INVALIDARG;
  if (TakePending(item)) return S_OK;
  while (subfolder_) {
    const HRESULT hr = subfolder_->GetNext(item);
    if (hr != kNoMore) return hr;
    LoadNextSubfolder();
  }
  if (!contents_made_) {
    contents_made_ = true;
    if (folder_) contents_ = std::make_unique<CContentsNode>(folder_.get(), profile_);
  }
  if (!contents_) return kNoMore;
  const HRESULT hr = contents_->GetNext(item);
  if (hr == kNoMore) contents_.reset();
  return hr;
}

CStoreNode::CStoreNode(IMsgStore* store, std::string name, std::string profile)
    : CFolderNode(std::move(name), std::move(profile)) {
  store->AddRef();
  store_ = MapiRef<IMsgStore>(store);
  SPropValue* top = nullptr;
  if (FAILED(HrGetOneProp(store, PR_IPM_SUBTREE_ENTRYID, &top))) return;
  ULONG type = 0;
  MapiRef<IMAPIFolder> folder;
  const HRESULT hr = store->OpenEntry(top->Value.bin.cb, top->Value.bin.lpb, nullptr, 0, &type,
                                      folder.put_unknown());
  MAPIFreeBuffer(top);
  if (FAILED(hr) || type != MAPI_FOLDER) return;
  folder_ = std::move(folder);
  StartSubfolders();
}

bool IsPublicStore(IMsgStore* store) {
  SPropValue* provider = nullptr;
  if (FAILED(HrGetOneProp(store, PR_MDB_PROVIDER, &provider))) return true;
  const bool is_public =
      provider->Value.bin.cb == mapi::kUidSize &&
      std::memcmp(provider->Value.bin.lpb, mapi::kPublicProviderUid, mapi::kUidSize) == 0;
  MAPIFreeBuffer(provider);
  return is_public;
}

CSessionNode::CSessionNode(IMAPISession* session, bool ipps, bool is_public, std::string profile)
    : CEnumNode("", std::move(profile)), ipps_(ipps), public_(is_public) {
  session->AddRef();
  session_ = MapiRef<IMAPISession>(session);
  HRESULT hr = session_->GetMsgStoresTable(0, stores_.put());
  if (FAILED(hr)) {
    MA_LOG("IMAPISession::GetMsgStoresTable returned 0x%x", hr);
    stores_.reset();
    return;
  }
  if (FAILED(hr = SetColumns(stores_.get(), {PR_DISPLAY_NAME, PR_ENTRYID}))) {
    MA_LOG("IMAPITable::SetColumns returned 0x%x", hr);
    stores_.reset();
    return;
  }
  LoadNextStore();
}

HRESULT CSessionNode::Reset() { return S_OK; }

HRESULT CSessionNode::LoadNextStore() {
  store_.reset();
  while (stores_) {
    Rows rows;
    if (NextRow(stores_.get(), &rows) != S_OK) break;
    const SRow& row = *rows.row();
    std::string entry_id;
    Binary(row, PR_ENTRYID, &entry_id);
    MapiRef<IMsgStore> store;
    HRESULT hr;
    if (ipps_) {
      // Opened so that its provider may ask for a password.
      hr = session_->OpenMsgStore(0, Size(entry_id), Bytes(entry_id), nullptr, 0, store.put());
    } else {
      ULONG type = 0;
      hr = session_->OpenEntry(Size(entry_id), Bytes(entry_id), nullptr, 0, &type,
                               store.put_unknown());
      if (SUCCEEDED(hr) && type != MAPI_STORE) hr = MAPI_E_INVALID_ENTRYID;
    }
    if (FAILED(hr)) continue;
    if (!public_ && IsPublicStore(store.get())) continue;
    store_ = std::make_unique<CStoreNode>(store.get(), Text(row, PR_DISPLAY_NAME), profile_);
    return S_OK;
  }
  stores_.reset();
  return kNoMore;
}

HRESULT CSessionNode::GetNext(Item* item) {
  if (item == nullptr) return E_INVALIDARG;
  if (TakePending(item)) return S_OK;
  while (store_) {
    const HRESULT hr = store_->GetNext(item);
    if (hr != kNoMore) return hr;
    LoadNextStore();
  }
  return kNoMore;
}

}  // namespace mapi_agent
