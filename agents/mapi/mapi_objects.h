// The layer's objects over provider data: reference counting, streams over
// bytes, tables whose rows are made when read, and messages and attachments
// over an immutable MessageData. Providers make them; callers see only the
// interfaces of mapi_interfaces.h.
//
// Every object starts with one reference, owned by whoever made it. Tables
// and streams keep their cursor under a mutex of their own; the other
// objects hold nothing that changes.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "agents/mapi/mapi_interfaces.h"
#include "agents/mapi/props.h"

namespace mapi {

template <typename Base>
class RefCounted : public Base {
 public:
  ULONG AddRef() override { return refs_.fetch_add(1) + 1; }
  ULONG Release() override {
    const ULONG left = refs_.fetch_sub(1) - 1;
    if (left == 0) delete this;
    return left;
  }

 private:
  std::atomic<ULONG> refs_{1};
};

// A MAPIERROR for hr, from MAPIAllocateBuffer.
HRESULT MakeMapiError(HRESULT hr, MAPIERROR** error);

// A read-only stream over bytes: its own copy, or bytes that `owner`, held
// for the stream's life, keeps unchanged.
class MemoryStream final : public RefCounted<IStream> {
 public:
  explicit MemoryStream(std::string bytes) : owned_(std::move(bytes)), bytes_(owned_) {}
  MemoryStream(std::string_view bytes, IUnknown* owner) : bytes_(bytes), owner_(owner) {
    owner_->AddRef();
  }
  ~MemoryStream() override {
    if (owner_ != nullptr) owner_->Release();
  }
  HRESULT Read(void* buffer, ULONG count, ULONG* read) override;
  HRESULT Seek(int64_t move, ULONG origin, uint64_t* new_position) override;
  HRESULT Stat(STATSTG* stat, ULONG flags) override;

 private:
  const std::string owned_;
  const std::string_view bytes_;
  IUnknown* const owner_ = nullptr;
  std::mutex mu_;
  uint64_t position_ = 0;  // guarded by mu_
};

// A table of `count` rows; row i is made by `row(i)` when it is read, or
// by `row(i, columns)`, given the columns set, which the row needs to hold
// of all it could.
class RowTable final : public RefCounted<IMAPITable> {
 public:
  using RowSource = std::function<PropList(size_t)>;
  using ColumnRowSource = std::function<PropList(size_t, const std::vector<ULONG>&)>;
  RowTable(std::vector<ULONG> columns, size_t count, RowSource row)
      : count_(count),
        row_([row = std::move(row)](size_t i, const std::vector<ULONG>&) { return row(i); }),
        columns_(std::move(columns)) {}
  RowTable(std::vector<ULONG> columns, size_t count, ColumnRowSource row)
      : count_(count), row_(std::move(row)), columns_(std::move(columns)) {}
  HRESULT SetColumns(const SPropTagArray* columns, ULONG flags) override;
  HRESULT GetRowCount(ULONG flags, ULONG* count) override;
  HRESULT QueryRows(LONG count, ULONG flags, SRowSet** rows) override;

 private:
  const size_t count_;
  const ColumnRowSource row_;
  std::mutex mu_;
  std::vector<ULONG> columns_;  // guarded by mu_
  size_t cursor_ = 0;           // guarded by mu_
};

// With iid IID_IStream, a PT_STRING8 or PT_BINARY property of `props` as a
// stream of its bytes: a copy of them, or, given the `owner` that keeps
// them unchanged, the bytes themselves, the owner held by the stream.
HRESULT OpenStreamProperty(const PropView& props, ULONG tag, const IID* iid, IUnknown** out,
                           IUnknown* owner = nullptr);

// GetProps, GetPropList, GetLastError and OpenProperty over Props(): a
// PT_STRING8 or PT_BINARY property opens as an IStream of its bytes.
template <typename Interface>
class PropObject : public RefCounted<Interface> {
 public:
  HRESULT GetProps(const SPropTagArray* tags, ULONG flags, ULONG* count,
                   SPropValue** props) override {
    if ((flags & MAPI_UNICODE) != 0) return MAPI_E_BAD_CHARWIDTH;
    return CopyProps(Props(), tags, count, props);
  }
  HRESULT GetPropList(ULONG flags, SPropTagArray** tags) override {
    if ((flags & MAPI_UNICODE) != 0) return MAPI_E_BAD_CHARWIDTH;
    return CopyPropList(Props(), tags);
  }
  HRESULT OpenProperty(ULONG tag, const IID* iid, ULONG options, ULONG flags,
                       IUnknown** out) override {
    return OpenStreamProperty(Props(), tag, iid, out);
  }
  HRESULT GetLastError(HRESULT hr, ULONG flags, MAPIERROR** error) override {
    return MakeMapiError(hr, error);
  }

 protected:
  virtual PropView Props() const = 0;
};

// A message. `identity` (entry ids) comes before the message's own
// properties, which are read where the shared data holds them: a stream of
// its text is that text.
class MessageObject final : public PropObject<IMessage> {
 public:
  MessageObject(std::shared_ptr<const MessageData> data, PropList identity)
      : data_(std::move(data)), identity_(std::move(identity)) {}
  HRESULT OpenProperty(ULONG tag, const IID* iid, ULONG options, ULONG flags,
                       IUnknown** out) override {
    return OpenStreamProperty(Props(), tag, iid, out, this);
  }
  HRESULT GetAttachmentTable(ULONG flags, IMAPITable** table) override;
  HRESULT OpenAttach(ULONG number, const IID* iid, ULONG flags, IAttach** out) override;
  HRESULT GetRecipientTable(ULONG flags, IMAPITable** table) override;
  const MessageData& data() const { return *data_; }

 private:
  PropView Props() const override { return PropView(identity_, data_->props); }
  const std::shared_ptr<const MessageData> data_;
  const PropList identity_;
};

class AttachObject final : public PropObject<IAttach> {
 public:
  AttachObject(std::shared_ptr<const MessageData> message, size_t index)
      : message_(std::move(message)), index_(index) {}
  HRESULT OpenProperty(ULONG tag, const IID* iid, ULONG options, ULONG flags,
                       IUnknown** out) override;

 private:
  const AttachmentData& attachment() const { return message_->attachments[index_]; }
  PropView Props() const override { return attachment().props; }
  const std::shared_ptr<const MessageData> message_;
  const size_t index_;
};

}  // namespace mapi
