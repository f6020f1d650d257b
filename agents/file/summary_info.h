// The summary information of compound (structured storage) documents: the
// "\005SummaryInformation" stream's first property section, read through
// libgsf, and its string properties title (2), subject (3), author (4),
// keywords (5), comments (6) and template (7).
//
// Stream layout (little-endian): u16 byte order, u16 format, u32 system,
// 16-byte class id, u32 section count, then per section a 16-byte format id
// and a u32 offset (the first at bytes 28..47). A section: u32 size, u32
// property count, then count pairs (u32 id, u32 offset from the section's
// start); a string property (type 30) is u32 type, u32 length, then length
// bytes ending in a NUL. Every offset and length is checked against the
// section and the stream; values that do not fit are skipped.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace file_agent {

struct SummaryInformation {
  std::string title, subject, author, keywords, comments, templ;
};

// nullopt when the file is not a compound file or has no readable stream.
std::optional<SummaryInformation> ReadSummaryInformation(const std::string& path);
// The same of the open file `fd`, which is read and not opened by name.
std::optional<SummaryInformation> ReadSummaryInformation(int fd);

// The properties of a stream's bytes; nullopt when its header is broken.
std::optional<SummaryInformation> ParseSummaryStream(const unsigned char* data, size_t size);

}  // namespace file_agent
