// Request files behind the links of offline pages: the launcher's ".trovix"
// files, made in the data folder's "other" folder with the prefix "LMT".
//
// Format (little-endian):
//   kind  fixed32  0 show the link in the bar, 1 quick view, 2 launch the
//                  object string in its application
//   text  bytes    to the end of the file, no terminator
#pragma once

#include <cstdint>
#include <string>

#include "dispatcher/export.h"
#include "platform/mfc/CString.h"

inline constexpr uint32_t kRequestShow = 0;
inline constexpr uint32_t kRequestQuickView = 1;
inline constexpr uint32_t kRequestLaunch = 2;

// The file's bytes.
DISPATCHER_EXPORT std::string EncodeRequestFile(uint32_t kind, const CString& text);
// Writes a new request file; its path, or empty when it could not be made.
// The first call deletes the request files of earlier runs.
DISPATCHER_EXPORT CString WriteRequestFile(uint32_t kind, const CString& text);
// Whether result links may become request files: the bar's
// "DisableOfflineFile" is 0 or missing (read once per process).
DISPATCHER_EXPORT bool OfflineFilesAllowed();
