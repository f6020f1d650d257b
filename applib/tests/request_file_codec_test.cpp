// The request-file codec: the bytes the dispatcher writes and what the
// launcher reads back from them.
#include "applib/request_file_codec.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/testing/test_root.h"

namespace {

TEST(RequestFileCodec, DecodesTypeByteAndTextToFirstZero) {
  struct Case {
    std::string bytes;
    bool ok;
    uint32_t type;
    std::string text;
  } cases[] = {
      {EncodeRequestFile(0, "http://127.0.0.1:7654/?req=r"), true, 0,
       "http://127.0.0.1:7654/?req=r"},
      {EncodeRequestFile(2, "0100000001000000"), true, 2, "0100000001000000"},
      {std::string("\x01\x00\x00\x00", 4), true, 1, ""},  // 4 bytes: empty text
      {std::string("\x02", 1), true, 2, ""},
      {std::string(), false, 0, ""},
      {std::string("\x00\x00\x00\x00"
                   "ab\0cd",
                   9),
       true, 0, "ab"},
      // Only byte 0 counts: 0x100 reads as type 0.
      {std::string("\x00\x01\x00\x00"
                   "x",
                   5),
       true, 0, "x"},
      {std::string("\x07\x00\x00\x00"
                   "x",
                   5),
       true, 7, "x"},
      {std::string(kMaxRequestFile + 1, 'a'), false, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes.substr(0, 40));
    RequestFile f;
    EXPECT_EQ(DecodeRequestFile(c.bytes.data(), c.bytes.size(), &f), c.ok);
    if (!c.ok) continue;
    EXPECT_EQ(f.type, c.type);
    EXPECT_EQ(f.text.str(), c.text);
  }
}

TEST(RequestFileCodec, ReadsFilesOfItsFolderUpToTheLimitOnly) {
  const std::string folder = lumora::testing::TestRoot() + "/other";
  std::filesystem::create_directories(folder);
  const std::string path = folder + "/r.trovix";
  RequestFile f;
  EXPECT_FALSE(ReadRequestFile(path, folder, &f));  // missing
  std::string at_limit = EncodeRequestFile(2, std::string(kMaxRequestFile - 4, 'A'));
  std::ofstream(path, std::ios::binary) << at_limit;
  ASSERT_TRUE(ReadRequestFile(path, folder, &f));
  EXPECT_EQ(f.text.GetLength(), static_cast<int>(kMaxRequestFile - 4));
  std::ofstream(path, std::ios::binary) << at_limit << "B";
  EXPECT_FALSE(ReadRequestFile(path, folder, &f));

  // A file elsewhere, or reached through a link in the folder, is not read.
  const std::string outside = lumora::testing::TestRoot() + "/x.trovix";
  std::ofstream(outside, std::ios::binary) << EncodeRequestFile(2, "0100");
  std::filesystem::create_symlink(outside, folder + "/link.trovix");
  for (const std::string& p : {outside, folder + "/link.trovix", folder + "/../x.trovix"}) {
    SCOPED_TRACE(p);
    EXPECT_FALSE(ReadRequestFile(p, folder, &f));
  }
  EXPECT_TRUE(ReadRequestFile(outside, lumora::testing::TestRoot(), &f));
}

}  // namespace
