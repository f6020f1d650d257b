// The disk-full texts of the indexer (see disk_full.h).
#include "indexer/disk_full.h"

#include <cstdio>

#include "index/AIdxException.h"
#include "indexer/indexer_settings.h"
#include "platform/files/diskspace.h"
#include "platform/files/paths.h"

namespace indexer {

namespace {

constexpr uint32_t kErrorDiskFull = 112;
constexpr uint64_t kMb = 1048576;
constexpr size_t kFaultTextMax = 512;

std::string Megabytes(uint64_t bytes) {
  char buf[48];
  std::snprintf(buf, sizeof buf, "%llu.%u", static_cast<unsigned long long>(bytes / kMb),
                static_cast<unsigned>((bytes % kMb) * 10 / kMb));
  return buf;
}

}  // namespace

std::string IndexFolderOrDefault(const std::string& folder) {
  if (!folder.empty()) return folder;
  std::string dir = GetIndexDirectory();
  if (dir.empty()) dir = lumora::DefaultIndexDir();
  return dir;
}

std::string DiskFullText(const std::string& index_folder, uint64_t free_bytes,
                         uint32_t floor_bytes) {
  std::string text = "The disk of the index folder " + index_folder + " is full: there is only " +
                     Megabytes(free_bytes) + " MB of free space";
  if (floor_bytes != 0) {
    text += ", and Lumora Trovix Indexer needs a minimum of " + Megabytes(floor_bytes) + " MB";
  }
  return text + ".";
}

bool IsDiskFullFault(const AIdxException& e) { return e.m_extra == kErrorDiskFull; }

std::string FaultText(const AIdxException& e, const std::string& index_folder) {
  char text[kFaultTextMax] = {};
  e.GetErrorMessage(text, sizeof text);
  std::string message = text;
  if (IsDiskFullFault(e)) {
    uint64_t free_bytes = 0;
    lumora::FreeBytesAvailable(index_folder, &free_bytes);
    message += "\n\n" + DiskFullText(index_folder, free_bytes, 0);
  }
  return message;
}

}  // namespace indexer
