// Gzip files: inflated within the cap, several members joined, damage
// refused; and through the extraction layer, the text of the file inside.
#include "converters/quill/gzip_text.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>

#include "converters/quill/text_extract.h"

namespace quill {
namespace {

using namespace std::string_literals;

// `plain` as one gzip member.
std::string Gzip(const std::string& plain) {
  z_stream z{};
  EXPECT_EQ(deflateInit2(&z, Z_BEST_SPEED, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY), Z_OK);
  std::string out(deflateBound(&z, plain.size()), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(plain.data()));
  z.avail_in = static_cast<uInt>(plain.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

TEST(gzip_text, InflatesMembersAndRefusesDamage) {
  const std::string one = Gzip("first words\n");
  const std::string two = Gzip("second words\n");
  std::string bad_crc = one;
  bad_crc[bad_crc.size() - 5] ^= 0x01;  // the trailer's CRC-32
  std::string bad_data = one;
  bad_data[12] ^= 0x40;  // inside the deflate data
  static const struct {
    const char* name;
    std::string gz;
    bool ok;
    std::string plain;
  } kCases[] = {
      {"one member", one, true, "first words\n"},
      {"empty file", Gzip(""), true, ""},
      {"two members joined", one + two, true, "first words\nsecond words\n"},
      {"bytes after the last member", one + "\0\0\0junk"s, true, "first words\n"},
      {"cut inside the data", one.substr(0, one.size() / 2), false, ""},
      {"cut inside the trailer", one.substr(0, one.size() - 2), false, ""},
      {"header only", one.substr(0, 10), false, ""},
      {"second member cut", one + two.substr(0, 15), false, ""},
      {"check value wrong", bad_crc, false, ""},
      {"data damaged", bad_data, false, ""},
      {"magic only", "\x1F\x8B\x08"s, false, ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    std::string out = "stale";
    EXPECT_EQ(Gunzip(c.gz, kMaxInflatedBytes, &out), c.ok);
    EXPECT_EQ(out, c.plain);
  }
}

TEST(gzip_text, InflatesNoMoreThanTheCap) {
  // A bomb: 16 MB of one byte in a few kilobytes.
  const std::string gz = Gzip(std::string(16u << 20, 'a'));
  ASSERT_LT(gz.size(), 100u * 1024);
  std::string out;
  for (size_t cap : {size_t{0}, size_t{1}, size_t{1000}, size_t{65536}, size_t{100000}}) {
    SCOPED_TRACE(cap);
    EXPECT_TRUE(Gunzip(gz, cap, &out));
    EXPECT_EQ(out, std::string(cap, 'a'));
  }
  // The cap holds across members too.
  EXPECT_TRUE(Gunzip(Gzip("abc") + Gzip("defgh"), 5, &out));
  EXPECT_EQ(out, "abcde");
}

TEST(gzip_text, ExtractionReadsTheFileInside) {
  static const struct {
    const char* name;
    std::string gz;
    DocumentFormat format;
    std::string text;
  } kCases[] = {
      {"text", Gzip("licence words\n"), DocumentFormat::kPlainText, "licence words\n"},
      {"utf-8 text", Gzip("caf\xC3\xA9\n"), DocumentFormat::kPlainText, "caf\xE9\n"},
      {"html", Gzip("<html><body>in a page</body></html>"), DocumentFormat::kHtml, "in a page "},
      {"binary inside", Gzip("\x89PNG\r\n\x1A\n\0\0\0\rIHDR"s), DocumentFormat::kUnknown, ""},
      {"gzip inside", Gzip(Gzip("nested words")), DocumentFormat::kUnknown, ""},
      {"damaged", Gzip("lost words").substr(0, 12), DocumentFormat::kUnknown, ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const Extraction x = ExtractText(c.gz);
    EXPECT_STREQ(FormatName(x.format), FormatName(c.format));
    EXPECT_EQ(x.text, c.text);
  }
}

TEST(gzip_text, ExtractionKeepsTheFirstPartOfAHugeFile) {
  std::string plain;
  while (plain.size() <= kMaxInflatedBytes) plain += "spread words ";
  const Extraction x = ExtractText(Gzip(plain));
  EXPECT_EQ(x.format, DocumentFormat::kPlainText);
  ASSERT_EQ(x.text.size(), kMaxInflatedBytes);
  EXPECT_EQ(x.text, plain.substr(0, kMaxInflatedBytes));
}

}  // namespace
}  // namespace quill
