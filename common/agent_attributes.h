// The attribute-name list every agent hands the host: a table of 32-bit
// offsets from the buffer's start, one per name, then the names with their
// NULs. Offsets are little-endian; a name runs to its NUL or the buffer's
// end.
//
// An object's attribute record (an agent's readObjectAttributes, the
// converter's GET_ATTR), an ACDR record:
//   u32 count, then per attribute: string name, string value, u32 type
//   (0 kept in the data record only, 1 indexed only, 2 both)
// The number of attributes read is the count that comes with the record.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/export.h"

struct AgentAttribute {
  std::string name;
  std::string value;
  uint32_t type = 0;
};

// Reads `count` attributes after the record's own count word.
// Throws ACDR (status 5) when the record holds fewer.
TIV_CMN_EXPORT std::vector<AgentAttribute> ReadAttributeRecord(const std::string& record,
                                                               uint32_t count);

// Sets *needed to the list's size. When `buffer` holds it, writes the list,
// sets *count to `n` and returns true; else writes nothing and returns false.
TIV_CMN_EXPORT bool WriteAttributeNames(const char* const* names, uint32_t n, char* buffer,
                                        uint32_t size, uint32_t* needed, uint32_t* count);

struct AGENT_VECTORS;

// The `count` names of a list of `size` bytes, lower-cased, in list order.
// An offset at or past the end names nothing; a table longer than the
// buffer yields no names.
TIV_CMN_EXPORT std::vector<std::string> DecodeAttributeNames(const char* buffer, uint32_t size,
                                                             uint32_t count);

// Asks an agent for its list (slot 18) and decodes it. No names when the
// agent has no such entry, fails, or asks for more than a megabyte.
TIV_CMN_EXPORT std::vector<std::string> ReadAttributeNames(AGENT_VECTORS* vectors);
