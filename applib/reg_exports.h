// The registry functions that callers load from the library by name. None
// of them creates a key: a missing key is reported, never made.
#pragma once

#include <map>

#include "applib/ARegValue.h"
#include "applib/export.h"
#include "platform/mfc/CString.h"
#include "platform/mfc/CStringArray.h"
#include "platform/settings/registry.h"

// Value name -> a new ARegValue that the caller owns and deletes.
using ARegValueMap = std::map<CString, ARegValue*>;

extern "C" {

// The subkey names of root\path in a new array that the caller deletes;
// null when the key does not exist.
TIVLIB_EXPORT CStringArray* EnumSubkeys(HKEY root, const char* path);
// Sets an entry of `values` for every value of root\path. 1 when every value
// was read; 0 when the key does not exist or a value fails to read (one of
// more than 2,096 bytes among them), keeping the values read before it.
TIVLIB_EXPORT int EnumValues(HKEY root, const char* path, ARegValueMap& values);
// Reads the value into buffer when it fits: 1 with *size the bytes read.
// Otherwise 0 with the buffer untouched and *size the size needed (0 when
// the key or value is missing); a failed read sets the thread's last error.
TIVLIB_EXPORT int GetRegValue(HKEY root, const char* path, const char* value, BYTE* buffer,
                              DWORD buffer_size, DWORD* size);

}  // extern "C"
