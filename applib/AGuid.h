// AGuid: an installation identifier kept as a string value in the settings
// store, by default the value "GUID" of SOFTWARE\Lumora\Trovix under
// HKEY_LOCAL_MACHINE. A missing identifier stays missing until Create.
#pragma once

#include "applib/ARegEdit.h"
#include "applib/export.h"
#include "platform/mfc/CString.h"

class TIVLIB_EXPORT AGuid {
 public:
  static constexpr char kNoValue[] = "No Value";

  // Opens the key with create. Throws CUserException when the key cannot be
  // opened or the value holds nothing.
  explicit AGuid(const char* value_name = "GUID", const char* key_path = "SOFTWARE\\Lumora\\Trovix",
                 HKEY root = HKEY_LOCAL_MACHINE);

  // The value's current text, empty when missing.
  operator CString() const;  // NOLINT
  explicit operator bool() const;
  // Makes a new random identifier ("{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}",
  // upper-case hexadecimal) and stores it; false when no random bytes could
  // be had.
  bool Create();

 private:
  ARegEdit key_;
  CString value_name_;
};
