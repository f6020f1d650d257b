#include "applib/ADisk.h"

#include "platform/files/diskspace.h"

ADisk::ADisk(const char* path) : root_path_(path) {}

bool ADisk::QueryFreeBytes(uint64_t* bytes) const {
  return lumora::FreeBytesAvailable(root_path_.str(), bytes);
}

uint64_t ADisk::GetTotalFreeSpace() const {
  uint64_t bytes = 0;
  return QueryFreeBytes(&bytes) ? bytes : 0;
}

bool ADisk::IsFreeSpaceBelowThresh(uint32_t threshold) const {
  const uint64_t free = GetTotalFreeSpace();
  return free <= UINT32_MAX && free <= threshold;
}
