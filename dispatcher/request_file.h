// Request files behind the links of offline pages: the launcher's ".trovix"
// files, made in the data folder's "other" folder with the prefix "LMT".
// Their format is applib/request_file_codec.h, which the launcher reads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "applib/request_file_codec.h"
#include "dispatcher/export.h"
#include "platform/mfc/CString.h"

// The most request files kept at once: more than one page's links.
inline constexpr size_t kMaxRequestFiles = 1024;

// The request file for (kind, text): its path, or empty when it could not be
// made. The same request gets the file made for it before, so a page shown
// again makes no new files; when a new file would pass kMaxRequestFiles,
// the least recently used one is removed (a link to it then does nothing).
// The first call deletes the request files of earlier runs.
DISPATCHER_EXPORT CString WriteRequestFile(uint32_t kind, const CString& text);
// Whether result links may become request files: the bar's
// "DisableOfflineFile" is 0 or missing (read once per process).
DISPATCHER_EXPORT bool OfflineFilesAllowed();
