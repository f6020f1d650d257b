// The quick viewer's temporary copies of local documents. They live in a
// private folder of their own under the data folder, never in a folder that
// other users or programs share, and are named "TIV*.tmp"; the server stop
// deletes them.
#pragma once

#include <string>

#include "dispatcher/export.h"

// <BasePath>/other/viewer/, with its trailing "/".
DISPATCHER_EXPORT std::string TempCopiesFolder();
// Deletes this user's regular files "TIV*.tmp" of that folder (links and
// other names stay). Returns how many were deleted.
DISPATCHER_EXPORT int DeleteTempCopies();
