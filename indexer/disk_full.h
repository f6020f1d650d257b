// What the indexer says when the disk of the index folder is full: below
// the crawl's floor (kDiskFloorBytes), and when the index engine could not
// write for want of space. Both name the index folder, so that the user
// knows which disk to clear.
#pragma once

#include <cstdint>
#include <string>

class AIdxException;

namespace indexer {

// The index folder the runs use: `folder`, else the "IndexDirectory"
// setting, else the default index folder.
std::string IndexFolderOrDefault(const std::string& folder);

// "The disk of the index folder F is full: ..." with the free space in
// megabytes to one decimal (truncated); with a floor (non-zero) the
// minimum the indexer needs follows.
std::string DiskFullText(const std::string& index_folder, uint64_t free_bytes,
                         uint32_t floor_bytes);

// True when the engine's fault is a failed write on a full disk (its extra
// code is ERROR_DISK_FULL).
bool IsDiskFullFault(const AIdxException& e);

// The user message of an engine fault: the engine's own text, and for a
// full disk the folder and its free space after it.
std::string FaultText(const AIdxException& e, const std::string& index_folder);

}  // namespace indexer
