#include "platform/mfc/CStringArray.h"

#include <cassert>

#include "platform/mfc/CArchive.h"

const CString& CStringArray::GetAt(int i) const {
  assert(i >= 0 && i < GetSize());
  return items_[i];
}

CString& CStringArray::ElementAt(int i) {
  assert(i >= 0 && i < GetSize());
  return items_[i];
}

int CStringArray::Add(const CString& s) {
  items_.push_back(s);
  return GetUpperBound();
}

void CStringArray::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    ar.WriteCount(static_cast<DWORD>(items_.size()));
    for (const CString& s : items_) ar << s;
  } else {
    DWORD n = ar.ReadCount();
    items_.clear();
    // Grown as strings arrive: the count comes from outside.
    for (DWORD i = 0; i < n; ++i) {
      CString s;
      ar >> s;
      items_.push_back(std::move(s));
    }
  }
}
