#include "applib/ARegValue.h"

#include "platform/settings/registry.h"

ARegValue::ARegValue(DWORD type, const BYTE* data, DWORD count)
    : type_(type), data_(data, data + (data ? count : 0)) {
  if (type == REG_SZ) data_.push_back(0);
}
