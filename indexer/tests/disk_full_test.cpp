// The disk-full texts: below the floor and after an engine write that found
// the disk full, each naming the index folder; other engine faults keep the
// engine's own text.
#include "indexer/disk_full.h"

#include <gtest/gtest.h>

#include <string>

#include "index/AIdxException.h"
#include "indexer/CIndex.h"
#include "platform/files/diskspace.h"

namespace indexer {
namespace {

TEST(DiskFull, TextNamesTheFolderItsFreeSpaceAndTheFloor) {
  EXPECT_EQ(DiskFullText("/data/index", 1572864, kDiskFloorBytes),
            "The disk of the index folder /data/index is full: there is only 1.5 MB of free "
            "space, and Lumora Trovix Indexer needs a minimum of 3.5 MB.");
  EXPECT_EQ(DiskFullText("/i", 0, 0),
            "The disk of the index folder /i is full: there is only 0.0 MB of free space.");
}

TEST(DiskFull, OnlyAWriteOnAFullDiskIsTold) {
  struct ProbeGuard {
    ~ProbeGuard() { lumora::SetFreeSpaceProbeForTest(nullptr); }
  } guard;
  lumora::SetFreeSpaceProbeForTest([](const std::string&, uint64_t* bytes) {
    *bytes = 157286;  // 0.15 MB
    return true;
  });
  static const struct {
    int fault;
    uint32_t extra;
    bool disk_full;
    const char* engine_text;
  } kCases[] = {
      {lumora::idx::kFaultWrite, 112, true, "insufficient disk space"},
      {lumora::idx::kFaultCheckpoint, 112, true, "insufficient disk space"},
      {lumora::idx::kFaultWrite, 31, false, "insufficient disk space"},
      {lumora::idx::kFaultMemory, 8, false, "insufficient memory"},
      {lumora::idx::kFaultCorrupt, 0, false, "corrupted"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.fault * 1000 + c.extra);
    try {
      ThrowIdxQe4Exception(c.fault, c.extra, "/x/index/file", __FILE__, __LINE__);
    } catch (AIdxException* e) {
      EXPECT_EQ(IsDiskFullFault(*e), c.disk_full);
      const std::string text = FaultText(*e, "/x/index");
      EXPECT_NE(text.find(c.engine_text), std::string::npos) << text;
      const size_t told = text.find(
          "The disk of the index folder /x/index is full: there is "
          "only 0.1 MB of free space.");
      EXPECT_EQ(told != std::string::npos, c.disk_full) << text;
    }
  }
}

}  // namespace
}  // namespace indexer
