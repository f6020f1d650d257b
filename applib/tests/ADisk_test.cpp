#include "applib/ADisk.h"

#include <gtest/gtest.h>

#include "platform/testing/test_root.h"

namespace {

class FixedDisk : public ADisk {
 public:
  FixedDisk(uint64_t free, bool ok) : ADisk("/"), free_(free), ok_(ok) {}

 protected:
  bool QueryFreeBytes(uint64_t* bytes) const override {
    *bytes = free_;
    return ok_;
  }

 private:
  uint64_t free_;
  bool ok_;
};

TEST(ADiskTest, ThresholdHoldsOnlyBelowFourGigabytes) {
  constexpr uint64_t kGB = 1024ull * 1024 * 1024;
  struct Case {
    uint64_t free;
    bool ok;
    uint32_t threshold;
    bool below;
  } cases[] = {
      {5 * kGB, true, 0xFFFFFFFF, false}, {5 * kGB, true, 0, false},
      {4 * kGB, true, 0xFFFFFFFF, false}, {4 * kGB - 1, true, 0xFFFFFFFF, true},
      {3500000, true, 3670016, true},     {3670016, true, 3670016, true},
      {3670017, true, 3670016, false},    {7 * kGB, false, 100, true},  // failed call: 0 free
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.free);
    const FixedDisk disk(c.free, c.ok);
    EXPECT_EQ(c.ok ? c.free : 0, disk.GetTotalFreeSpace());
    EXPECT_EQ(c.below, disk.IsFreeSpaceBelowThresh(c.threshold));
  }
}

TEST(ADiskTest, AsksTheFileSystemOfAPathOrItsParent) {
  const ADisk root(lumora::testing::TestRoot().c_str());
  EXPECT_GT(root.GetTotalFreeSpace(), 0u);
  const ADisk missing((lumora::testing::TestRoot() + "/not/yet/made").c_str());
  EXPECT_GT(missing.GetTotalFreeSpace(), 0u);
}

}  // namespace
