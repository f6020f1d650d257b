// Byte substitution: one fixed table maps every byte value to another. The
// table is a permutation, so the substitution can be undone by its inverse
// (strDecrypt). It hides text from a casual look; it is not encryption.
#pragma once

#include "foundry/export.h"
#include "platform/mfc/CString.h"

FOUNDRY_EXPORT char charEncrypt(char c);
// Replaces each of the length bytes in place, last byte first; returns
// length, or 0 for a null buffer or a negative length.
FOUNDRY_EXPORT int strEncrypt(char* buffer, int length);
FOUNDRY_EXPORT CString strEncrypt(CString text);
// The inverse of the substitution.
FOUNDRY_EXPORT char charDecrypt(char c);
FOUNDRY_EXPORT CString strDecrypt(CString text);
