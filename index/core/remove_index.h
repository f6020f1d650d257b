// RemoveIndexFiles, the export that the uninstaller loads by name: removes
// an index's files from its folder and nothing else.
#pragma once

#include "index/export.h"

extern "C" {
// Removes the component files that the dataset of `dir` names, then the
// dataset file, its copies and the engine's lock files; files the dataset
// does not name stay, and so does the folder. 0, or -1 when there is no dataset or it stays.
TIV_IDX_EXPORT int RemoveIndexFiles(const char* dir);
}
