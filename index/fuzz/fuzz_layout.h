// The byte layout through which the index fuzz targets take a whole index
// folder as one input, and its writer for the seed maker.
//
//   input  := entry*
//   entry  := u8 n, n bytes name, u32 little-endian size, size bytes content
//
// A size beyond the input's end takes what remains. A name is kept only when
// it is 1..32 characters of [A-Za-z0-9._-], does not start with '.' and has
// no "..": fuzzed names never leave the scratch folder. Entries with other
// names are skipped; a later entry of a name replaces an earlier one. At
// most kMaxFiles entries are read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

#include "platform/coding.h"

namespace lumora::idx::fuzz {

constexpr size_t kMaxNameLength = 32;
constexpr size_t kMaxFiles = 64;

inline bool IsScratchName(const std::string& name) {
  if (name.empty() || name.size() > kMaxNameLength || name[0] == '.') return false;
  if (name.find("..") != std::string::npos) return false;
  for (char c : name) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
              c == '.' || c == '_' || c == '-';
    if (!ok) return false;
  }
  return true;
}

// Splits the input into files by name.
inline std::map<std::string, std::string> SplitFiles(const uint8_t* data, size_t size) {
  std::map<std::string, std::string> files;
  size_t pos = 0;
  for (size_t count = 0; count < kMaxFiles && pos < size; ++count) {
    size_t n = data[pos++];
    if (n > size - pos) break;
    std::string name(reinterpret_cast<const char*>(data + pos), n);
    pos += n;
    size_t len = 0;
    if (size - pos >= 4) {
      len = DecodeFixed32(reinterpret_cast<const char*>(data + pos));
      pos += 4;
    } else {
      pos = size;
    }
    if (len > size - pos) len = size - pos;
    std::string content(reinterpret_cast<const char*>(data + pos), len);
    pos += len;
    if (IsScratchName(name)) files[name] = std::move(content);
  }
  return files;
}

inline std::string JoinFiles(const std::map<std::string, std::string>& files) {
  std::string out;
  for (const auto& [name, content] : files) {
    out.push_back(static_cast<char>(name.size()));
    out += name;
    char len[4];
    EncodeFixed32(len, static_cast<uint32_t>(content.size()));
    out.append(len, 4);
    out += content;
  }
  return out;
}

}  // namespace lumora::idx::fuzz
