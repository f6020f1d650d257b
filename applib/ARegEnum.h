// ARegEnum and ARegEnumValues: the subkey names, or the value names, of one
// key, read once at construction (the key opened without create). A key that
// cannot be opened gives a Count of 0.
#pragma once

#include <vector>

#include "applib/ARegEdit.h"
#include "applib/export.h"
#include "platform/mfc/CString.h"

class TIVLIB_EXPORT ARegEnum {
 public:
  ARegEnum(const char* path, HKEY root);

  int Count() const { return static_cast<int>(names_.size()); }
  // The name at `index`; empty out of range.
  CString operator[](int index) const;
  // The subkey at `index` (with `subpath` below it when not null), opened
  // under the enumerated key by `create`; a closed ARegEdit out of range.
  ARegEdit operator()(int index, const char* subpath, bool create) const;

 private:
  ARegEdit key_;
  std::vector<CString> names_;
};

class TIVLIB_EXPORT ARegEnumValues {
 public:
  ARegEnumValues(const char* path, HKEY root);

  int Count() const { return static_cast<int>(names_.size()); }
  // The value name at `index`; empty out of range.
  CString operator[](int index) const;
  // The value at `index` of the enumerated key; out of range, a value with
  // no key and an empty name, whose reads are empty.
  ARegEditKey operator()(int index) const;

 private:
  ARegEdit key_;
  std::vector<CString> names_;
};
