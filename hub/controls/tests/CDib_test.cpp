// Tests of device-independent bitmaps: reading every bit count, refusing bad files, and RLE.

#include "hub/controls/CDib.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <vector>

#include "hub/controls/rle.h"
#include "hub/controls/tests/dib_test_util.h"
#include "platform/controls/message_box.h"
#include "platform/mfc/CException.h"
#include "platform/mfc/CMemFile.h"
#include "platform/testing/test_root.h"

namespace {

using kit_test::DibFile;
using kit_test::PackedDib;

class CDibTest : public ::testing::Test {
 protected:
  void SetUp() override {
    lumora::SetMessageBoxSink(
        [this](const lumora::MessageBoxRecord& r) { boxes_.push_back(r.text); });
  }
  void TearDown() override { lumora::SetMessageBoxSink(nullptr); }

  std::string WriteFile(const std::string& name, const std::string& bytes) {
    const std::string path = lumora::testing::TestRoot() + "/" + name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

  std::vector<std::string> boxes_;
};

std::string Stripes(size_t stride, size_t rows, unsigned seed) {
  std::string bits(stride * rows, '\0');
  for (size_t i = 0; i < bits.size(); ++i) bits[i] = static_cast<char>((i / 3 + seed) * 37);
  return bits;
}

TEST_F(CDibTest, ReadsFilesOfEveryBitCountWithGivenAndImpliedTables) {
  struct Case {
    const char* name;
    LONG width, height;
    WORD bits;
    DWORD clr_used;
    int entries;
  };
  const Case cases[] = {
      {"1-bit implied", 9, 3, 1, 0, 2},   {"4-bit implied", 5, 4, 4, 0, 16},
      {"8-bit implied", 7, 2, 8, 0, 256}, {"8-bit given", 7, 2, 8, 5, 5},
      {"24-bit none", 3, 3, 24, 0, 0},    {"24-bit given", 3, 3, 24, 2, 2},
      {"8-bit top-down", 4, -3, 8, 3, 3}, {"4-bit given", 33, 1, 4, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const LONG rows = c.height < 0 ? -c.height : c.height;
    const std::string bits =
        Stripes(static_cast<size_t>(DibStride(static_cast<uint64_t>(c.width), c.bits)),
                static_cast<size_t>(rows), c.bits);
    const std::string path =
        WriteFile("dib.bmp", DibFile(PackedDib(c.width, c.height, c.bits, c.clr_used, bits)));
    CDib dib;
    ASSERT_TRUE(dib.AttachMapFile(path.c_str()));
    EXPECT_EQ(dib.GetDimensions().cx, c.width);
    EXPECT_EQ(dib.GetDimensions().cy, rows);
    EXPECT_EQ(dib.GetBitCount(), c.bits);
    EXPECT_EQ(dib.GetColorTableEntries(), c.entries);
    EXPECT_EQ(dib.GetSizeHeader(), 40 + 4 * c.entries);
    EXPECT_EQ(dib.Bits(), bits);
    if (c.entries > 1) {
      EXPECT_EQ(dib.GetColor(1).rgbGreen, 2);
    }
    EXPECT_EQ(dib.MakePalette(), c.entries > 0 ? TRUE : FALSE);
    EXPECT_EQ(dib.palette().colors.size(), static_cast<size_t>(c.entries));
  }
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(CDibTest, RefusesEmptyForeignAndCorruptFilesWithoutReadingPastThem) {
  const std::string good = PackedDib(4, 2, 8, 2, std::string(8, '\x01'));
  auto with = [&](size_t offset, uint32_t value) {
    std::string p = good;
    lumora::EncodeFixed32(p.data() + offset, value);
    return DibFile(p);
  };
  std::string bad_offset = DibFile(good);
  lumora::EncodeFixed32(bad_offset.data() + 10, 4000);
  std::string rle_wrong_bits = DibFile(PackedDib(4, 2, 4, 0, "\x00\x01", BI_RLE8));
  struct Case {
    const char* name;
    std::string file;
    const char* error;
  };
  const Case cases[] = {
      {"empty", "", "Empty bitmap file"},
      {"no BM", "XM" + DibFile(good).substr(2), "Invalid bitmap file"},
      {"one byte", "B", "Invalid bitmap file"},
      {"file header only", DibFile(good).substr(0, 14), "Invalid bitmap file"},
      {"short info header", DibFile(good).substr(0, 30), "Invalid bitmap file"},
      {"short colour table", DibFile(good).substr(0, 14 + 40 + 5), "Invalid bitmap file"},
      {"short bits", DibFile(good).substr(0, DibFile(good).size() - 1), "Invalid bitmap file"},
      {"colours used past the file", with(32, 200), "Invalid bitmap file"},
      {"colours used huge", with(32, 0x40000000), "Invalid bitmap file"},
      {"header size huge", with(0, 0x7FFFFFF0), "Invalid bitmap file"},
      {"core header", with(0, 12), "Invalid bitmap file"},
      {"negative width", with(4, static_cast<uint32_t>(-4)), "Invalid bitmap file"},
      {"height zero", with(8, 0), "Invalid bitmap file"},
      {"height most negative", with(8, 0x80000000u), "Invalid bitmap file"},
      {"huge width", with(4, 0x7FFFFFFF), "Invalid bitmap file"},
      {"largest 32-bit bitmap", DibFile(PackedDib(0x7FFFFFFF, 0x7FFFFFFF, 32, 0, "")),
       "Invalid bitmap file"},
      {"bit count 3",
       [&] {
         std::string p = good;
         lumora::EncodeFixed16(p.data() + 14, 3);
         return DibFile(p);
       }(),
       "Invalid bitmap file"},
      {"bits offset past the end", bad_offset, "Invalid bitmap file"},
      {"RLE8 at 4 bits", rle_wrong_bits, "Invalid bitmap file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    boxes_.clear();
    CDib dib;
    EXPECT_FALSE(dib.AttachMapFile(WriteFile("bad.bmp", c.file).c_str()));
    EXPECT_TRUE(dib.IsEmpty());
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0], c.error);
  }
}

TEST_F(CDibTest, EveryTruncationOfAFileIsRefused) {
  const std::string file = DibFile(PackedDib(5, 3, 8, 4, Stripes(8, 3, 1)));
  for (size_t n = 1; n < file.size(); ++n) {
    SCOPED_TRACE(n);
    CDib dib;
    EXPECT_FALSE(dib.AttachMapFile(WriteFile("cut.bmp", file.substr(0, n)).c_str()));
    // In memory too: the packed part cut at every length.
    if (n > 14) {
      const std::string packed = file.substr(14, n - 14);
      EXPECT_FALSE(dib.AttachMemory(packed.data(), packed.size()));
    }
  }
}

TEST_F(CDibTest, CompressesToRleAndBackToTheSameBits) {
  struct Case {
    LONG width, height;
    WORD bits;
    const char* pattern;
  };
  const Case cases[] = {
      {1, 1, 8, "random"},   {2, 3, 8, "flat"},     {3, 2, 8, "random"},    {16, 4, 8, "stripes"},
      {300, 2, 8, "flat"},   {301, 3, 8, "random"}, {513, 2, 8, "stripes"}, {1, 1, 4, "random"},
      {2, 2, 4, "flat"},     {7, 3, 4, "random"},   {32, 4, 4, "stripes"},  {511, 2, 4, "flat"},
      {600, 3, 4, "random"},
  };
  std::mt19937 rng(7);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + "x" +
                 std::to_string(c.bits) + " " + c.pattern);
    const size_t stride = static_cast<size_t>(DibStride(static_cast<uint64_t>(c.width), c.bits));
    std::string bits(stride * static_cast<size_t>(c.height), '\0');
    const size_t row_bytes = (static_cast<size_t>(c.width) * c.bits + 7) / 8;
    for (LONG y = 0; y < c.height; ++y) {
      for (size_t x = 0; x < row_bytes; ++x) {
        char v = 0x11;
        if (std::string(c.pattern) == "random") v = static_cast<char>(rng() % 3);
        if (std::string(c.pattern) == "stripes") v = static_cast<char>((x / 5) * 0x21);
        bits[static_cast<size_t>(y) * stride + x] = v;
      }
      // Pixels past the width are not part of the picture: keep them 0.
      if (c.bits == 4 && c.width % 2 == 1)
        bits[static_cast<size_t>(y) * stride + row_bytes - 1] &= '\xF0';
    }
    const std::string packed = PackedDib(c.width, c.height, c.bits, 0, bits);
    CDib dib;
    ASSERT_TRUE(dib.AttachMemory(packed.data(), packed.size()));
    ASSERT_TRUE(dib.Compress(nullptr, TRUE));
    EXPECT_EQ(dib.GetCompression(), c.bits == 8 ? BI_RLE8 : BI_RLE4);
    EXPECT_EQ(dib.alloc(), CDib::crtAlloc);
    const std::string stream = dib.Bits();
    EXPECT_EQ(DecodeRle(reinterpret_cast<const uint8_t*>(stream.data()), stream.size(),
                        static_cast<size_t>(c.width), static_cast<size_t>(c.height), c.bits),
              bits);
    ASSERT_TRUE(dib.Compress(nullptr, FALSE));
    EXPECT_EQ(dib.GetCompression(), BI_RGB);
    EXPECT_EQ(dib.Bits(), bits);
  }
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(CDibTest, OnlyBottomUpFourAndEightBitBitmapsCompress) {
  for (const std::string& packed :
       {PackedDib(2, 2, 24, 0, std::string(16, '\0')), PackedDib(8, 1, 1, 0, std::string(4, '\0')),
        PackedDib(2, -2, 8, 0, std::string(8, '\0'))}) {
    boxes_.clear();
    CDib dib;
    ASSERT_TRUE(dib.AttachMemory(packed.data(), packed.size()));
    EXPECT_FALSE(dib.Compress(nullptr, TRUE));
    EXPECT_EQ(boxes_, std::vector<std::string>{"Unable to compress this DIB"});
  }
}

TEST(RleFormat, EncodesRunsAndAbsoluteStretchesAsTheFormatSays) {
  // Row of 8: four 5s, then 1 2 3 7; second row all 9.
  const std::string bits8 =
      std::string("\x05\x05\x05\x05\x01\x02\x03\x07", 8) + std::string(8, '\x09');
  EXPECT_EQ(EncodeRle(reinterpret_cast<const uint8_t*>(bits8.data()), 8, 8, 2, 8),
            std::string("\x04\x05\x00\x04\x01\x02\x03\x07\x00\x00\x08\x09\x00\x01", 14));
  // 4 bits, 5 pixels 1 2 3 4 4: an absolute run of three (padded), a run of two.
  const std::string bits4("\x12\x34\x40\x00", 4);
  EXPECT_EQ(EncodeRle(reinterpret_cast<const uint8_t*>(bits4.data()), 4, 5, 1, 4),
            std::string("\x00\x03\x12\x30\x02\x44\x00\x01", 8));
}

TEST(RleFormat, DecoderFollowsDeltasAndRefusesStreamsThatOverrun) {
  struct Case {
    const char* name;
    std::string stream;
    bool ok;
    std::string bits;  // 4x2 pixels at 8 bits, stride 4
  };
  const Case cases[] = {
      {"delta", std::string("\x01\x07\x00\x02\x02\x01\x01\x08\x00\x01", 10), true,
       std::string("\x07\x00\x00\x00\x00\x00\x00\x08", 8)},
      {"no end mark", std::string("\x02\x03", 2), true,
       std::string("\x03\x03\x00\x00\x00\x00\x00\x00", 8)},
      {"run past the row", std::string("\x05\x01", 2), false, {}},
      {"absolute past the stream", std::string("\x00\x04\x01\x02", 4), false, {}},
      {"absolute past the row", std::string("\x00\x05\x01\x02\x03\x04\x05\x00", 8), false, {}},
      {"delta past the rows", std::string("\x00\x02\x00\x03", 4), false, {}},
      {"delta cut short", std::string("\x00\x02\x01", 3), false, {}},
      {"rows past the bitmap", std::string("\x00\x00\x00\x00\x01\x01", 6), false, {}},
      {"end of row after the last", std::string("\x00\x00\x00\x00\x00\x01", 6), true,
       std::string(8, '\0')},
      {"end of row past the last",
       std::string("\x00\x00\x00\x00\x00\x00\x00\x02\x00\x00", 10),
       false,
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto out =
        DecodeRle(reinterpret_cast<const uint8_t*>(c.stream.data()), c.stream.size(), 4, 2, 8);
    EXPECT_EQ(out.has_value(), c.ok);
    if (c.ok && out) {
      EXPECT_EQ(*out, c.bits);
    }
  }
}

TEST_F(CDibTest, ArchiveRoundTripAndBadHeaders) {
  CDib dib;
  ASSERT_TRUE(dib.AttachResource(129));
  CMemFile mem;
  {
    CArchive ar(&mem, CArchive::store);
    dib.Serialize(ar);
    ar.Close();
  }
  CMemFile in(mem.data());
  CArchive load(&in, CArchive::load);
  CDib copy;
  copy.Serialize(load);
  EXPECT_EQ(copy.Bits(), dib.Bits());
  EXPECT_EQ(copy.GetDimensions().cx, 96);

  for (const std::string& bad :
       {std::string("XY"), mem.data().substr(0, 20),
        "BM" + std::string("\xFF\xFF\xFF\x7F", 4) + mem.data().substr(6)}) {
    CMemFile f(bad);
    CDib other;
    EXPECT_THROW(other.Read(&f), CArchiveException);
    EXPECT_TRUE(other.IsEmpty());
  }
}

TEST_F(CDibTest, WriteFailureIsReportedAndFileCopyReadsBack) {
  CDib dib;
  ASSERT_TRUE(dib.AttachResource(185));
  const std::string path = lumora::testing::TestRoot() + "/copy.bmp";
  ASSERT_TRUE(dib.CopyToMapFile(path.c_str()));
  CDib back;
  ASSERT_TRUE(back.AttachMapFile(path.c_str()));
  EXPECT_EQ(back.Bits(), dib.Bits());

  CFile read_only(path.c_str(), CFile::modeRead);
  EXPECT_FALSE(dib.Write(&read_only));
  EXPECT_EQ(boxes_, std::vector<std::string>{"write error"});
}

TEST_F(CDibTest, AttachedMemoryIsNeitherWrittenNorFreed) {
  const std::string packed = PackedDib(4, 1, 8, 0, std::string("\x01\x01\x01\x02", 4));
  const std::string before = packed;
  CDib dib;
  ASSERT_TRUE(dib.AttachMemory(packed.data(), packed.size()));
  EXPECT_EQ(dib.alloc(), CDib::noAlloc);
  ASSERT_TRUE(dib.Compress(nullptr, TRUE));
  EXPECT_EQ(packed, before);
  dib.Empty();
  EXPECT_TRUE(dib.IsEmpty());
  EXPECT_EQ(packed, before);
}

TEST_F(CDibTest, DrawsStretchedWithItsPaletteAndMakesBitmaps) {
  lumora::DeviceContext dc;
  CDib empty;
  EXPECT_FALSE(empty.Draw(&dc, {0, 0}, {1, 1}));

  CDib dib;
  ASSERT_TRUE(dib.AttachResource(205));
  ASSERT_TRUE(dib.MakePalette());
  ASSERT_TRUE(dib.Draw(&dc, {10, 20}, {80, 50}));
  ASSERT_EQ(dc.records().size(), 1u);
  const lumora::DrawRecord& r = dc.records()[0];
  EXPECT_EQ(r.op, "StretchDIBits");
  EXPECT_EQ(r.rop, SRCCOPY);
  EXPECT_EQ(r.rect.left, 10);
  EXPECT_EQ(r.rect.bottom, 70);
  EXPECT_EQ(r.what, "dib 160x100");
  EXPECT_EQ(dc.GetStretchBltMode(), COLORONCOLOR);
  EXPECT_EQ(dc.GetPalette().colors.size(), 256u);
  EXPECT_EQ(dib.CreateSection().bit_count, 8);
  EXPECT_EQ(dib.CreateBitmap(&dc).bit_count, 32);

  for (const int bits : {1, 4, 8, 16, 24, 32}) {
    CDib blank(SIZE{5, 3}, bits);
    EXPECT_EQ(blank.GetBitCount(), bits);
    EXPECT_EQ(blank.Bits(), std::string(blank.Bits().size(), '\0'));
  }
  EXPECT_TRUE(CDib(SIZE{0, 3}, 8).IsEmpty());
  EXPECT_TRUE(CDib(SIZE{3, 3}, 7).IsEmpty());

  CDib rgb(SIZE{3, 2}, 24);
  EXPECT_FALSE(rgb.MakePalette());
  EXPECT_TRUE(rgb.SetSystemPalette(&dc));
  EXPECT_TRUE(rgb.palette().halftone);
}

}  // namespace
