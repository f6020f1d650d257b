#include "applib/AFolder.h"

#include "platform/mfc/CException.h"

namespace {

CObject* CreateFolder() { return new AFolder(); }

}  // namespace

const CRuntimeClass AFolder::classAFolder = {"AFolder", kLinkSchema, &CreateFolder,
                                             &ALink::classALink};

AFolder::~AFolder() { Flush(1); }

bool AFolder::Contains(const ALink* link) {
  if (link == this) return true;
  for (ALink* child : children_) {
    if (child == link) return true;
    if (auto* folder = dynamic_cast<AFolder*>(child); folder != nullptr && folder->Contains(link))
      return true;
  }
  return false;
}

int AFolder::Add(ALink* link, int allowDuplicate) {
  if (link == nullptr) return 0;
  if (allowDuplicate == 0 && FindName(link->LINKName()) != nullptr) return 0;
  // A second owner or a cycle would destroy a node twice.
  if (Contains(link)) return 0;
  if (auto* folder = dynamic_cast<AFolder*>(link); folder != nullptr && folder->Contains(this))
    return 0;
  return children_.Add(link);
}

int AFolder::Detach(ALink* link, int destroy) {
  if (children_.IsEmpty() || link == nullptr) return 0;
  if (!children_.Remove(link)) return 0;
  if (destroy != 0) children_.Destroy(link);
  return 1;
}

AFolder* AFolder::Flush(int destroy) {
  while (!children_.IsEmpty()) {
    ALink* child = *children_.begin();
    children_.Remove(child);
    if (destroy != 0) children_.Destroy(child);
  }
  return this;
}

void AFolder::ForEach(Test fn, void* context) {
  fn(this, context);
  for (ALink* child : children_) {
    if (auto* folder = dynamic_cast<AFolder*>(child)) {
      folder->ForEach(fn, context);
    } else {
      fn(child, context);
    }
  }
}

ALink* AFolder::FirstThat(Test test, void* context) {
  if (test(this, context)) return this;
  for (ALink* child : children_) {
    if (auto* folder = dynamic_cast<AFolder*>(child)) {
      if (ALink* found = folder->FirstThat(test, context)) return found;
    } else if (test(child, context)) {
      return child;
    }
  }
  return nullptr;
}

ALink* AFolder::LastThat(Test test, void* context) {
  for (auto it = children_.rbegin(); it != children_.rend(); ++it) {
    if (auto* folder = dynamic_cast<AFolder*>(*it)) {
      if (ALink* found = folder->LastThat(test, context)) return found;
    } else if (test(*it, context)) {
      return *it;
    }
  }
  return test(this, context) ? this : nullptr;
}

ALink* AFolder::FindIndex(uint32_t index) {
  if (index == 0) return nullptr;
  return FirstThat(
      [](ALink* l, void* c) { return l->LINKIndex() == *static_cast<uint32_t*>(c) ? 1 : 0; },
      &index);
}

ALink* AFolder::FindIdent(LINK_IDENT ident) {
  if (ident == 0) return nullptr;
  return FirstThat(
      [](ALink* l, void* c) { return l->LINKIdent() == *static_cast<LINK_IDENT*>(c) ? 1 : 0; },
      &ident);
}

ALink* AFolder::FindName(const CString& name) {
  if (name.IsEmpty()) return nullptr;
  return FirstThat(
      [](ALink* l, void* c) { return l->LINKName() == *static_cast<const CString*>(c) ? 1 : 0; },
      const_cast<CString*>(&name));
}

AFolder* AFolder::FindParent(ALink* link) {
  if (link == nullptr) return nullptr;
  for (ALink* child : children_) {
    if (child == link) return this;
  }
  for (ALink* child : children_) {
    if (auto* folder = dynamic_cast<AFolder*>(child)) {
      if (AFolder* found = folder->FindParent(link)) return found;
    }
  }
  return nullptr;
}

int AFolder::SelectLink(ALink* link, int select) {
  if (link == this) {
    LINKSelect(1);
    return 1;
  }
  if (link == nullptr) return 0;
  for (ALink* child : children_) {
    if (child == link) {
      child->LINKSelect(select != 0);
      return 1;
    }
    if (auto* folder = dynamic_cast<AFolder*>(child); folder != nullptr) {
      if (folder->SelectLink(link, select)) {
        folder->LINKSelect(select != 0);
        return 1;
      }
    }
  }
  return 0;
}

AFolder* AFolder::Activate() {
  LINKEnable(0);
  bool any = false;
  for (ALink* child : children_) {
    if (auto* folder = dynamic_cast<AFolder*>(child)) {
      folder->Activate();
      any = any || folder->LINKActive();
    } else if (child->LINKActive()) {
      any = true;
    }
  }
  if (any) LINKEnable(1);
  return this;
}

void AFolder::SerializeFolder(CArchive& ar) {
  if (ar.IsStoring()) {
    ar.WriteClass(&ALink::classALink);
    SerializeLinkFields(ar);
    ar.WriteCount(static_cast<DWORD>(children_.GetCount()));
    for (ALink* child : children_) ar.WriteObject(child, child->GetRuntimeClass());
    return;
  }
  ar.ReadClass(&ALink::classALink);
  SerializeLinkFields(ar);
  const DWORD count = ar.ReadCount();
  for (DWORD i = 0; i < count; ++i) {
    BOOL is_new = FALSE;
    CObject* object = ar.ReadObject(&ALink::classALink, &is_new);
    if (object == nullptr) continue;
    if (!is_new) throw CArchiveException(CArchiveException::badIndex);
    children_.Add(static_cast<ALink*>(object));
  }
}

void AFolder::Serialize(CArchive& ar) { SerializeFolder(ar); }

void AFolder::TakeOver(AFolder& from) {
  static_cast<ALink&>(*this) = static_cast<const ALink&>(from);
  for (ALink* child : from.children_) children_.Add(child);
  from.children_.RemoveAll();
}
