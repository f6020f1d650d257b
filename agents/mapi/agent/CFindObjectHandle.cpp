#include "agents/mapi/agent/CFindObjectHandle.h"

#include <cstdio>
#include <limits>
#include <map>
#include <optional>
#include <string>

#include "agents/mapi/agent/CMyStream.h"
#include "agents/mapi/agent/agent_log.h"
#include "agents/mapi/agent/streams.h"
#include "common/CCustomExtension.h"
#include "platform/controls/message_box.h"

namespace mapi_agent {

namespace {

constexpr ULONG kOpenModify = MAPI_BEST_ACCESS | MAPI_DEFERRED_ERRORS | MAPI_MODIFY;
constexpr ULONG kOpenRead = MAPI_BEST_ACCESS | MAPI_DEFERRED_ERRORS;
constexpr HRESULT kNoObject = static_cast<HRESULT>(0x8001FFFFu);

const BYTE* Bytes(const std::string& s) { return reinterpret_cast<const BYTE*>(s.data()); }
ULONG Size(const std::string& s) { return static_cast<ULONG>(s.size()); }

// A property as a string (texts and binaries); nullopt when missing.
std::optional<std::string> OneBytes(IMAPIProp* object, ULONG tag) {
  SPropValue* value = nullptr;
  if (FAILED(HrGetOneProp(object, tag, &value))) return std::nullopt;
  std::optional<std::string> out;
  if (PROP_TYPE(value->ulPropTag) == PT_STRING8 && value->Value.lpszA != nullptr) {
    out = value->Value.lpszA;
  } else if (PROP_TYPE(value->ulPropTag) == PT_BINARY) {
    out = std::string(reinterpret_cast<const char*>(value->Value.bin.lpb), value->Value.bin.cb);
  }
  MAPIFreeBuffer(value);
  return out;
}

std::optional<LONG> OneLong(IMAPIProp* object, ULONG tag) {
  SPropValue* value = nullptr;
  if (FAILED(HrGetOneProp(object, tag, &value))) return std::nullopt;
  const LONG out = value->Value.l;
  MAPIFreeBuffer(value);
  return out;
}

void NotEnoughResources() {
  MessageBox(0, "Exchange error - not enough resources", "FindOb", MB_OK);
}

std::string Joined(const SLPSTRArray& values) {
  std::string out;
  for (ULONG i = 0; i < values.cValues; ++i) {
    if (i > 0) out += ' ';
    if (values.lppszA[i] != nullptr) out += values.lppszA[i];
  }
  return out;
}

// The named properties the message class knows: (tag, attribute name).
struct Named {
  ULONG tag;
  const char* name;
};
const Named kClassad[] = {{0x8002001E, "Ad Category"},
                          {0x8003001E, "Sub-category"},
                          {0x80040006, "Asking Price"},
                          {0x8005001E, "Phone"}};
const Named kCompany[] = {{0x800C001E, "Overview"}, {0x800E001E, "Address"}, {0x800F001E, "Region"},
                          {0x8010001E, "Phone"},    {0x8011001E, "Fax"},     {0x8012001E, "Status"},
                          {0x8014001E, "Manager"},  {0x8015001E, "Type"}};

template <size_t N>
const char* NamedIn(const Named (&table)[N], ULONG tag) {
  for (const Named& n : table) {
    if (n.tag == tag) return n.name;
  }
  return nullptr;
}

// The text of a named property (in a known class, or "custom" elsewhere);
// nullopt when it adds nothing.
std::optional<std::pair<std::string, std::string>> NamedAttribute(const std::string& message_class,
                                                                  const SPropValue& v) {
  const ULONG tag = v.ulPropTag;
  const ULONG type = PROP_TYPE(tag);
  auto text = [&]() -> std::optional<std::string> {
    if (type == PT_STRING8 && v.Value.lpszA != nullptr) return std::string(v.Value.lpszA);
    return std::nullopt;
  };
  const char* name = nullptr;
  if (message_class == "IPM.Post") {
    if (tag != 0x8000101E) return std::nullopt;
    return std::make_pair(std::string("keywords"), Joined(v.Value.MVszA));
  }
  if (message_class == "IPM.Microsoft.Classad") {
    name = NamedIn(kClassad, tag);
    if (name == nullptr) return std::nullopt;
    if (type == PT_CURRENCY) {
      char price[64];
      snprintf(price, sizeof price, "$%.2f", static_cast<double>(v.Value.cur) / 10000.0);
      return std::make_pair(std::string(name), std::string(price));
    }
  } else if (message_class == "IPM.Microsoft.Company") {
    name = NamedIn(kCompany, tag);
    if (name == nullptr) return std::nullopt;
  } else {
    if (type == PT_LONG) return std::make_pair(std::string("custom"), std::to_string(v.Value.l));
    if (type == PT_MV_STRING8) return std::make_pair(std::string("custom"), Joined(v.Value.MVszA));
    name = "custom";
  }
  auto value = text();
  if (!value) return std::nullopt;
  return std::make_pair(std::string(name), *value);
}

bool Has(const AttributeList& set, const std::string& name) {
  for (const auto& [n, v] : set) {
    if (n == name) return true;
  }
  return false;
}

}  // namespace

HRESULT CFindObjectHandle::GetSession(const std::string& profile, IMAPISession** session) {
  std::shared_ptr<CSessionList> sessions;
  {
    std::lock_guard<std::mutex> lock(mu_);
    if (!sessions_) sessions_ = std::make_shared<CSessionList>();
    sessions = sessions_;
  }
  return sessions->GetSessionInterface(profile, session);
}

void CFindObjectHandle::ReleaseOpenedStores() {
  std::vector<Keyed> dropped;
  std::lock_guard<std::mutex> lock(mu_);
  dropped.swap(stores_);
  stores_made_ = false;
}

bool CFindObjectHandle::HasOpenedStores() {
  std::lock_guard<std::mutex> lock(mu_);
  return stores_made_;
}

void CFindObjectHandle::LogOff() {
  std::shared_ptr<CSessionList> sessions;
  std::vector<Keyed> stores;
  {
    std::lock_guard<std::mutex> lock(mu_);
    stores.swap(stores_);
    stores_made_ = false;
    sessions.swap(sessions_);
  }
  stores.clear();
  sessions.reset();  // logs off once no caller holds the list
}

namespace {

// The message's time and size as a key; "" when it has neither.
std::string MessageStamp(IMessage* message) {
  SizedSPropTagArray<2> tags;
  tags.aulPropTag[0] = PR_LAST_MODIFICATION_TIME;
  tags.aulPropTag[1] = PR_MESSAGE_SIZE;
  ULONG count = 0;
  SPropValue* props = nullptr;
  if (message->GetProps(tags.get(), 0, &count, &props) != S_OK || count != 2) {
    if (props != nullptr) MAPIFreeBuffer(props);
    return std::string();
  }
  const std::string stamp = std::to_string(props[0].Value.ft.dwHighDateTime) + ":" +
                            std::to_string(props[0].Value.ft.dwLowDateTime) + ":" +
                            std::to_string(props[1].Value.l);
  MAPIFreeBuffer(props);
  return stamp;
}

}  // namespace

HRESULT CFindObjectHandle::GetMessageInterface(IMAPISession* session, const std::string& entry_id,
                                               IMessage** message, ULONG flags) {
  HRESULT hr = E_FAIL;
  for (int round = 0; round < 2; ++round) {
    if (round == 1) {
      MA_LOG("Unable to open message, opening the message stores");
      OpenAllMessageStores(session);
    }
    ULONG type = 0;
    IUnknown* object = nullptr;
    hr = session->OpenEntry(Size(entry_id), Bytes(entry_id), nullptr, kOpenModify | flags, &type,
                            &object);
    if (hr == E_ACCESSDENIED) {
      MA_LOG("Access denied, calling OpenEntry without requesting modify permissions");
      hr = session->OpenEntry(Size(entry_id), Bytes(entry_id), nullptr, kOpenRead | flags, &type,
                              &object);
    }
    if (SUCCEEDED(hr)) {
      if (type == MAPI_MESSAGE) {
        *message = static_cast<IMessage*>(object);
        return S_OK;
      }
      object->Release();
      hr = MAPI_E_INVALID_ENTRYID;
    }
  }
  if (hr != MAPI_E_UNKNOWN_ENTRYID) MA_LOG("OpenEntry of a message returned 0x%x", hr);
  return 2;
}

HRESULT CFindObjectHandle::GetAttachmentInterface(IMAPISession* session,
                                                  const std::string& entry_id,
                                                  const std::string& record_key, IAttach** attach) {
  MapiRef<IMessage> message;
  HRESULT hr = GetMessageInterface(session, entry_id, message.put());
  if (FAILED(hr) || hr == 2) return hr == 2 ? MAPI_E_NOT_FOUND : hr;
  const std::string stamp = MessageStamp(message.get());
  std::optional<ULONG> known;
  {
    std::lock_guard<std::mutex> lock(mu_);
    if (!stamp.empty() && numbers_.entry_id == entry_id && numbers_.stamp == stamp) {
      auto it = numbers_.by_key.find(record_key);
      if (it != numbers_.by_key.end()) known = it->second;
    }
  }
  // The number known is taken only when the attachment still has the key.
  if (known && SUCCEEDED(message->OpenAttach(*known, nullptr, 0, attach))) {
    SPropValue* key = nullptr;
    const bool same = SUCCEEDED(HrGetOneProp(*attach, PR_RECORD_KEY, &key)) &&
                      std::string(reinterpret_cast<const char*>(key->Value.bin.lpb),
                                  key->Value.bin.cb) == record_key;
    if (key != nullptr) MAPIFreeBuffer(key);
    if (same) return S_OK;
    (*attach)->Release();
    *attach = nullptr;
  }
  MapiRef<IMAPITable> table;
  if (FAILED(hr = message->GetAttachmentTable(0, table.put()))) return hr;
  ULONG count = 0;
  if (FAILED(hr = table->GetRowCount(0, &count))) return hr;
  if (count == 0) return MAPI_E_NOT_FOUND;
  SizedSPropTagArray<2> columns;
  columns.aulPropTag[0] = PR_ATTACH_NUM;
  columns.aulPropTag[1] = PR_RECORD_KEY;
  if (FAILED(hr = table->SetColumns(columns.get(), 0))) return hr;
  SRowSet* rows = nullptr;
  if (FAILED(hr = table->QueryRows(static_cast<LONG>(count), 0, &rows))) return hr;
  std::map<std::string, ULONG> by_key;
  for (ULONG i = 0; rows != nullptr && i < rows->cRows; ++i) {
    const SRow& row = (&rows->aRow[0])[i];
    if (row.cValues < 2 || PROP_TYPE(row.lpProps[1].ulPropTag) != PT_BINARY) continue;
    const SBinary& key = row.lpProps[1].Value.bin;
    // The first row of a key is the one it names.
    by_key.emplace(std::string(reinterpret_cast<const char*>(key.lpb), key.cb),
                   static_cast<ULONG>(row.lpProps[0].Value.l));
  }
  FreeProws(rows);
  auto it = by_key.find(record_key);
  const std::optional<ULONG> number =
      it == by_key.end() ? std::nullopt : std::optional<ULONG>(it->second);
  if (!stamp.empty()) {
    std::lock_guard<std::mutex> lock(mu_);
    numbers_ = AttachmentNumbers{entry_id, stamp, std::move(by_key)};
  }
  if (!number) return MAPI_E_NOT_FOUND;
  return message->OpenAttach(*number, nullptr, 0, attach);
}

HRESULT CFindObjectHandle::OpenAllMessageStores(IMAPISession* session) {
  if (session == nullptr) return 87;
  MapiRef<IMAPITable> table;
  HRESULT hr = session->GetMsgStoresTable(0, table.put());
  if (FAILED(hr)) return hr;
  SizedSPropTagArray<3> columns;
  columns.aulPropTag[0] = PR_OBJECT_TYPE;
  columns.aulPropTag[1] = PR_ENTRYID;
  columns.aulPropTag[2] = PR_DISPLAY_NAME;
  SRowSet* rows = nullptr;
  if (FAILED(hr = HrQueryAllRows(table.get(), columns.get(), &rows))) return hr;
  const ULONG flags = (registry == nullptr || registry->GetIPPS() == 1)
                          ? MDB_WRITE
                          : MAPI_BEST_ACCESS | MDB_WRITE | MDB_NO_DIALOG;
  std::lock_guard<std::mutex> lock(mu_);
  for (ULONG i = rows == nullptr ? 0 : rows->cRows; i-- > 0;) {
    const SRow& row = (&rows->aRow[0])[i];
    if (row.cValues < 2 || PROP_TYPE(row.lpProps[1].ulPropTag) != PT_BINARY) continue;
    const SBinary& id = row.lpProps[1].Value.bin;
    MapiRef<IMsgStore> store;
    const HRESULT open = session->OpenMsgStore(0, id.cb, id.lpb, nullptr, flags, store.put());
    if (SUCCEEDED(open)) {
      stores_.insert(
          stores_.begin(),
          Keyed{std::string(reinterpret_cast<const char*>(id.lpb), id.cb), std::move(store), ""});
    } else if (open == MAPI_E_NOT_ENOUGH_RESOURCES) {
      NotEnoughResources();
    } else if (open == MAPI_E_EXTENDED_ERROR) {
      MAPIERROR* error = nullptr;
      if (SUCCEEDED(session->GetLastError(open, 0, &error)) && error != nullptr) {
        MessageBox(0, error->lpszError != nullptr ? error->lpszError : "",
                   error->lpszComponent != nullptr ? error->lpszComponent : "", MB_OK);
      }
      MAPIFreeBuffer(error);
    } else if (open != MAPI_E_LOGON_FAILED && open != MAPI_E_FAILONEPROVIDER) {
      MA_LOG("OpenMsgStore returned 0x%x", open);
    }
  }
  stores_made_ = true;
  FreeProws(rows);
  return S_OK;
}

HRESULT CFindObjectHandle::GetBodyStream(IMessage* message, IStream** text) {
  // Our stores hold no compressed RTF: the plain body is the text.
  IUnknown* body = nullptr;
  const HRESULT hr = message->OpenProperty(PR_BODY, &IID_IStream, 0, 0, &body);
  if (SUCCEEDED(hr)) {
    *text = static_cast<IStream*>(body);
    return S_OK;
  }
  if (hr == MAPI_E_NOT_FOUND) return S_OK;
  if (hr == MAPI_E_NOT_ENOUGH_RESOURCES) {
    NotEnoughResources();
    return S_OK;
  }
  MA_LOG("IMessage::OpenProperty(PR_BODY) returned 0x%x", hr);
  return hr;
}

void CFindObjectHandle::Convert(IStream** text, const std::string& extension, IAttach* attach,
                                bool embedded) {
  if (*text == nullptr || host_ == nullptr || !host_->HasConverter(extension)) return;
  if (CCustomExtIStream::Redirect(text, extension, host_)) return;
  MA_LOG("CFindObjectHandle::InitCustomExtensionStream redirect failed");
  // The copy may have read part of the data: serve the data from its start.
  if (SUCCEEDED((*text)->Seek(0, STREAM_SEEK_SET, nullptr))) return;
  (*text)->Release();
  *text = nullptr;
  IUnknown* again = nullptr;
  if (embedded) {
    MapiRef<IMessage> message;
    if (SUCCEEDED(
            attach->OpenProperty(PR_ATTACH_DATA_OBJ, &IID_IMessage, 0, 0, message.put_unknown()))) {
      GetBodyStream(message.get(), text);
    }
  } else if (SUCCEEDED(attach->OpenProperty(PR_ATTACH_DATA_BIN, &IID_IStream, 0, 0, &again))) {
    *text = static_cast<IStream*>(again);
  }
}

HRESULT CFindObjectHandle::GetAttachmentStream(IMAPISession* session,
                                               const ObjectIdentity& identity, IStream** text) {
  MapiRef<IAttach> attach;
  HRESULT hr = GetAttachmentInterface(session, identity.entryId, identity.extra, attach.put());
  if (FAILED(hr)) return hr;
  // The handle keeps three characters; the converter is chosen by all.
  const std::string extension = GetExtensionName(attach.get());
  const LONG method = OneLong(attach.get(), PR_ATTACH_METHOD).value_or(NO_ATTACHMENT);
  if (method == ATTACH_BY_VALUE) {
    IUnknown* data = nullptr;
    hr = attach->OpenProperty(PR_ATTACH_DATA_BIN, &IID_IStream, 0, 0, &data);
    if (FAILED(hr)) {
      if (hr != E_FAIL) MA_LOG("IAttach::OpenProperty(PR_ATTACH_DATA_BIN) returned 0x%x", hr);
      return hr;
    }
    *text = static_cast<IStream*>(data);
    Convert(text, extension, attach.get(), false);
    return hr;
  }
  if (method == ATTACH_EMBEDDED_MSG) {
    MapiRef<IMessage> message;
    hr = attach->OpenProperty(PR_ATTACH_DATA_OBJ, &IID_IMessage, 0, 0, message.put_unknown());
    if (FAILED(hr)) {
      MA_LOG("IAttach::OpenProperty(PR_ATTACH_DATA_OBJ) returned 0x%x", hr);
      return hr;
    }
    hr = GetBodyStream(message.get(), text);
    Convert(text, extension, attach.get(), true);
    return hr;
  }
  return E_NOTIMPL;
}

HRESULT CFindObjectHandle::GetStream(const ObjectIdentity& identity, IStream** raw) {
  MapiRef<IMAPISession> session;
  HRESULT hr = GetSession(identity.name, session.put());
  if (FAILED(hr)) return hr;
  if (identity.kind != kKindMessage) return GetAttachmentStream(session.get(), identity, raw);
  MapiRef<IMessage> message;
  hr = GetMessageInterface(session.get(), identity.entryId, message.put());
  if (hr != S_OK) return hr;
  hr = GetBodyStream(message.get(), raw);
  if (hr != S_OK && hr != E_FAIL && hr != MAPI_E_NOT_FOUND) MA_LOG("GetStream: 0x%x", hr);
  return hr;
}

HRESULT CFindObjectHandle::GetMessageStream(const ObjectIdentity& identity, IStream** text) {
  MA_LOG("Getting message stream ");
  IStream* raw = nullptr;
  const HRESULT hr = GetStream(identity, &raw);
  if (hr != S_OK) {
    if (raw != nullptr) raw->Release();
    return hr;
  }
  if (raw == nullptr) return CMyStream::Create(std::string(), text);
  const HRESULT seek = raw->Seek(0, STREAM_SEEK_SET, nullptr);
  if (seek != E_NOTIMPL) {
    *text = raw;
    return seek;
  }
  // A stream that cannot seek is read whole into memory.
  std::string bytes;
  char piece[256];
  ULONG read = 0;
  while (SUCCEEDED(raw->Read(piece, sizeof piece, &read)) && read > 0) bytes.append(piece, read);
  raw->Release();
  return CMyStream::Create(std::move(bytes), text);
}

HRESULT CFindObjectHandle::GetMessageDate(const ObjectIdentity& identity, uint32_t* time,
                                          ULONG flags) {
  *time = 0;
  MapiRef<IMAPISession> session;
  HRESULT hr = GetSession(identity.name, session.put());
  if (FAILED(hr)) return hr;
  MapiRef<IMessage> message;
  // Its times are in its header: the message is not read.
  hr = GetMessageInterface(session.get(), identity.entryId, message.put(), flags);
  if (hr != S_OK) return hr;
  for (ULONG tag : {PR_MESSAGE_DELIVERY_TIME, PR_LAST_MODIFICATION_TIME, PR_CREATION_TIME,
                    PR_ORIGINAL_DELIVERY_TIME}) {
    SPropValue* value = nullptr;
    if (FAILED(HrGetOneProp(message.get(), tag, &value))) continue;
    const uint64_t ticks =
        (uint64_t{value->Value.ft.dwHighDateTime} << 32) | value->Value.ft.dwLowDateTime;
    MAPIFreeBuffer(value);
    const int64_t seconds = static_cast<int64_t>(ticks / 10000000ull) - 11644473600LL;
    *time = static_cast<uint32_t>(
        std::clamp<int64_t>(seconds, 0, std::numeric_limits<uint32_t>::max()));
    return S_OK;
  }
  return MAPI_E_NOT_FOUND;
}

HRESULT CFindObjectHandle::ReadMessageAttributes(IMessage* message, AttributeList* set) {
  SPropTagArray* tags = nullptr;
  HRESULT hr = message->GetPropList(0, &tags);
  if (FAILED(hr)) {
    MA_LOG("IMAPIProp::GetPropList returned 0x%x", hr);
    return hr;
  }
  ULONG count = 0;
  SPropValue* props = nullptr;
  hr = message->GetProps(tags, 0, &count, &props);
  MAPIFreeBuffer(tags);
  if (FAILED(hr)) return hr;
  std::string message_class;
  for (ULONG i = 0; i < count; ++i) {
    if (props[i].ulPropTag == PR_MESSAGE_CLASS) message_class = props[i].Value.lpszA;
  }
  std::string author;
  int rank = 0;
  for (ULONG i = 0; i < count; ++i) {
    const SPropValue& v = props[i];
    const ULONG tag = v.ulPropTag;
    auto text = [&] { return std::string(v.Value.lpszA != nullptr ? v.Value.lpszA : ""); };
    auto candidate = [&](int r) {
      if (r > rank) {
        rank = r;
        author = text();
      }
    };
    if (tag == PR_SUBJECT) {
      MA_LOG("Subject:\t%s", text().c_str());
      set->emplace_back("subject", text());
      set->emplace_back("title", text());
    } else if (tag == PR_CONVERSATION_TOPIC) {
      set->emplace_back("topic", text());
      set->emplace_back("conversation", text());
    } else if (tag == PR_DISPLAY_CC) {
      if (!text().empty()) set->emplace_back("cc", text());
    } else if (tag == PR_REPORT_TEXT) {
      set->emplace_back("reportText", text());
    } else if (tag == PR_SENT_REPRESENTING_NAME) {
      candidate(3);
    } else if (tag == PR_SENDER_NAME) {
      candidate(2);
    } else if (tag == PR_CREATOR_NAME) {
      candidate(1);
    } else if (PROP_ID(tag) >= 0x8000) {
      if (auto named = NamedAttribute(message_class, v)) set->push_back(std::move(*named));
    }
  }
  MAPIFreeBuffer(props);
  if (rank > 0) {
    set->emplace_back("author", author);
    set->emplace_back("from", author);
  }
  MapiRef<IMAPITable> table;
  if (SUCCEEDED(message->GetRecipientTable(0, table.put()))) {
    SizedSPropTagArray<1> columns;
    columns.aulPropTag[0] = PR_DISPLAY_NAME;
    ULONG rows_count = 0;
    SRowSet* rows = nullptr;
    if (SUCCEEDED(table->SetColumns(columns.get(), 0)) &&
        SUCCEEDED(table->GetRowCount(0, &rows_count)) && rows_count > 0 &&
        SUCCEEDED(table->QueryRows(static_cast<LONG>(rows_count), 0, &rows)) && rows != nullptr &&
        rows->cRows > 0) {
      std::string names;
      for (ULONG i = 0; i < rows->cRows; ++i) {
        const SRow& row = (&rows->aRow[0])[i];
        if (i > 0) names += ' ';
        if (row.cValues > 0 && PROP_TYPE(row.lpProps[0].ulPropTag) == PT_STRING8) {
          names += row.lpProps[0].Value.lpszA;
        }
      }
      set->emplace_back("recipient", names);
      set->emplace_back("to", names);
    }
    FreeProws(rows);
  }
  return S_OK;
}

HRESULT CFindObjectHandle::ReadAttachmentAttributes(IMAPISession* session,
                                                    const ObjectIdentity& identity,
                                                    AttributeList* set) {
  MapiRef<IAttach> attach;
  if (FAILED(GetAttachmentInterface(session, identity.entryId, identity.extra, attach.put()))) {
    return kNoObject;
  }
  MapiRef<IMAPIProp> object;
  const bool embedded = OneLong(attach.get(), PR_ATTACH_METHOD).value_or(0) == ATTACH_EMBEDDED_MSG;
  if (embedded) {
    MapiRef<IMessage> embedded;
    if (FAILED(attach->OpenProperty(PR_ATTACH_DATA_OBJ, &IID_IMessage, 0, 0,
                                    embedded.put_unknown()))) {
      return kNoObject;
    }
    object = MapiRef<IMAPIProp>(embedded.release());
  } else {
    object = MapiRef<IMAPIProp>(attach.release());
  }
  const auto subject = OneBytes(object.get(), PR_SUBJECT);
  auto author = OneBytes(object.get(), PR_SENDER_NAME);
  if (!author) author = OneBytes(object.get(), PR_ORIGINAL_AUTHOR_NAME);
  auto file = OneBytes(object.get(), PR_ATTACH_LONG_FILENAME);
  if (!file) file = OneBytes(object.get(), PR_ATTACH_FILENAME);
  if (file) MA_LOG("Attachment name: %s", file->c_str());
  // A forwarded message is listed by its own subject, as mail programs
  // list it, not as an object without a title.
  const std::optional<std::string>& title = file || !embedded ? file : subject;
  const std::pair<const char*, const std::optional<std::string>*> wanted[] = {
      {"subject", &subject}, {"author", &author}, {"title", &title}};
  for (const auto& [name, value] : wanted) {
    if (*value && !Has(*set, name)) set->emplace_back(name, **value);
  }
  return S_OK;
}

bool CFindObjectHandle::CachedPath(IMAPISession* session, const std::string& folder_id,
                                   std::string* path) {
  std::lock_guard<std::mutex> lock(mu_);
  for (const Keyed& entry : paths_) {
    ULONG same = 0;
    if (SUCCEEDED(session->CompareEntryIDs(Size(entry.entry_id), Bytes(entry.entry_id),
                                           Size(folder_id), Bytes(folder_id), 0, &same)) &&
        same != 0) {
      *path = entry.path;
      return true;
    }
  }
  return false;
}

void CFindObjectHandle::CachePath(const std::string& folder_id, const std::string& path) {
  std::lock_guard<std::mutex> lock(mu_);
  paths_.insert(paths_.begin(), Keyed{folder_id, {}, path});
}

HRESULT CFindObjectHandle::StoreName(IMAPISession* session, const std::string& store_id,
                                     std::string* name) {
  bool made = false;
  {
    std::lock_guard<std::mutex> lock(mu_);
    made = stores_made_;
  }
  if (!made && FAILED(OpenAllMessageStores(session))) {
    std::lock_guard<std::mutex> lock(mu_);
    stores_made_ = true;
  }
  MapiRef<IMsgStore> store;
  {
    std::lock_guard<std::mutex> lock(mu_);
    for (const Keyed& entry : stores_) {
      ULONG same = 0;
      if (SUCCEEDED(session->CompareEntryIDs(Size(entry.entry_id), Bytes(entry.entry_id),
                                             Size(store_id), Bytes(store_id), 0, &same)) &&
          same != 0) {
        store = entry.store;
        break;
      }
    }
  }
  if (!store) {
    const HRESULT hr = session->OpenMsgStore(0, Size(store_id), Bytes(store_id), nullptr,
                                             MAPI_BEST_ACCESS, store.put());
    if (FAILED(hr)) return hr;
    std::lock_guard<std::mutex> lock(mu_);
    stores_.insert(stores_.begin(), Keyed{store_id, store, ""});
  }
  auto display = OneBytes(store.get(), PR_DISPLAY_NAME);
  if (!display) return MAPI_E_NOT_FOUND;
  *name = *display;
  return S_OK;
}

HRESULT CFindObjectHandle::BuildFolderPath(IMAPISession* session, IMAPIFolder* folder,
                                           std::string* path) {
  const auto parent_id = OneBytes(folder, PR_PARENT_ENTRYID);
  if (!parent_id) {
    MA_LOG("Couldn't access a folder's PR_PARENT_ENTRYID property");
    return MAPI_E_NOT_FOUND;
  }
  ULONG type = 0;
  MapiRef<IMAPIFolder> parent;
  HRESULT hr = session->OpenEntry(Size(*parent_id), Bytes(*parent_id), nullptr, 0, &type,
                                  parent.put_unknown());
  if (FAILED(hr)) return hr;
  const auto parent_type = OneLong(parent.get(), PR_FOLDER_TYPE);
  if (!parent_type) {
    MA_LOG("Couldn't access a folder's PR_FOLDER_TYPE property");
    return MAPI_E_NOT_FOUND;
  }
  if (*parent_type == FOLDER_ROOT) {
    const auto store_id = OneBytes(folder, PR_STORE_ENTRYID);
    if (!store_id) return MAPI_E_NOT_FOUND;
    std::string name;
    if (FAILED(hr = StoreName(session, *store_id, &name))) return hr;
    *path = name + "\\";
    return S_OK;
  }
  std::string parent_path;
  if (!CachedPath(session, *parent_id, &parent_path)) {
    if (FAILED(hr = BuildFolderPath(session, parent.get(), &parent_path))) return hr;
    CachePath(*parent_id, parent_path);
  }
  *path = parent_path + "\\" + OneBytes(folder, PR_DISPLAY_NAME).value_or("");
  return S_OK;
}

HRESULT CFindObjectHandle::GetPathName(const ObjectIdentity& identity, std::string* path) {
  MapiRef<IMAPISession> session;
  HRESULT hr = GetSession(identity.name, session.put());
  if (FAILED(hr)) return hr;
  MapiRef<IMessage> message;
  hr = GetMessageInterface(session.get(), identity.entryId, message.put());
  if (hr != S_OK) return hr;
  const auto folder_id = OneBytes(message.get(), PR_PARENT_ENTRYID);
  if (!folder_id) return MAPI_E_NOT_FOUND;
  if (CachedPath(session.get(), *folder_id, path)) {
    MA_LOG("Retrieved pathname from list");
    return S_OK;
  }
  ULONG type = 0;
  MapiRef<IMAPIFolder> folder;
  hr = session->OpenEntry(Size(*folder_id), Bytes(*folder_id), nullptr, 0, &type,
                          folder.put_unknown());
  if (FAILED(hr)) return hr;
  if (FAILED(hr = BuildFolderPath(session.get(), folder.get(), path))) return hr;
  CachePath(*folder_id, *path);
  return S_OK;
}

HRESULT CFindObjectHandle::GetObjectAttributes(const ObjectIdentity& identity, AttributeList* set) {
  MapiRef<IMAPISession> session;
  HRESULT hr = GetSession(identity.name, session.put());
  if (FAILED(hr)) return hr;
  if (identity.kind == kKindAttachment) {
    hr = ReadAttachmentAttributes(session.get(), identity, set);
  } else {
    MapiRef<IMessage> message;
    hr = GetMessageInterface(session.get(), identity.entryId, message.put());
    if (hr != S_OK) {
      MA_LOG("GetMessageInterface returns %x", hr);
      return hr == 2 ? MAPI_E_NOT_FOUND : hr;
    }
    hr = ReadMessageAttributes(message.get(), set);
  }
  if (FAILED(hr)) return hr;
  std::string path;
  if (SUCCEEDED(GetPathName(identity, &path))) {
    MA_LOG("Pathname:\t%s", path.c_str());
    set->emplace_back("location", path);
  }
  return S_OK;
}

}  // namespace mapi_agent
