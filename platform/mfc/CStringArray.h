// CStringArray: the class library's growable array of CString, indexed by
// int. Out-of-range reads are a programming error (asserted); Add grows
// the array.
#pragma once

#include <vector>

#include "platform/export.h"
#include "platform/mfc/CObject.h"
#include "platform/mfc/CString.h"

class PLATFORM_EXPORT CStringArray : public CObject {
 public:
  CStringArray() = default;
  CStringArray(const CStringArray&) = default;
  CStringArray& operator=(const CStringArray&) = default;

  int GetSize() const { return static_cast<int>(items_.size()); }
  int GetCount() const { return GetSize(); }
  int GetUpperBound() const { return GetSize() - 1; }
  bool IsEmpty() const { return items_.empty(); }
  void SetSize(int size) { items_.resize(size > 0 ? size : 0); }
  void RemoveAll() { items_.clear(); }

  const CString& GetAt(int i) const;
  CString& ElementAt(int i);
  void SetAt(int i, const CString& s) { ElementAt(i) = s; }
  const CString& operator[](int i) const { return GetAt(i); }
  CString& operator[](int i) { return ElementAt(i); }

  // Returns the new element's index.
  int Add(const CString& s);

  // A count (CArchive::WriteCount), then each string.
  void Serialize(CArchive& ar) override;

 private:
  std::vector<CString> items_;
};
