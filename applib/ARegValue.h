// ARegValue: one value read by EnumValues: its type and a copy of its data.
// A REG_SZ value's copy has one NUL byte added after the data, so it can be
// read as a C string even when stored without its terminator.
#pragma once

#include <vector>

#include "applib/export.h"
#include "platform/mfc/CObject.h"
#include "platform/win_types.h"

class TIVLIB_EXPORT ARegValue : public CObject {
 public:
  ARegValue(DWORD type, const BYTE* data, DWORD count);
  ~ARegValue() override = default;

  DWORD type() const { return type_; }
  const std::vector<BYTE>& data() const { return data_; }

 private:
  DWORD type_;
  std::vector<BYTE> data_;
};
