// Request files (".trovix"): what the dispatcher writes behind the result
// links of offline pages and the launcher reads. Both sides use this codec.
//
// Format:
//   type  fixed32 little-endian  0 show the text in the bar, 1 the same
//                                with the launcher hidden, 2 open the object
//                                string in its application
//   text  bytes                  to the end of the file, no terminator
//
// The reader takes byte 0 alone as the type and the text up to the first
// zero byte; a file of 4 bytes or fewer carries an empty text. A file over
// kMaxRequestFile bytes is not read at all.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "applib/export.h"
#include "platform/mfc/CString.h"

inline constexpr uint32_t kRequestShow = 0;
inline constexpr uint32_t kRequestQuickView = 1;
inline constexpr uint32_t kRequestLaunch = 2;
inline constexpr size_t kMaxRequestFile = 64 * 1024;

struct RequestFile {
  uint32_t type = 0;
  CString text;
};

// The file's bytes.
TIVLIB_EXPORT std::string EncodeRequestFile(uint32_t type, const CString& text);
// Decodes a whole file's bytes; false when there is no type byte or the
// file is over kMaxRequestFile.
TIVLIB_EXPORT bool DecodeRequestFile(const char* data, size_t size, RequestFile* out);
// Reads and decodes the file at `path` when it is a file of `folder`,
// judged on the file opened and read from that handle
// (lumora::OpenFileWithin); false when it is not, cannot be read, or is
// over kMaxRequestFile (nothing beyond that is read).
TIVLIB_EXPORT bool ReadRequestFile(const std::string& path, const std::string& folder,
                                   RequestFile* out);
