// AFieldList: the field names a query may use, each with its code: positive
// for a field a term may rank by, negative for a filter field; 0 is never
// stored and means "absent" to Find. Names are ordered by unsigned bytes and
// compared exactly (case-sensitive).
#pragma once

#include <cstdint>
#include <map>
#include <ostream>
#include <string>

#include "applib/export.h"
#include "platform/mfc/CString.h"

class TIVLIB_EXPORT AFieldList {
 public:
  AFieldList() = default;
  AFieldList(const AFieldList&) = default;
  AFieldList& operator=(const AFieldList&) = default;
  virtual ~AFieldList();

  // Adds the name when absent; an existing entry keeps its code.
  void Insert(const CString& name, int32_t code);
  int32_t Find(const CString& name) const;
  // Adds the other list's names that are absent; a name present with
  // another code gets code 1.
  AFieldList& Merge(const AFieldList& other);
  AFieldList& operator+=(const AFieldList& other) { return Merge(other); }
  AFieldList operator+(const AFieldList& other) const {
    AFieldList sum(*this);
    return sum.Merge(other);
  }
  // "name, code" per line, in name order.
  void PrintItemList(std::ostream& out) const;

  size_t size() const { return fields_.size(); }

 private:
  std::map<std::string, int32_t> fields_;
};
