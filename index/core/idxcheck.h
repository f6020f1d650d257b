// The index checker: verifies that an index folder's current generation is
// whole and consistent. Tests call it after every fault; the idxcheck
// program runs it on a folder.
//
// It checks: the dataset reads and passes the open rules; every used slot's
// word file decodes, its words ascend, lie in their bucket and have
// ascending locations not above maxloc; its ".2" counts agree with the
// postings; its sub-indexes decode and point into their files; every used
// data file's records decode, agree with its ".1" and ".2" tables, and each
// document is found again by its first location.
#pragma once

#include <string>

#include "index/export.h"

namespace lumora::idx {

// 0 when the index is sound; -1 with one line per problem in *report.
TIV_IDX_EXPORT int qe4_check(const std::string& dir, std::string* report);

}  // namespace lumora::idx
