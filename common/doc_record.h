// The document data record that the indexer stores with every document and
// the index's readers (result texts, purge) read back.
//
// Grammar (little-endian; every scalar and string length is aligned to its
// size from the record's start, the padding written as zero bytes and
// skipped by readers, as the record encoder ACDR lays records out):
//
//   record  := u16 version (kDocRecordVersion)
//              pad to 4, u32 agent type
//              u32 flags (always 0)
//              string summary, title, location, author, subject
//              pad to 4, u32 n, then n x (string name, string value)
//   string  := pad to 4, u32 L, then L bytes: the text and its NUL
//
// A text is written up to its first NUL. A reader takes a string's text up
// to its first NUL within its L bytes; L = 0 reads as "". This layout is
// stored in the index and should not be changed.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/export.h"

inline constexpr uint16_t kDocRecordVersion = 48;

struct DocRecord {
  uint16_t version = kDocRecordVersion;
  uint32_t agent_type = 0;
  uint32_t flags = 0;
  std::string summary, title, location, author, subject;
  std::vector<std::pair<std::string, std::string>> pairs;

  bool operator==(const DocRecord&) const = default;
};

TIV_CMN_EXPORT std::string EncodeDocRecord(const DocRecord& record);

// How much of a record a reader needs: the version and agent type; those,
// the flags, the summary, title and location; or all of it.
enum class DocRecordPart { kAgent, kShown, kWhole };

// Decodes `bytes` up to `part` into *out; the bytes after it are not looked
// at. False when they do not hold it whole (*out then partly set).
TIV_CMN_EXPORT bool DecodeDocRecord(std::string_view bytes, DocRecordPart part, DocRecord* out);
