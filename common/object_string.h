// Object strings: an agent type and an object handle as printable text, so a
// document can be named in a link or a request and found again.
//
// Grammar: upper-case hexadecimal, two digits per byte, high digit first:
//   8 digits   agent type, its 4 bytes least significant first
//   8 digits   the handle's size word, the same way
//   2 x size   the handle's data bytes
// So agent 1 with the bytes 41 42 00 is "0100000003000000414200".
#pragma once

#include <cstdint>

#include "common/agent_contract.h"
#include "common/export.h"
#include "platform/mfc/CString.h"

// Appends the object string of (type, handle) to text.
TIV_CMN_EXPORT void ObjectToObjectString(uint32_t type, const OBJECT_HANDLE* handle, CString& text);

// Decodes an object string into the type and a new handle of size + 4 bytes,
// which the caller frees with FreeObjectHandle. Returns 1, or 0 (handle set
// to null) when the text is shorter than its size word says.
TIV_CMN_EXPORT int ObjectStringToObject(const char* text, uint32_t* type, OBJECT_HANDLE** handle);

TIV_CMN_EXPORT void FreeObjectHandle(OBJECT_HANDLE* handle);
