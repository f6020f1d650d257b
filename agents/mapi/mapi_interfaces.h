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

class IUnknown {
 public:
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
};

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
};

class IMAPIContainer : public IMAPIProp {
 public:
  virtual HRESULT GetHierarchyTable(ULONG flags, IMAPITable** table) = 0;
  virtual HRESULT GetContentsTable(ULONG flags, IMAPITable** table) = 0;
  virtual HRESULT OpenEntry(ULONG cb, const BYTE* entry_id, const IID* iid, ULONG flags,
                            ULONG* obj_type, IUnknown** out) = 0;
};

class IMAPIFolder : public IMAPIContainer {};

class IMsgStore : public IMAPIProp {
 public:
  virtual HRESULT OpenEntry(ULONG cb, const BYTE* entry_id, const IID* iid, ULONG flags,
                            ULONG* obj_type, IUnknown** out) = 0;
};

class IMessage : public IMAPIProp {
 public:
  virtual HRESULT GetAttachmentTable(ULONG flags, IMAPITable** table) = 0;
  virtual HRESULT OpenAttach(ULONG number, const IID* iid, ULONG flags, class IAttach** out) = 0;
  virtual HRESULT GetRecipientTable(ULONG flags, IMAPITable** table) = 0;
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

// One property of an object; *value from MAPIAllocateBuffer. A missing
// property is MAPI_E_NOT_FOUND.
HRESULT HrGetOneProp(IMAPIProp* object, ULONG tag, SPropValue** value);

// The RFC 822 bytes of a message of the layer (a Maildir message's file, an
// embedded message's own bytes); MAPI_E_NO_SUPPORT when it has none.
HRESULT HrGetMessageRfc822(IMessage* message, std::string* bytes);
