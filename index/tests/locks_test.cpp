#include "index/file/locks.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "index/AIdxException.h"
#include "index/tests/test_util.h"
#include "platform/testing/test_root.h"

namespace lumora::idx {
namespace {

TEST(RwLock, TryLocksReportWhoHoldsIt) {
  RwLock l;
  l.ReadLock();
  l.ReadLock();
  EXPECT_EQ(l.TryWriteLock(), -2);
  EXPECT_EQ(l.count(), 2);
  l.ReadUnlock();
  l.ReadUnlock();
  EXPECT_EQ(l.TryWriteLock(), 0);
  EXPECT_EQ(l.TryWriteLock(), -1);
  EXPECT_EQ(l.TryReadLock(), -1);
  l.WriteUnlock();
  EXPECT_EQ(testing::FaultOf([&] { l.WriteUnlock(); }), kFaultInternal);
  EXPECT_EQ(testing::FaultOf([&] { l.ReadUnlock(); }), kFaultInternal);
}

TEST(RwLock, WaitingWriterGoesBeforeNewReaders) {
  RwLock l;
  l.ReadLock();
  std::atomic<int> order{0};
  std::atomic<int> writer_at{0}, reader_at{0};
  std::thread writer([&] {
    l.WriteLock();
    writer_at = ++order;
    l.WriteUnlock();
  });
  ASSERT_TRUE(lumora::testing::Eventually([&] { return l.waiting_writers() == 1; }));
  // A reader arriving now waits behind the writer.
  EXPECT_EQ(l.TryReadLock(), -1);
  std::thread reader([&] {
    l.ReadLock();
    reader_at = ++order;
    l.ReadUnlock();
  });
  // A reader that jumped the writer would be in within this time.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(order.load(), 0);
  l.ReadUnlock();  // the last reader out wakes the writer, which wakes the reader
  writer.join();
  reader.join();
  EXPECT_EQ(writer_at.load(), 1);
  EXPECT_EQ(reader_at.load(), 2);
  EXPECT_EQ(l.count(), 0);
}

TEST(SwmrgGuard, WriterWaitsForTheLastReader) {
  SwmrgGuard g;
  ASSERT_TRUE(g.WaitToRead(0xFFFFFFFF));
  ASSERT_TRUE(g.WaitToRead(0xFFFFFFFF));
  EXPECT_FALSE(g.WaitToWrite(10));
  g.DoneReading();
  EXPECT_FALSE(g.WaitToWrite(10));
  g.DoneReading();
  ASSERT_TRUE(g.WaitToWrite(10));
  EXPECT_FALSE(g.WaitToRead(10));
  g.DoneWriting();
  EXPECT_TRUE(g.WaitToRead(10));
  g.DoneReading();
}

}  // namespace
}  // namespace lumora::idx
