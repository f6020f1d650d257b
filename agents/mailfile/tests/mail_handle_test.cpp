// The mail object handle: its stored bytes, the 122 growth and refused
// handles from outside.
#include "agents/mailfile/mail_handle.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace mailfile {
namespace {

std::vector<unsigned char> Buffer(uint32_t capacity) {
  std::vector<unsigned char> bytes(4 + capacity, 0xEE);
  reinterpret_cast<OBJECT_HANDLE*>(bytes.data())->size = capacity;
  return bytes;
}

OBJECT_HANDLE* H(std::vector<unsigned char>& bytes) {
  return reinterpret_cast<OBJECT_HANDLE*>(bytes.data());
}

TEST(MailHandleTest, WorkedBytes) {
  const MailHandle handle{0x04030201, 0x10, 0x20, 0x7FFFFFFF, "/m/In"};
  auto bytes = Buffer(64);
  ASSERT_EQ(FillMailHandle(handle, H(bytes)), 0);
  const std::vector<unsigned char> expected = {
      23,   0,    0,    0,                                   // size: 5 + 18
      1,    2,    3,    4,    0x10, 0, 0, 0, 0x20, 0, 0, 0,  // checksum, offset, length
      0xFF, 0xFF, 0xFF, 0x7F,                                // mailbox time
      '/',  'm',  '/',  'I',  'n',  0, 0};                   // path, NUL, spare
  EXPECT_EQ(std::vector<unsigned char>(bytes.begin(), bytes.begin() + 27), expected);
  EXPECT_EQ(bytes[27], 0xEE);  // nothing written past the size

  MailHandle read;
  ASSERT_TRUE(ReadMailHandle(H(bytes), &read));
  EXPECT_EQ(read.checksum, handle.checksum);
  EXPECT_EQ(read.offset, handle.offset);
  EXPECT_EQ(read.length, handle.length);
  EXPECT_EQ(read.mailbox_time, handle.mailbox_time);
  EXPECT_EQ(read.path, handle.path);
}

TEST(MailHandleTest, TooSmallGivesTheSizeNeeded) {
  MailHandle handle;
  handle.path = "/" + std::string(259, 'p');
  auto bytes = Buffer(277);
  EXPECT_EQ(FillMailHandle(handle, H(bytes)), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(H(bytes)->size, 278u);
  EXPECT_EQ(bytes[4], 0xEE);
  bytes = Buffer(278);
  EXPECT_EQ(FillMailHandle(handle, H(bytes)), 0);
}

TEST(MailHandleTest, RefusesShortHandlesAndPathsWithoutNul) {
  auto bytes = Buffer(64);
  ASSERT_EQ(FillMailHandle(MailHandle{1, 2, 3, 4, "/m"}, H(bytes)), 0);
  MailHandle read;
  const struct {
    uint32_t size;
    bool valid;
  } kCases[] = {{20, true}, {19, true}, {18, false}, {17, false}, {0, false}};
  // A size of 18 still covers the four fields and the path "/m" but
  // not its NUL; under 18 is refused outright.
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.size);
    H(bytes)->size = c.size;
    EXPECT_EQ(ReadMailHandle(H(bytes), &read), c.valid);
  }
  // No NUL anywhere in the size.
  auto full = Buffer(40);
  for (size_t i = 4; i < full.size(); ++i) full[i] = 'x';
  EXPECT_FALSE(ReadMailHandle(H(full), &read));
  EXPECT_FALSE(ReadMailHandle(nullptr, &read));
}

}  // namespace
}  // namespace mailfile
