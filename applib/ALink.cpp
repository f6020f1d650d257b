#include "applib/ALink.h"

namespace {

template <typename T>
CObject* Create() {
  return new T();
}

}  // namespace

const CRuntimeClass ALink::classALink = {"ALink", kLinkSchema, &Create<ALink>, nullptr};
const CRuntimeClass ALinkSelect::classALinkSelect = {"ALinkSelect", kLinkSchema,
                                                     &Create<ALinkSelect>, &ALink::classALink};
const CRuntimeClass ALinkDocument::classALinkDocument = {
    "ALinkDocument", kLinkSchema, &Create<ALinkDocument>, &ALink::classALink};
const CRuntimeClass ALinkInternal::classALinkInternal = {
    "ALinkInternal", kLinkSchema, &Create<ALinkInternal>, &ALinkDocument::classALinkDocument};
const CRuntimeClass ALinkExternal::classALinkExternal = {
    "ALinkExternal", kLinkSchema, &Create<ALinkExternal>, &ALinkDocument::classALinkDocument};

ALink::ALink() = default;

ALink::ALink(const CString& name, LINK_IDENT ident) : ident_(ident), active_(1), name_(name) {}

ALink::~ALink() = default;

int ALink::LINKSelect(int select) {
  select_ = select != 0 ? 1 : 0;
  return select_;
}

uint32_t ALink::LINKIndex(uint32_t index) {
  index_ = index;
  return index_;
}

int32_t ALink::LINKAttribute(int32_t attribute) {
  int32_t old = attribute_;
  attribute_ = attribute;
  return old;
}

int ALink::LINKEnable(int enable) {
  if (LINKType() == 1 && enable == 0) {
    active_ = 0;
    select_ = 0;
    return 0;
  }
  active_ = enable != 0 ? 1 : 0;
  return active_;
}

void ALink::SerializeLinkFields(CArchive& ar) {
  if (ar.IsStoring()) {
    ar << static_cast<DWORD>(ident_) << static_cast<DWORD>(index_) << static_cast<BYTE>(select_)
       << static_cast<BYTE>(active_) << name_ << static_cast<DWORD>(attribute_);
  } else {
    DWORD ident, index, attribute;
    BYTE select, active;
    ar >> ident >> index >> select >> active >> name_ >> attribute;
    ident_ = static_cast<LINK_IDENT>(ident);
    index_ = index;
    select_ = select != 0 ? 1 : 0;
    active_ = active != 0 ? 1 : 0;
    attribute_ = static_cast<int32_t>(attribute);
  }
}

void ALink::Serialize(CArchive& ar) { SerializeLinkFields(ar); }

namespace {

// Derived classes name their base class before its fields.
void BaseClassReference(CArchive& ar, const CRuntimeClass* base) {
  if (ar.IsStoring()) {
    ar.WriteClass(base);
  } else {
    ar.ReadClass(base);
  }
}

}  // namespace

void ALinkSelect::Serialize(CArchive& ar) {
  BaseClassReference(ar, &ALink::classALink);
  SerializeLinkFields(ar);
}

void ALinkDocument::Serialize(CArchive& ar) {
  BaseClassReference(ar, &ALink::classALink);
  SerializeLinkFields(ar);
  if (ar.IsStoring()) {
    ar << url_;
  } else {
    ar >> url_;
  }
}

void ALinkInternal::Serialize(CArchive& ar) {
  BaseClassReference(ar, &ALinkDocument::classALinkDocument);
  ALinkDocument::Serialize(ar);
}

void ALinkExternal::Serialize(CArchive& ar) {
  BaseClassReference(ar, &ALinkDocument::classALinkDocument);
  ALinkDocument::Serialize(ar);
}

int AXLink::IsLinkSelected(ALink* link, void*) {
  return link->LINKType() == 1 && link->LINKActive() && link->LINKSelect() ? 1 : 0;
}

int AXLink::IsActiveSelect(ALink* link, void*) {
  return link->LINKType() == 1 && link->LINKActive() ? 1 : 0;
}

int AXLink::SetIndex(ALink* link, void* context) {
  auto* counter = static_cast<uint32_t*>(context);
  link->LINKIndex(++*counter);
  return 1;
}
