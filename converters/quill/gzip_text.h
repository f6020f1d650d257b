// The file inside a gzip-compressed file (RFC 1952), read through zlib.
// A file of several members (as `cat a.gz b.gz` makes) gives them joined;
// bytes after the last member are ignored, as gzip does.
//
// Input is hostile: what is inflated is bounded by the caller's cap, so a
// small file that inflates to gigabytes costs no more than the cap.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quill {

// Inflated bytes kept of one gzip file; past this its text is what the
// first part gives, as for any document read whole.
inline constexpr size_t kMaxInflatedBytes = 64u << 20;

// True when `bytes` opens as a gzip member of the deflate method.
bool IsGzip(std::string_view bytes);

// Inflates `gz` into `*out`, keeping at most `cap` bytes (the rest is not
// inflated). False when a member is corrupt, cut short or fails its check;
// *out then holds nothing. Throws std::bad_alloc when memory runs out and
// ExtractError when zlib cannot start inflating at all.
bool Gunzip(std::string_view gz, size_t cap, std::string* out);

}  // namespace quill
