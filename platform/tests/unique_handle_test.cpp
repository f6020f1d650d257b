#include "platform/kernel/unique_handle.h"

#include <gtest/gtest.h>

#include <utility>

namespace {

// A named object lives while a handle or a view of it does: each owner
// closes what it holds once, a moved-from owner nothing.
TEST(UniqueHandleTest, OwnersCloseWhatTheyHoldOnce) {
  constexpr char kName[] = "Owned.Block";
  lumora::UniqueView kept;
  {
    lumora::UniqueHandle mapping(
        CreateFileMapping(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, kName));
    ASSERT_TRUE(mapping);
    lumora::UniqueView view = lumora::MapView(mapping.get(), FILE_MAP_ALL_ACCESS, 4096);
    ASSERT_TRUE(view);
    view.get()[0] = 'x';
    kept = std::move(view);
    EXPECT_FALSE(view);
    lumora::UniqueHandle moved = std::move(mapping);
    EXPECT_FALSE(mapping);
  }
  // The view alone keeps the block, and its name; with the last view gone,
  // so is the block.
  {
    const lumora::UniqueView again = lumora::MapNamedBlock(kName, FILE_MAP_READ, 4096);
    ASSERT_TRUE(again);
    EXPECT_EQ(again.get()[0], 'x');
  }
  kept.reset();
  EXPECT_FALSE(lumora::MapNamedBlock(kName, FILE_MAP_READ, 4096));

  lumora::UniqueHandle mutex(CreateMutex(nullptr, FALSE, "Owned.Mutex"));
  ASSERT_TRUE(mutex);
  mutex.reset();
  EXPECT_EQ(OpenMutex(MUTEX_ALL_ACCESS, FALSE, "Owned.Mutex"), nullptr);
}

TEST(UniqueHandleTest, ANamedBlockThatIsNotThereMapsToNothing) {
  EXPECT_FALSE(lumora::MapNamedBlock("Owned.Absent", FILE_MAP_READ, 4096));
  EXPECT_FALSE(lumora::MapView(nullptr, FILE_MAP_READ, 4096));
}

}  // namespace
