#include "foundry/AFile.h"

#include <cstring>

#include "platform/files/fs.h"

AFile::AFile(const char* text, int length)
    : path_(text && length > 0 ? CString(text, static_cast<int>(strnlen(text, length)))
                               : CString()) {}

AFile::~AFile() = default;

int AFile::Exists() const { return lumora::StatPath(path_.str()) == lumora::PathKind::kFile; }

int AFile::IsLocked() const { return lumora::IsFileLocked(path_.str()) ? 1 : 0; }
