// The object interfaces of the MAPI layer: reference-counted objects that a
// caller holds through MapiRef (or AddRef/Release pairs), each safe to call
// from any thread.
//
// A call that hands out an object gives the caller one reference. Entry ids
// are opaque bytes (agents/mapi/entry_id.h); equal bytes name the same
// object. Every call that returns memory allocates it with
// MAPIAllocateBuffer; the caller frees it (row sets with FreeProws).
#pragma once

#include <atomic>
#include <string>
#include <utility>

#include "agents/mapi/mapi_defs.h"

class IMessage;

class IUnknown {
 public:
  // The object as the interface `iid`, with a new reference; otherwise
  // E_NOINTERFACE and a null *out. Unless an object says otherwise it
  // answers every interface of this layer that it implements.
  virtual HRESULT QueryInterface(const IID* iid, void** out);
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;

 protected:
  virtual ~IUnknown() = default;
};

class IStream : public IUnknown {
 public:
  virtual HRESULT Read(void* buffer, ULONG count, ULONG* read) = 0;
  // origin: STREAM_SEEK_SET, _CUR or _END; new_position may be null.
  virtual HRESULT Seek(int64_t move, ULONG origin, uint64_t* new_position) = 0;
  virtual HRESULT Stat(STATSTG* stat, ULONG flags) = 0;
  // The layer's streams are read-only; these give E_NOTIMPL unless a
  // stream says otherwise.
  virtual HRESULT Write(const void* buffer, ULONG count, ULONG* written);
  virtual HRESULT SetSize(uint64_t size);
  virtual HRESULT CopyTo(IStream* to, uint64_t count, uint64_t* read, uint64_t* written);
  virtual HRESULT Commit(ULONG flags);
  virtual HRESULT Revert();
  virtual HRESULT LockRegion(uint64_t offset, uint64_t count, ULONG type);
  virtual HRESULT UnlockRegion(uint64_t offset, uint64_t count, ULONG type);
  virtual HRESULT Clone(IStream** out);
};

// Bytes read at an offset (the storage under a stream).
class ILockBytes : public IUnknown {
 public:
  virtual HRESULT ReadAt(uint64_t offset, void* buffer, ULONG count, ULONG* read) = 0;
  virtual HRESULT WriteAt(uint64_t offset, const void* buffer, ULONG count, ULONG* written) = 0;
  virtual HRESULT Flush() = 0;
  virtual HRESULT SetSize(uint64_t size) = 0;
  virtual HRESULT LockRegion(uint64_t offset, uint64_t count, ULONG type) = 0;
  virtual HRESULT UnlockRegion(uint64_t offset, uint64_t count, ULONG type) = 0;
  virtual HRESULT Stat(STATSTG* stat, ULONG flags) = 0;
};

// Lock bytes over a copy of `bytes` (the layer's stand-in for lock bytes
// on a global memory block; the copy dies with the last reference).
HRESULT CreateILockBytesOnHGlobal(std::string bytes, ILockBytes** out);

class IMAPITable : public IUnknown {
 public:
  // The columns of the rows QueryRows gives, in this order.
  virtual HRESULT SetColumns(const SPropTagArray* columns, ULONG flags) = 0;
  virtual HRESULT GetRowCount(ULONG flags, ULONG* count) = 0;
  // Up to `count` rows from the cursor on, which moves past them; none at
  // the end.
  virtual HRESULT QueryRows(LONG count, ULONG flags, SRowSet** rows) = 0;
};

class IMAPIProp : public IUnknown {
 public:
  // tags null: every property, in the object's own order. A property the
  // object lacks comes back as PT_ERROR MAPI_E_NOT_FOUND and the result is
  // MAPI_W_ERRORS_RETURNED.
  virtual HRESULT GetProps(const SPropTagArray* tags, ULONG flags, ULONG* count,
                           SPropValue** props) = 0;
  virtual HRESULT GetPropList(ULONG flags, SPropTagArray** tags) = 0;
  // PR_BODY and PR_ATTACH_DATA_BIN with IID_IStream, PR_ATTACH_DATA_OBJ with
  // IID_IMessage.
  virtual HRESULT OpenProperty(ULONG tag, const IID* iid, ULONG options, ULONG flags,
                               IUnknown** out) = 0;
  virtual HRESULT GetLastError(HRESULT hr, ULONG flags, MAPIERROR** error) = 0;
  // Objects that can be written (a message being composed) take new values
  // and keep them with SaveChanges; the others give MAPI_E_NO_ACCESS.
  virtual HRESULT SetProps(ULONG count, const SPropValue* props, SPropProblemArray** problems);
  virtual HRESULT SaveChanges(ULONG flags);
};

class IMAPIContainer : public IMAPIProp {
 public:
  virtual HRESULT GetHierarchyTable(ULONG flags, IMAPITable** table) = 0;
  virtual HRESULT GetContentsTable(ULONG flags, IMAPITable** table) = 0;
  virtual HRESULT OpenEntry(ULONG cb, const BYTE* entry_id, const IID* iid, ULONG flags,
                            ULONG* obj_type, IUnknown** out) = 0;
};

class IMAPIFolder : public IMAPIContainer {
 public:
  // A new message of the folder, written to its store's "Drafts" by
  // SaveChanges. MAPI_E_NO_SUPPORT where the store cannot write.
  virtual HRESULT CreateMessage(const IID* iid, ULONG flags, IMessage** out);
  virtual HRESULT GetMessageStatus(ULONG cb, const BYTE* entry_id, ULONG flags, ULONG* status);
};

class IMsgStore : public IMAPIProp {
 public:
  virtual HRESULT OpenEntry(ULONG cb, const BYTE* entry_id, const IID* iid, ULONG flags,
                            ULONG* obj_type, IUnknown** out) = 0;
  // Takes a submitted message (named by its id before submission) out of
  // the outbox, back into the folder it was submitted from.
  virtual HRESULT AbortSubmit(ULONG cb, const BYTE* entry_id, ULONG flags);
};

class IMessage : public IMAPIProp {
 public:
  virtual HRESULT GetAttachmentTable(ULONG flags, IMAPITable** table) = 0;
  virtual HRESULT OpenAttach(ULONG number, const IID* iid, ULONG flags, class IAttach** out) = 0;
  virtual HRESULT GetRecipientTable(ULONG flags, IMAPITable** table) = 0;
  // A new attachment of a message being composed, numbered *number; it
  // takes its values with SetProps and joins the message with its own
  // SaveChanges. MAPI_E_NO_SUPPORT where the message cannot be written.
  virtual HRESULT CreateAttach(const IID* iid, ULONG flags, ULONG* number, class IAttach** out);
  // Hands a saved message to the outbox; the spooler sends it on a flush
  // (IMAPIStatus::FlushQueues). MAPI_E_NO_RECIPIENTS without a "To".
  virtual HRESULT SubmitMessage(ULONG flags);
};

// A row of the session's status table. The spooler's row (PR_RESOURCE_TYPE
// MAPI_SPOOLER) opens as the one that sends what the outboxes hold.
class IMAPIStatus : public IMAPIProp {
 public:
  virtual HRESULT FlushQueues(ULONG ui_param, ULONG cb_target, const BYTE* target, ULONG flags) = 0;
};

class IAttach : public IMAPIProp {};

class IMAPISession : public IUnknown {
 public:
  virtual HRESULT GetMsgStoresTable(ULONG flags, IMAPITable** table) = 0;
  virtual HRESULT OpenMsgStore(ULONG ui_param, ULONG cb, const BYTE* entry_id, const IID* iid,
                               ULONG flags, IMsgStore** out) = 0;
  virtual HRESULT OpenEntry(ULONG cb, const BYTE* entry_id, const IID* iid, ULONG flags,
                            ULONG* obj_type, IUnknown** out) = 0;
  // result: 1 when both ids are the same bytes.
  virtual HRESULT CompareEntryIDs(ULONG cb1, const BYTE* id1, ULONG cb2, const BYTE* id2,
                                  ULONG flags, ULONG* result) = 0;
  virtual HRESULT GetLastError(HRESULT hr, ULONG flags, MAPIERROR** error) = 0;
  virtual HRESULT Logoff(ULONG ui_param, ULONG flags, ULONG reserved) = 0;
  // Rows of PR_RESOURCE_TYPE, PR_ENTRYID and PR_DISPLAY_NAME.
  virtual HRESULT GetStatusTable(ULONG flags, IMAPITable** table);
};

class IProfAdmin : public IUnknown {
 public:
  // Rows of PR_DISPLAY_NAME and PR_DEFAULT_PROFILE, in profile name order.
  virtual HRESULT GetProfileTable(ULONG flags, IMAPITable** table) = 0;
};

// Holds one reference; releases it when destroyed or reset.
template <typename T>
class MapiRef {
 public:
  MapiRef() = default;
  // Takes over a reference the caller already holds.
  explicit MapiRef(T* p) : p_(p) {}
  MapiRef(const MapiRef& o) : p_(o.p_) {
    if (p_ != nullptr) p_->AddRef();
  }
  MapiRef(MapiRef&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
  MapiRef& operator=(MapiRef o) noexcept {
    std::swap(p_, o.p_);
    return *this;
  }
  ~MapiRef() { reset(); }

  void reset() {
    if (p_ != nullptr) std::exchange(p_, nullptr)->Release();
  }
  T* get() const { return p_; }
  T* operator->() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }
  // For out-parameters: drops the current reference first.
  T** put() {
    reset();
    return &p_;
  }
  IUnknown** put_unknown() {
    reset();
    return reinterpret_cast<IUnknown**>(&p_);
  }
  T* release() { return std::exchange(p_, nullptr); }

 private:
  T* p_ = nullptr;
};

// Process-wide start and end of the layer; calls count, and every other
// entry point fails with MAPI_E_NOT_INITIALIZED while none is open.
HRESULT MAPIInitialize(void* init);
void MAPIUninitialize();

// The profiles (agents/mapi/profiles.h).
HRESULT MAPIAdminProfiles(ULONG flags, IProfAdmin** admin);
// profile null or empty with MAPI_USE_DEFAULT: the default profile.
HRESULT MAPILogonEx(ULONG ui_param, const char* profile, const char* password, ULONG flags,
                    IMAPISession** session);

// Every row of `table` with `columns`: SetColumns, GetRowCount, then
// QueryRows of that many; *rows is freed with FreeProws and may hold fewer
// rows than counted.
HRESULT HrQueryAllRows(IMAPITable* table, const SPropTagArray* columns, SRowSet** rows);

// One property of an object; *value from MAPIAllocateBuffer. A missing
// property is MAPI_E_NOT_FOUND.
HRESULT HrGetOneProp(IMAPIProp* object, ULONG tag, SPropValue** value);

// The RFC 822 bytes of a message of the layer (a Maildir message's file, an
// embedded message's own bytes); MAPI_E_NO_SUPPORT when it has none.
HRESULT HrGetMessageRfc822(IMessage* message, std::string* bytes);
