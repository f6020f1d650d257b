// Sessions, stores and folders over the profiles' providers, and the
// layer's process-wide calls.
#include <algorithm>
#include <atomic>

#include "agents/mapi/draft_message.h"
#include "agents/mapi/entry_id.h"
#include "agents/mapi/mapi_objects.h"
#include "agents/mapi/profiles.h"
#include "agents/mapi/spooler.h"

namespace mapi {

namespace {

std::atomic<int> init_count{0};

// Our stores' PR_MDB_PROVIDER: never the public-folder store's value.
constexpr char kProviderUid[] = "LumoraMaildir\0\0\0";

std::string_view ProviderOf(const StoreConfig& store) {
  return std::string_view(store.is_public ? kPublicProviderUid : kProviderUid, kUidSize);
}

using Store = std::shared_ptr<const StoreConfig>;

std::string IdOf(const Store& store, uint8_t kind, const std::string& folder = "",
                 const std::string& message = "") {
  return EncodeEntryId({store->uid, kind, folder, message});
}

std::string FolderId(const Store& store, const std::optional<std::string>& dir) {
  return dir ? IdOf(store, kEntryFolder, *dir) : IdOf(store, kEntryTop);
}

PropList FolderProps(const Store& store, uint8_t kind, const std::string& dir,
                     const std::string& name) {
  std::string parent;
  if (kind == kEntryFolder) {
    parent = FolderId(store, store->backend->ParentDir(dir));
  } else {
    parent = IdOf(store, kEntryRoot);
  }
  return {TextProp(PR_ENTRYID, kind == kEntryFolder ? IdOf(store, kind, dir) : IdOf(store, kind)),
          LongProp(PR_OBJECT_TYPE, MAPI_FOLDER),
          TextProp(PR_DISPLAY_NAME, name),
          TextProp(PR_PARENT_ENTRYID, parent),
          TextProp(PR_STORE_ENTRYID, IdOf(store, kEntryStore)),
          LongProp(PR_FOLDER_TYPE, kind == kEntryRoot ? FOLDER_ROOT : FOLDER_GENERIC)};
}

PropList MessageIdentity(const Store& store, const std::string& dir, const std::string& unique) {
  return {TextProp(PR_ENTRYID, IdOf(store, kEntryMessage, dir, unique)),
          LongProp(PR_OBJECT_TYPE, MAPI_MESSAGE),
          TextProp(PR_PARENT_ENTRYID, IdOf(store, kEntryFolder, dir)),
          TextProp(PR_STORE_ENTRYID, IdOf(store, kEntryStore))};
}

HRESULT OpenInStore(const Store& store, const EntryId& id, ULONG flags, ULONG* obj_type,
                    IUnknown** out);

class FolderObject final : public PropObject<IMAPIFolder> {
 public:
  FolderObject(Store store, uint8_t kind, std::string dir, const std::string& name)
      : store_(std::move(store)),
        kind_(kind),
        dir_(std::move(dir)),
        props_(FolderProps(store_, kind_, dir_, name)) {}

  HRESULT GetHierarchyTable(ULONG flags, IMAPITable** table) override {
    if (table == nullptr) return MAPI_E_INVALID_PARAMETER;
    std::vector<PropList> rows;
    if (kind_ == kEntryRoot) {
      rows.push_back(FolderProps(store_, kEntryTop, "", "Top"));
    } else {
      const std::vector<FolderRef> children =
          kind_ == kEntryTop ? store_->backend->TopFolders() : store_->backend->SubFolders(dir_);
      for (const FolderRef& f : children) {
        rows.push_back(FolderProps(store_, kEntryFolder, f.dir, f.name));
      }
    }
    auto shared = std::make_shared<std::vector<PropList>>(std::move(rows));
    *table = new RowTable({PR_DISPLAY_NAME, PR_ENTRYID, PR_OBJECT_TYPE, PR_FOLDER_TYPE},
                          shared->size(), [shared](size_t i) { return (*shared)[i]; });
    return S_OK;
  }

  HRESULT GetContentsTable(ULONG flags, IMAPITable** table) override {
    if (table == nullptr) return MAPI_E_INVALID_PARAMETER;
    auto names = std::make_shared<std::vector<std::string>>();
    if (kind_ == kEntryFolder) *names = store_->backend->Messages(dir_);
    Store store = store_;
    std::string dir = dir_;
    // Rows are read from the messages when asked for, one at a time; a
    // walk's columns (the message's class and whether it has attachments)
    // from its header when that tells them, else from its structure.
    *table = new RowTable(
        {PR_ENTRYID, PR_MESSAGE_CLASS, PR_HASATTACH}, names->size(),
        [store, dir, names](size_t i, const std::vector<ULONG>& columns) {
          const std::string& name = (*names)[i];
          PropList row = MessageIdentity(store, dir, name);
          const bool walk = std::all_of(columns.begin(), columns.end(), [&row](ULONG tag) {
            return tag == PR_MESSAGE_CLASS || tag == PR_HASATTACH || FindProp(row, tag) != nullptr;
          });
          std::shared_ptr<const MessageData> data = walk ? store->backend->LoadMessageRow(dir, name)
                                                         : store->backend->LoadMessage(dir, name);
          if (data) {
            for (const Prop& p : data->props) {
              if (p.tag != PR_BODY) row.push_back(p);
            }
          }
          return row;
        });
    return S_OK;
  }

  HRESULT OpenEntry(ULONG cb, const BYTE* entry_id, const IID* iid, ULONG flags, ULONG* obj_type,
                    IUnknown** out) override;

  // Every folder composes into the store's "Drafts".
  HRESULT CreateMessage(const IID* iid, ULONG flags, IMessage** out) override {
    if (out == nullptr) return MAPI_E_INVALID_PARAMETER;
    *out = nullptr;
    if (!store_->backend->SpecialFolder("Drafts")) return MAPI_E_NO_SUPPORT;
    *out = new DraftMessage(store_);
    return S_OK;
  }

 private:
  PropView Props() const override { return props_; }
  const Store store_;
  const uint8_t kind_;
  const std::string dir_;
  const PropList props_;
};

class StoreObject final : public PropObject<IMsgStore> {
 public:
  explicit StoreObject(Store store)
      : store_(std::move(store)),
        props_(
            {TextProp(PR_ENTRYID, IdOf(store_, kEntryStore)), LongProp(PR_OBJECT_TYPE, MAPI_STORE),
             TextProp(PR_DISPLAY_NAME, store_->display_name),
             TextProp(PR_IPM_SUBTREE_ENTRYID, IdOf(store_, kEntryTop)),
             TextProp(PR_MDB_PROVIDER, ProviderOf(*store_)), TextProp(PR_RECORD_KEY, store_->uid),
             TextProp(PR_STORE_ENTRYID, IdOf(store_, kEntryStore)),
             BoolProp(PR_DEFAULT_STORE, store_->is_default)}) {}

  HRESULT OpenEntry(ULONG cb, const BYTE* entry_id, const IID* iid, ULONG flags, ULONG* obj_type,
                    IUnknown** out) override {
    if (out == nullptr) return MAPI_E_INVALID_PARAMETER;
    *out = nullptr;
    // No id: the store's root folder.
    if (cb == 0) {
      return OpenInStore(store_, {store_->uid, kEntryRoot, "", ""}, flags, obj_type, out);
    }
    if (entry_id == nullptr) return MAPI_E_INVALID_PARAMETER;
    std::optional<EntryId> id =
        DecodeEntryId(std::string_view(reinterpret_cast<const char*>(entry_id), cb));
    if (!id) return MAPI_E_INVALID_ENTRYID;
    if (id->uid != store_->uid) return MAPI_E_UNKNOWN_ENTRYID;
    return OpenInStore(store_, *id, flags, obj_type, out);
  }

  HRESULT AbortSubmit(ULONG cb, const BYTE* entry_id, ULONG flags) override {
    if (entry_id == nullptr || cb == 0) return MAPI_E_INVALID_ENTRYID;
    std::optional<EntryId> id =
        DecodeEntryId(std::string_view(reinterpret_cast<const char*>(entry_id), cb));
    if (!id || id->kind != kEntryMessage) return MAPI_E_INVALID_ENTRYID;
    if (id->uid != store_->uid) return MAPI_E_UNKNOWN_ENTRYID;
    std::optional<std::string> outbox = store_->backend->SpecialFolder("Outbox");
    if (!outbox || !store_->backend->MoveMessage(*outbox, id->message, id->folder)) {
      return MAPI_E_NOT_FOUND;
    }
    return S_OK;
  }

  PropView Props() const override { return props_; }

 private:
  const Store store_;
  const PropList props_;
};

HRESULT FolderObject::OpenEntry(ULONG cb, const BYTE* entry_id, const IID* iid, ULONG flags,
                                ULONG* obj_type, IUnknown** out) {
  StoreObject store(store_);
  const HRESULT hr = store.OpenEntry(cb, entry_id, iid, flags, obj_type, out);
  return hr;
}

HRESULT OpenInStore(const Store& store, const EntryId& id, ULONG flags, ULONG* obj_type,
                    IUnknown** out) {
  ULONG type = 0;
  switch (id.kind) {
    case kEntryStore:
      *out = new StoreObject(store);
      type = MAPI_STORE;
      break;
    case kEntryRoot:
      *out = new FolderObject(store, kEntryRoot, "", "");
      type = MAPI_FOLDER;
      break;
    case kEntryTop:
      *out = new FolderObject(store, kEntryTop, "", "Top");
      type = MAPI_FOLDER;
      break;
    case kEntryFolder: {
      std::optional<std::string> name = store->backend->FolderName(id.folder);
      if (!name) return MAPI_E_NOT_FOUND;
      *out = new FolderObject(store, kEntryFolder, id.folder, *name);
      type = MAPI_FOLDER;
      break;
    }
    case kEntryMessage: {
      auto data = (flags & kMapiTimesOnly) != 0
                      ? store->backend->LoadMessageTimes(id.folder, id.message)
                  : (flags & kMapiHeaderOnly) != 0
                      ? store->backend->LoadMessageHeader(id.folder, id.message)
                  : (flags & kMapiStructureOnly) != 0
                      ? store->backend->LoadMessageStructure(id.folder, id.message)
                      : store->backend->LoadMessage(id.folder, id.message);
      if (!data) return MAPI_E_NOT_FOUND;
      *out = static_cast<IMessage*>(
          new MessageObject(std::move(data), MessageIdentity(store, id.folder, id.message)));
      type = MAPI_MESSAGE;
      break;
    }
    default:
      return MAPI_E_INVALID_ENTRYID;
  }
  if (obj_type != nullptr) *obj_type = type;
  return S_OK;
}

class SessionObject final : public RefCounted<IMAPISession> {
 public:
  explicit SessionObject(ProfileConfig profile) : profile_(std::move(profile)) {}

  HRESULT GetMsgStoresTable(ULONG flags, IMAPITable** table) override {
    if (table == nullptr) return MAPI_E_INVALID_PARAMETER;
    if (logged_off_) return MAPI_E_CALL_FAILED;
    auto stores = std::make_shared<std::vector<Store>>(profile_.stores);
    *table = new RowTable({PR_DISPLAY_NAME, PR_ENTRYID, PR_OBJECT_TYPE, PR_DEFAULT_STORE},
                          stores->size(), [stores](size_t i) {
                            const Store& s = (*stores)[i];
                            return PropList{TextProp(PR_DISPLAY_NAME, s->display_name),
                                            TextProp(PR_ENTRYID, IdOf(s, kEntryStore)),
                                            LongProp(PR_OBJECT_TYPE, MAPI_STORE),
                                            BoolProp(PR_DEFAULT_STORE, s->is_default),
                                            TextProp(PR_MDB_PROVIDER, ProviderOf(*s)),
                                            TextProp(PR_RECORD_KEY, s->uid)};
                          });
    return S_OK;
  }

  HRESULT OpenMsgStore(ULONG ui_param, ULONG cb, const BYTE* entry_id, const IID* iid, ULONG flags,
                       IMsgStore** out) override {
    if (out == nullptr) return MAPI_E_INVALID_PARAMETER;
    *out = nullptr;
    IUnknown* object = nullptr;
    ULONG type = 0;
    const HRESULT hr = OpenEntry(cb, entry_id, iid, flags, &type, &object);
    if (FAILED(hr)) return hr;
    if (type != MAPI_STORE) {
      object->Release();
      return MAPI_E_INVALID_ENTRYID;
    }
    *out = static_cast<IMsgStore*>(static_cast<StoreObject*>(object));
    return S_OK;
  }

  HRESULT OpenEntry(ULONG cb, const BYTE* entry_id, const IID* iid, ULONG flags, ULONG* obj_type,
                    IUnknown** out) override {
    if (out == nullptr) return MAPI_E_INVALID_PARAMETER;
    *out = nullptr;
    if (logged_off_) return MAPI_E_CALL_FAILED;
    if (entry_id == nullptr || cb == 0) return MAPI_E_INVALID_ENTRYID;
    const std::string_view bytes(reinterpret_cast<const char*>(entry_id), cb);
    if (bytes == kSpoolerEntryId) {
      *out = static_cast<IMAPIStatus*>(new Spooler(profile_.stores));
      if (obj_type != nullptr) *obj_type = MAPI_STATUS;
      return S_OK;
    }
    std::optional<EntryId> id = DecodeEntryId(bytes);
    if (!id) return MAPI_E_INVALID_ENTRYID;
    for (const Store& store : profile_.stores) {
      if (store->uid == id->uid) return OpenInStore(store, *id, flags, obj_type, out);
    }
    return MAPI_E_UNKNOWN_ENTRYID;
  }

  HRESULT CompareEntryIDs(ULONG cb1, const BYTE* id1, ULONG cb2, const BYTE* id2, ULONG flags,
                          ULONG* result) override {
    if (result == nullptr || (cb1 > 0 && id1 == nullptr) || (cb2 > 0 && id2 == nullptr)) {
      return MAPI_E_INVALID_PARAMETER;
    }
    *result = cb1 == cb2 && (cb1 == 0 || std::equal(id1, id1 + cb1, id2)) ? 1 : 0;
    return S_OK;
  }

  HRESULT GetLastError(HRESULT hr, ULONG flags, MAPIERROR** error) override {
    return MakeMapiError(hr, error);
  }

  HRESULT Logoff(ULONG ui_param, ULONG flags, ULONG reserved) override {
    logged_off_ = true;
    return S_OK;
  }

  HRESULT GetStatusTable(ULONG flags, IMAPITable** table) override {
    if (table == nullptr) return MAPI_E_INVALID_PARAMETER;
    if (logged_off_) return MAPI_E_CALL_FAILED;
    *table = new RowTable({PR_RESOURCE_TYPE, PR_ENTRYID, PR_DISPLAY_NAME}, 1,
                          [](size_t) { return SpoolerRow(); });
    return S_OK;
  }

 private:
  const ProfileConfig profile_;
  std::atomic<bool> logged_off_{false};
};

class ProfAdminObject final : public RefCounted<IProfAdmin> {
 public:
  HRESULT GetProfileTable(ULONG flags, IMAPITable** table) override {
    if (table == nullptr) return MAPI_E_INVALID_PARAMETER;
    auto profiles = std::make_shared<std::vector<std::pair<std::string, bool>>>(ListProfiles());
    *table =
        new RowTable({PR_DISPLAY_NAME, PR_DEFAULT_PROFILE}, profiles->size(), [profiles](size_t i) {
          return PropList{TextProp(PR_DISPLAY_NAME, (*profiles)[i].first),
                          BoolProp(PR_DEFAULT_PROFILE, (*profiles)[i].second)};
        });
    return S_OK;
  }
};

}  // namespace

}  // namespace mapi

HRESULT MAPIInitialize(void* init) {
  mapi::init_count.fetch_add(1);
  return S_OK;
}

void MAPIUninitialize() {
  int n = mapi::init_count.load();
  while (n > 0 && !mapi::init_count.compare_exchange_weak(n, n - 1)) {
  }
}

HRESULT MAPIAdminProfiles(ULONG flags, IProfAdmin** admin) {
  if (admin == nullptr) return MAPI_E_INVALID_PARAMETER;
  *admin = nullptr;
  if (mapi::init_count.load() == 0) return MAPI_E_NOT_INITIALIZED;
  *admin = new mapi::ProfAdminObject();
  return S_OK;
}

HRESULT MAPILogonEx(ULONG ui_param, const char* profile, const char* password, ULONG flags,
                    IMAPISession** session) {
  if (session == nullptr) return MAPI_E_INVALID_PARAMETER;
  *session = nullptr;
  if (mapi::init_count.load() == 0) return MAPI_E_NOT_INITIALIZED;
  if ((flags & MAPI_UNICODE) != 0) return MAPI_E_BAD_CHARWIDTH;
  std::string name = profile != nullptr ? profile : "";
  if (name.empty()) {
    if ((flags & MAPI_USE_DEFAULT) == 0) return MAPI_E_LOGON_FAILED;
    for (const auto& [candidate, is_default] : mapi::ListProfiles()) {
      if (is_default) {
        name = candidate;
        break;
      }
    }
  }
  std::optional<mapi::ProfileConfig> config = mapi::LoadProfile(name);
  if (!config) return MAPI_E_LOGON_FAILED;
  *session = new mapi::SessionObject(std::move(*config));
  return S_OK;
}

HRESULT HrQueryAllRows(IMAPITable* table, const SPropTagArray* columns, SRowSet** rows) {
  if (table == nullptr || rows == nullptr) return MAPI_E_INVALID_PARAMETER;
  *rows = nullptr;
  ULONG count = 0;
  HRESULT hr;
  if (FAILED(hr = table->SetColumns(columns, 0)) || FAILED(hr = table->GetRowCount(0, &count))) {
    return hr;
  }
  return table->QueryRows(static_cast<LONG>(count), 0, rows);
}

HRESULT HrGetOneProp(IMAPIProp* object, ULONG tag, SPropValue** value) {
  if (object == nullptr || value == nullptr) return MAPI_E_INVALID_PARAMETER;
  *value = nullptr;
  SizedSPropTagArray<1> tags;
  tags.aulPropTag[0] = tag;
  ULONG count = 0;
  SPropValue* props = nullptr;
  const HRESULT hr = object->GetProps(tags.get(), 0, &count, &props);
  if (FAILED(hr)) return hr;
  if (count != 1 || PROP_TYPE(props->ulPropTag) == PT_ERROR) {
    const HRESULT error = count == 1 ? props->Value.err : MAPI_E_NOT_FOUND;
    MAPIFreeBuffer(props);
    return error;
  }
  *value = props;
  return S_OK;
}

HRESULT HrGetMessageRfc822(IMessage* message, std::string* bytes) {
  auto* ours = dynamic_cast<mapi::MessageObject*>(message);
  if (ours == nullptr || bytes == nullptr) return MAPI_E_INVALID_PARAMETER;
  if (ours->data().rfc822.empty()) return MAPI_E_NO_SUPPORT;
  *bytes = ours->data().rfc822;
  return S_OK;
}
