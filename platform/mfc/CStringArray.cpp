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

void CStringArray::SetAtGrow(int i, const CString& s) {
  assert(i >= 0);
  if (i >= GetSize()) items_.resize(i + 1);
  items_[i] = s;
}

int CStringArray::Add(const CString& s) {
  items_.push_back(s);
  return GetUpperBound();
}

void CStringArray::InsertAt(int i, const CString& s, int count) {
  assert(i >= 0 && count >= 0);
  if (i > GetSize()) items_.resize(i);
  items_.insert(items_.begin() + i, count, s);
}

void CStringArray::RemoveAt(int i, int count) {
  assert(i >= 0 && count >= 0 && i + count <= GetSize());
  items_.erase(items_.begin() + i, items_.begin() + i + count);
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
