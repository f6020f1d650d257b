// The framework's reference counting; see IUnknownZenta.h.
#include "hub/contentsource/IUnknownZenta.h"

IUnknownZenta::IUnknownZenta(IUnknown* outer)
    : outer_(outer != nullptr ? outer : static_cast<IUnknown*>(this)) {}

IUnknownZenta::~IUnknownZenta() = default;

HRESULT IUnknownZenta::QueryInterface(REFIID iid, void** object) {
  if (!IsOwnOuter()) return outer_->QueryInterface(iid, object);
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  if (iid == IID_IUnknown) *object = static_cast<IUnknown*>(this);
  if (*object == nullptr) return E_NOINTERFACE;
  static_cast<IUnknown*>(*object)->AddRef();
  return S_OK;
}

ULONG IUnknownZenta::AddRef() {
  if (!IsOwnOuter()) return outer_->AddRef();
  return static_cast<ULONG>(++count_);
}

ULONG IUnknownZenta::Release() {
  if (!IsOwnOuter()) return outer_->Release();
  const LONG left = --count_;
  if (left != 0) return static_cast<ULONG>(left);
  delete this;
  return 0;
}

IStreamZenta::IStreamZenta(IUnknown* outer)
    : outer_(outer != nullptr ? outer : static_cast<IUnknown*>(this)) {}

IStreamZenta::~IStreamZenta() = default;

HRESULT IStreamZenta::QueryInterface(REFIID iid, void** object) {
  if (outer_ != static_cast<IUnknown*>(this)) return outer_->QueryInterface(iid, object);
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  if (iid == IID_IUnknown) *object = static_cast<IUnknown*>(this);
  if (iid == IID_IStream) *object = static_cast<IStream*>(this);
  if (*object == nullptr) return E_NOINTERFACE;
  static_cast<IUnknown*>(*object)->AddRef();
  return S_OK;
}

ULONG IStreamZenta::AddRef() {
  if (outer_ != static_cast<IUnknown*>(this)) return outer_->AddRef();
  return static_cast<ULONG>(++count_);
}

ULONG IStreamZenta::Release() {
  if (outer_ != static_cast<IUnknown*>(this)) return outer_->Release();
  const LONG left = --count_;
  if (left != 0) return static_cast<ULONG>(left);
  delete this;
  return 0;
}

CPCContainer::CPCContainer(IUnknown* outer) : IUnknownZenta(outer) {}

HRESULT CPCContainer::QueryInterface(REFIID iid, void** object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  IUnknown* given = nullptr;
  if (iid == IID_IUnknown) {
    given = IsOwnOuter() ? static_cast<IUnknown*>(this) : &non_delegating_;
  } else {
    given = FindInterface(iid);
  }
  if (given == nullptr) return E_NOINTERFACE;
  given->AddRef();
  *object = given;
  return S_OK;
}

HRESULT CPCContainer::NonDelegating::QueryInterface(REFIID iid, void** object) {
  return owner_->CPCContainer::QueryInterface(iid, object);
}

ULONG CPCContainer::NonDelegating::AddRef() { return static_cast<ULONG>(++owner_->count_); }

ULONG CPCContainer::NonDelegating::Release() {
  const LONG left = --owner_->count_;
  if (left != 0) return static_cast<ULONG>(left);
  delete owner_;
  return 0;
}
