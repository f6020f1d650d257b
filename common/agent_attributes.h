// The attribute-name list every agent hands the host: a table of 32-bit
// offsets from the buffer's start, one per name, then the names with their
// NULs.
#pragma once

#include <cstdint>

#include "common/export.h"

// Sets *needed to the list's size. When `buffer` holds it, writes the list,
// sets *count to `n` and returns true; else writes nothing and returns false.
TIV_CMN_EXPORT bool WriteAttributeNames(const char* const* names, uint32_t n, char* buffer,
                                        uint32_t size, uint32_t* needed, uint32_t* count);
