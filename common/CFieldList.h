// CField and CFieldList: the older parser's field list, a list of owned
// (name, code) fields; a name's code is that of its first field, matched
// exactly (case matters), 0 when there is none. Negative codes mark filter
// fields (common/field_lookup.h).
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "common/export.h"
#include "common/field_lookup.h"
#include "platform/mfc/CObject.h"
#include "platform/mfc/CString.h"

class TIV_CMN_EXPORT CField : public CObject {
 public:
  CField(const CString& name, int code) : name_(name), code_(code) {}
  const CString& Name() const { return name_; }
  int Code() const { return code_; }

 private:
  CString name_;
  int code_;
};

class TIV_CMN_EXPORT CFieldList : public CObject, public AFieldLookup {
 public:
  CFieldList() = default;
  CFieldList(const CFieldList&) = delete;
  CFieldList& operator=(const CFieldList&) = delete;

  // Appends a new field.
  void Add(const CString& name, int code);
  // Appends `field`, which the list then owns.
  void AddField(CField* field);
  // Removes `field` (by identity) and deletes it: 1 when it was in the
  // list, 0 otherwise.
  int RemoveField(CField* field);
  int Lookup(std::string_view name) const;
  size_t GetCount() const { return fields_.size(); }
  const CField& GetAt(size_t i) const { return *fields_[i]; }

  int32_t FieldCode(std::string_view name) const override { return Lookup(name); }

 private:
  std::vector<std::unique_ptr<CField>> fields_;
};
