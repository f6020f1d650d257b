// What the query parser asks of a field list: the code of a field name.
// 0 means the name is no field; a positive code marks a field whose terms may
// rank; a negative code marks a filter field whose terms always restrict the
// search and never rank. Field lists implement this so the parser needs
// nothing else of them.
#pragma once

#include <cstdint>
#include <string_view>

#include "common/export.h"

class TIV_CMN_EXPORT AFieldLookup {
 public:
  virtual ~AFieldLookup() = default;
  // Exact, case-sensitive match.
  virtual int32_t FieldCode(std::string_view name) const = 0;
};

// A lookup that knows no fields.
class TIV_CMN_EXPORT ANoFields : public AFieldLookup {
 public:
  int32_t FieldCode(std::string_view) const override { return 0; }
};
