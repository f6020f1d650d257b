// Streams, tables, messages and attachments of the layer.
#include "agents/mapi/mapi_objects.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <optional>

#include "agents/mapi/rfc822_message.h"

namespace mapi {

namespace {

HRESULT CopyText(std::string_view text, void* root, char** out) {
  void* block = nullptr;
  HRESULT hr = root == nullptr
                   ? MAPIAllocateBuffer(static_cast<ULONG>(text.size() + 1), &block)
                   : MAPIAllocateMore(static_cast<ULONG>(text.size() + 1), root, &block);
  if (FAILED(hr)) return hr;
  std::memcpy(block, text.data(), text.size());
  static_cast<char*>(block)[text.size()] = '\0';
  *out = static_cast<char*>(block);
  return S_OK;
}

const char* ErrorText(HRESULT hr) {
  switch (hr) {
    case MAPI_E_NOT_FOUND:
      return "The object or property was not found.";
    case MAPI_E_INVALID_ENTRYID:
      return "The entry id is not valid.";
    case MAPI_E_UNKNOWN_ENTRYID:
      return "The entry id names no object of this session.";
    case MAPI_E_LOGON_FAILED:
      return "The profile could not be logged on to.";
    case MAPI_E_NOT_ENOUGH_MEMORY:
      return "Not enough memory.";
    case MAPI_E_NO_SUPPORT:
      return "The operation is not supported.";
    case MAPI_E_NOT_INITIALIZED:
      return "The MAPI layer is not initialised.";
    default:
      return "The operation failed.";
  }
}

PropList WithoutData(const PropList& props) {
  PropList out;
  for (const Prop& p : props) {
    if (PROP_ID(p.tag) != PROP_ID(PR_ATTACH_DATA_BIN)) out.push_back(p);
  }
  return out;
}

}  // namespace

HRESULT MakeMapiError(HRESULT hr, MAPIERROR** error) {
  if (error == nullptr) return MAPI_E_INVALID_PARAMETER;
  void* block = nullptr;
  HRESULT result = MAPIAllocateBuffer(sizeof(MAPIERROR), &block);
  if (FAILED(result)) return result;
  auto* e = static_cast<MAPIERROR*>(block);
  e->ulLowLevelError = static_cast<ULONG>(hr);
  if (FAILED(result = CopyText(ErrorText(hr), block, &e->lpszError)) ||
      FAILED(result = CopyText("Maildir message store", block, &e->lpszComponent))) {
    MAPIFreeBuffer(block);
    return result;
  }
  *error = e;
  return S_OK;
}

HRESULT MemoryStream::Read(void* buffer, ULONG count, ULONG* read) {
  if (buffer == nullptr && count > 0) return STG_E_INVALIDPOINTER;
  std::lock_guard<std::mutex> lock(mu_);
  const uint64_t left = position_ < bytes_.size() ? bytes_.size() - position_ : 0;
  const ULONG n = static_cast<ULONG>(std::min<uint64_t>(count, left));
  if (n > 0) std::memcpy(buffer, bytes_.data() + position_, n);
  position_ += n;
  if (read != nullptr) *read = n;
  return S_OK;
}

HRESULT MemoryStream::Seek(int64_t move, ULONG origin, uint64_t* new_position) {
  std::lock_guard<std::mutex> lock(mu_);
  int64_t base;
  switch (origin) {
    case STREAM_SEEK_SET:
      base = 0;
      break;
    case STREAM_SEEK_CUR:
      base = static_cast<int64_t>(position_);
      break;
    case STREAM_SEEK_END:
      base = static_cast<int64_t>(bytes_.size());
      break;
    default:
      return STG_E_INVALIDFUNCTION;
  }
  // Before the start is refused; past the end reads nothing.
  if (move < -base || (move > 0 && base > INT64_MAX - move)) return STG_E_INVALIDFUNCTION;
  position_ = static_cast<uint64_t>(base + move);
  if (new_position != nullptr) *new_position = position_;
  return S_OK;
}

HRESULT MemoryStream::Stat(STATSTG* stat, ULONG flags) {
  if (stat == nullptr) return STG_E_INVALIDPOINTER;
  *stat = STATSTG{};
  stat->type = STGTY_STREAM;
  stat->cbSize = bytes_.size();
  if (flags != STATFLAG_NONAME && FAILED(CopyText("MemoryStream", nullptr, &stat->pwcsName))) {
    return STG_E_INSUFFICIENTMEMORY;
  }
  return S_OK;
}

namespace {

// Lock bytes over a private copy of bytes, read-only.
class MemoryLockBytes final : public RefCounted<ILockBytes> {
 public:
  explicit MemoryLockBytes(std::string bytes) : bytes_(std::move(bytes)) {}
  HRESULT ReadAt(uint64_t offset, void* buffer, ULONG count, ULONG* read) override {
    if (buffer == nullptr && count > 0) return STG_E_INVALIDPOINTER;
    const uint64_t left = offset < bytes_.size() ? bytes_.size() - offset : 0;
    const ULONG n = static_cast<ULONG>(std::min<uint64_t>(count, left));
    if (n > 0) std::memcpy(buffer, bytes_.data() + offset, n);
    if (read != nullptr) *read = n;
    return S_OK;
  }
  HRESULT WriteAt(uint64_t offset, const void* buffer, ULONG count, ULONG* written) override {
    if (written != nullptr) *written = 0;
    return E_NOTIMPL;
  }
  HRESULT Flush() override { return S_OK; }
  HRESULT SetSize(uint64_t size) override { return E_NOTIMPL; }
  HRESULT LockRegion(uint64_t offset, uint64_t count, ULONG type) override { return E_NOTIMPL; }
  HRESULT UnlockRegion(uint64_t offset, uint64_t count, ULONG type) override { return E_NOTIMPL; }
  HRESULT Stat(STATSTG* stat, ULONG flags) override {
    if (stat == nullptr) return STG_E_INVALIDPOINTER;
    *stat = STATSTG{};
    stat->type = STGTY_STREAM;
    stat->cbSize = bytes_.size();
    if (flags != STATFLAG_NONAME && FAILED(CopyText("LockBytes", nullptr, &stat->pwcsName))) {
      return STG_E_INSUFFICIENTMEMORY;
    }
    return S_OK;
  }

 private:
  const std::string bytes_;
};

}  // namespace

HRESULT RowTable::SetColumns(const SPropTagArray* columns, ULONG flags) {
  if (columns == nullptr || columns->cValues > 0xFFFF) return MAPI_E_INVALID_PARAMETER;
  const ULONG* tags = &columns->aulPropTag[0];
  std::lock_guard<std::mutex> lock(mu_);
  columns_.assign(tags, tags + columns->cValues);
  return S_OK;
}

HRESULT RowTable::GetRowCount(ULONG flags, ULONG* count) {
  if (count == nullptr) return MAPI_E_INVALID_PARAMETER;
  *count = static_cast<ULONG>(count_);
  return S_OK;
}

HRESULT RowTable::QueryRows(LONG count, ULONG flags, SRowSet** rows) {
  if (rows == nullptr || count < 0) return MAPI_E_INVALID_PARAMETER;
  std::lock_guard<std::mutex> lock(mu_);
  const size_t n = std::min<size_t>(static_cast<size_t>(count), count_ - cursor_);
  void* block = nullptr;
  HRESULT hr = MAPIAllocateBuffer(static_cast<ULONG>(CbNewSRowSet(std::max<size_t>(n, 1))), &block);
  if (FAILED(hr)) return hr;
  auto* set = static_cast<SRowSet*>(block);
  set->cRows = 0;
  std::vector<ULONG> buffer(columns_.size() + 1);
  buffer[0] = static_cast<ULONG>(columns_.size());
  std::copy(columns_.begin(), columns_.end(), buffer.begin() + 1);
  const auto* columns = reinterpret_cast<const SPropTagArray*>(buffer.data());
  SRow* out = &set->aRow[0];
  for (size_t i = 0; i < n; ++i) {
    ULONG values = 0;
    SPropValue* props = nullptr;
    hr = CopyProps(row_(cursor_ + i, columns_), columns, &values, &props);
    if (FAILED(hr)) {
      FreeProws(set);
      return hr;
    }
    out[i] = SRow{0, values, props};
    set->cRows = static_cast<ULONG>(i + 1);
  }
  cursor_ += n;
  *rows = set;
  return S_OK;
}

HRESULT OpenStreamProperty(const PropView& props, ULONG tag, const IID* iid, IUnknown** out,
                           IUnknown* owner) {
  if (out == nullptr) return MAPI_E_INVALID_PARAMETER;
  *out = nullptr;
  const Prop* p = props.Find(tag);
  if (p == nullptr) return MAPI_E_NOT_FOUND;
  const ULONG type = PROP_TYPE(p->tag);
  if (type != PT_STRING8 && type != PT_BINARY) return MAPI_E_NO_SUPPORT;
  if (iid != &IID_IStream) return MAPI_E_INTERFACE_NOT_SUPPORTED;
  if (owner != nullptr) {
    *out = new MemoryStream(p->bytes, owner);
  } else {
    *out = new MemoryStream(p->bytes);
  }
  return S_OK;
}

HRESULT MessageObject::GetAttachmentTable(ULONG flags, IMAPITable** table) {
  if (table == nullptr) return MAPI_E_INVALID_PARAMETER;
  auto data = data_;
  *table = new RowTable({PR_ATTACH_NUM, PR_RECORD_KEY, PR_ATTACH_METHOD, PR_ATTACH_LONG_FILENAME,
                         PR_ATTACH_EXTENSION, PR_ATTACH_SIZE},
                        data->attachments.size(),
                        [data](size_t i) { return WithoutData(data->attachments[i].props); });
  return S_OK;
}

HRESULT MessageObject::OpenAttach(ULONG number, const IID* iid, ULONG flags, IAttach** out) {
  if (out == nullptr) return MAPI_E_INVALID_PARAMETER;
  *out = nullptr;
  const auto numbered = [&](size_t i) {
    const Prop* num = FindProp(data_->attachments[i].props, PR_ATTACH_NUM);
    return num != nullptr && num->num == static_cast<int64_t>(number);
  };
  // Attachments are numbered by their row: a message of many parts opens
  // each in constant time.
  std::optional<size_t> at;
  if (number < data_->attachments.size() && numbered(number)) at = number;
  for (size_t i = 0; !at && i < data_->attachments.size(); ++i) {
    if (numbered(i)) at = i;
  }
  if (!at) return MAPI_E_NOT_FOUND;
  *out = new AttachObject(data_, *at);
  return S_OK;
}

HRESULT MessageObject::GetRecipientTable(ULONG flags, IMAPITable** table) {
  if (table == nullptr) return MAPI_E_INVALID_PARAMETER;
  auto data = data_;
  *table = new RowTable({PR_DISPLAY_NAME, PR_EMAIL_ADDRESS, PR_RECIPIENT_TYPE, PR_ROWID},
                        data->recipients.size(), [data](size_t i) {
                          PropList row = data->recipients[i];
                          row.push_back(LongProp(PR_ROWID, static_cast<int32_t>(i)));
                          return row;
                        });
  return S_OK;
}

HRESULT AttachObject::OpenProperty(ULONG tag, const IID* iid, ULONG options, ULONG flags,
                                   IUnknown** out) {
  if (out == nullptr) return MAPI_E_INVALID_PARAMETER;
  *out = nullptr;
  if (tag != PR_ATTACH_DATA_OBJ) return OpenStreamProperty(Props(), tag, iid, out, this);
  if (Props().Find(PR_ATTACH_DATA_OBJ) == nullptr) return MAPI_E_NOT_FOUND;
  if (iid != &IID_IMessage) return MAPI_E_INTERFACE_NOT_SUPPORTED;
  std::shared_ptr<const MessageData> embedded = attachment().embedded;
  if (!embedded) {
    embedded = ParseRfc822Message(attachment().embedded_rfc822, message_->file_time);
    if (!embedded) return MAPI_E_CALL_FAILED;
  }
  *out = new MessageObject(std::move(embedded), {});
  return S_OK;
}

}  // namespace mapi

HRESULT CreateILockBytesOnHGlobal(std::string bytes, ILockBytes** out) {
  if (out == nullptr) return E_INVALIDARG;
  *out = new (std::nothrow) mapi::MemoryLockBytes(std::move(bytes));
  return *out == nullptr ? E_OUTOFMEMORY : S_OK;
}
