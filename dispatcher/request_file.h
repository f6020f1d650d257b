// Request files behind the links of offline pages: the launcher's ".trovix"
// files, made in the data folder's "other" folder with the prefix "LMT".
// Their format is applib/request_file_codec.h, which the launcher reads.
#pragma once

#include <cstdint>
#include <string>

#include "applib/request_file_codec.h"
#include "dispatcher/export.h"
#include "platform/mfc/CString.h"

// Writes a new request file; its path, or empty when it could not be made.
// The first call deletes the request files of earlier runs.
DISPATCHER_EXPORT CString WriteRequestFile(uint32_t kind, const CString& text);
// Whether result links may become request files: the bar's
// "DisableOfflineFile" is 0 or missing (read once per process).
DISPATCHER_EXPORT bool OfflineFilesAllowed();
