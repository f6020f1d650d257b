#include "agents/file/FindObjectHandle.h"

#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-stdio.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "agents/file/summary_info.h"
#include "agents/file/tests/fixture.h"
#include "common/ACDR.h"
#include "platform/cp1252.h"
#include "platform/kernel/user_name.h"

namespace file_agent {
namespace {

using testing::WriteFile;

std::string Path(const char* name) { return lumora::testing::TestRoot() + "/" + name; }

// The folders the test's files may be read from: the test root.
std::vector<std::string> Roots() { return {lumora::RealPath(lumora::testing::TestRoot())}; }

std::string ReadAll(FindObjectHandle& file, uint32_t block) {
  std::string out;
  std::vector<uint8_t> buffer(block);
  uint32_t n = 0;
  int rc;
  while ((rc = file.Read(buffer.data(), block, &n)) == 0)
    out.append(buffer.begin(), buffer.begin() + n);
  EXPECT_EQ(rc, kRioEndOfData);
  return out;
}

TEST(FindObjectHandle, EmptyFileHasNothingToRead) {
  WriteFile(Path("empty.txt"), "");
  FindObjectHandle file;
  uint32_t doc_time = 0;
  ASSERT_EQ(file.OpenObject(Path("empty.txt"), Roots(), &doc_time, nullptr), 0);
  uint8_t byte;
  uint32_t n = 77;
  EXPECT_EQ(file.Read(&byte, 1, &n), kRioEndOfData);
  EXPECT_EQ(n, 77u);
  EXPECT_EQ(file.Tell(), 0u);
  EXPECT_EQ(file.Seek(0, 5), 0);
}

TEST(FindObjectHandle, ReadWholeUpToTwoMegabytesStreamedAbove) {
  struct Case {
    uint64_t size;
    bool descriptor;
  };
  const Case cases[] = {
      {1, false}, {FindObjectHandle::kMapLimit, false}, {FindObjectHandle::kMapLimit + 1, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    std::string bytes(c.size, '\0');
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 + i / 4096);
    WriteFile(Path("f.bin"), bytes);
    FindObjectHandle file;
    uint32_t doc_time = 0;
    ASSERT_EQ(file.OpenObject(Path("f.bin"), Roots(), &doc_time, nullptr), 0);
    EXPECT_EQ(ReadAll(file, 65536), bytes);  // the last block is short, then -9
    EXPECT_EQ(file.descriptor_mode(), c.descriptor);
    EXPECT_EQ(file.Tell(), c.size);
  }
}

TEST(FindObjectHandle, SeekOutsideTheFileIsRefused) {
  struct Case {
    uint16_t origin;
    int32_t offset;
    int result;
    uint32_t position;  // after the seek, from position 4
  };
  const Case cases[] = {{0, 0, 0, 0},
                        {0, 10, 0, 10},
                        {1, 7, 0, 11},
                        {0, -1, kRioBadObject, 4},
                        {1, 3, 0, 7},
                        {1, -5, kRioBadObject, 4},
                        {2, 0, 0, 10},
                        {2, -10, 0, 0},
                        {2, 1, kRioBadObject, 4},
                        {3, 0, kRioBadObject, 4}};
  WriteFile(Path("ten.txt"), "0123456789");
  WriteFile(Path("big.bin"), std::string(FindObjectHandle::kMapLimit + 10, 'x'));
  for (const char* name : {"ten.txt", "big.bin"}) {
    const int64_t size = name[0] == 't' ? 10 : FindObjectHandle::kMapLimit + 10;
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(name) + " origin " + std::to_string(c.origin) + " offset " +
                   std::to_string(c.offset));
      FindObjectHandle file;
      uint32_t doc_time;
      ASSERT_EQ(file.OpenObject(Path(name), Roots(), &doc_time, nullptr), 0);
      ASSERT_EQ(file.Seek(0, 4), 0);
      int result = c.result;
      int64_t expected = c.origin == 2 && c.result == 0 ? size + c.offset : c.position;
      if (c.origin == 1 && 4 + c.offset > size) result = kRioBadObject, expected = 4;
      EXPECT_EQ(file.Seek(c.origin, c.offset), result);
      EXPECT_EQ(file.Tell(), static_cast<uint32_t>(expected));
    }
  }
}

struct Attr {
  std::string name, value;
  uint32_t kind;
  bool operator==(const Attr&) const = default;
};

std::vector<Attr> DecodeAttributes(FindObjectHandle& file) {
  uint32_t used = 0, count = 0;
  uint8_t none[1];
  EXPECT_EQ(file.ReadAttributes(none, 0, &used, &count), kRioBufferTooSmall);
  std::vector<uint8_t> buffer(used);
  EXPECT_EQ(file.ReadAttributes(buffer.data(), used, &used, &count), 0);
  ACDR record(buffer.data(), used);
  int32_t n = 0;
  record.readLong(n);
  EXPECT_EQ(static_cast<uint32_t>(n), count);
  std::vector<Attr> out(n);
  for (Attr& a : out) {
    CString name, value;
    record >> name >> value;
    record.readULong(a.kind);
    a.name = name.str();
    a.value = value.str();
  }
  return out;
}

TEST(FindObjectHandle, PlainFileAttributesComeFromTheFileSystem) {
  WriteFile(Path("caf\xC3\xA9.Txt"), "hello");
  WriteFile(Path("README"), "hello");
  const std::string owner = lumora::UserName(getuid());
  struct Case {
    const char* name;
    std::string title;
    std::string extension;  // "" none
  };
  const Case cases[] = {{"caf\xC3\xA9.Txt", "caf\xE9.Txt", "Txt"}, {"README", "README", ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FindObjectHandle file;
    uint32_t doc_time;
    ASSERT_EQ(file.OpenObject(Path(c.name), Roots(), &doc_time, nullptr), 0);
    std::vector<Attr> expected = {{"title", c.title, 2}};
    if (!owner.empty()) expected.push_back({"author", owner, 1});
    expected.push_back({"location", lumora::Utf8ToCp1252(Path(c.name)), 2});
    if (!c.extension.empty()) expected.push_back({"extension", c.extension, 1});
    EXPECT_EQ(DecodeAttributes(file), expected);
  }
}

// A summary stream: header, one section at 48 with title, author and a
// property whose offset lies past the section.
std::vector<unsigned char> SummaryStream() {
  std::vector<unsigned char> s(48, 0);
  s[0] = 0xFE;
  s[1] = 0xFF;
  s[24] = 1;
  s[44] = 48;
  auto put = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) s.push_back(static_cast<unsigned char>(v >> (8 * i)));
  };
  // section: size, count, 3 pairs, then values at section offsets 32 and 48
  put(64);
  put(3);
  put(2), put(32);
  put(4), put(48);
  put(3), put(4000);
  put(30), put(8);
  for (char ch : std::string("Report\0\0", 8)) s.push_back(ch);
  put(30), put(100);  // longer than the section: cut at its end
  for (char ch : std::string("Ann\0", 4)) s.push_back(ch);
  s.resize(48 + 64, 0);
  return s;
}

TEST(FindObjectHandle, SummaryStreamParsing) {
  const std::vector<unsigned char> stream = SummaryStream();
  const auto info = ParseSummaryStream(stream.data(), stream.size());
  ASSERT_TRUE(info);
  EXPECT_EQ(info->title, "Report");
  EXPECT_EQ(info->author, "Ann");
  EXPECT_EQ(info->subject, "");
  for (size_t cut :
       {size_t{0}, size_t{40}, size_t{50}, size_t{60}, size_t{90}, stream.size() - 1}) {
    SCOPED_TRACE(cut);
    ParseSummaryStream(stream.data(), cut);  // never reads past the end (ASan build)
  }
  EXPECT_FALSE(ReadSummaryInformation(Path("none.doc")));
  WriteFile(Path("plain.doc"), "not a compound file");
  EXPECT_FALSE(ReadSummaryInformation(Path("plain.doc")));
  // The compound file's first bytes and nothing of the rest.
  WriteFile(Path("head.doc"), std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + "broken");
  EXPECT_FALSE(ReadSummaryInformation(Path("head.doc")));
}

// A compound file holding `stream` as its summary information.
void WriteCompoundFile(const std::string& path, const std::vector<unsigned char>& stream) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  GError* error = nullptr;
  GsfOutput* out = gsf_output_stdio_new(path.c_str(), &error);
  ASSERT_NE(out, nullptr);
  GsfOutfile* storage = gsf_outfile_msole_new(out);
  GsfOutput* child = gsf_outfile_new_child(storage, "\005SummaryInformation", FALSE);
  gsf_output_write(child, stream.size(), stream.data());
  gsf_output_close(child);
  g_object_unref(child);
  gsf_output_close(GSF_OUTPUT(storage));
  g_object_unref(storage);
  g_object_unref(out);
}

TEST(FindObjectHandle, CompoundFileAttributesComeFromItsSummary) {
  const std::string owner = lumora::UserName(getuid());
  struct Case {
    const char* name;
    const char* path;
    uint32_t enable_ole;
    bool summary;
  };
  const Case cases[] = {{"summary", "report.doc", 1, true},
                        {"OLE off", "report.doc", 0, false},
                        {"in the trash", "home/.local/share/Trash/files/report.doc", 1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteCompoundFile(Path(c.path), SummaryStream());
    FindObjectHandle file;
    file.set_read_summaries(c.enable_ole == 1);  // the agent's "EnableOLE"
    uint32_t doc_time;
    ASSERT_EQ(file.OpenObject(Path(c.path), Roots(), &doc_time, nullptr), 0);
    std::vector<Attr> expected;
    if (c.summary) {
      expected = {{"title", "Report", 2}, {"author", "Ann", 1}, {"location", Path(c.path), 2}};
    } else {
      expected = {{"title", "report.doc", 2}};
      if (!owner.empty()) expected.push_back({"author", owner, 1});
      expected.push_back({"location", Path(c.path), 2});
      expected.push_back({"extension", "doc", 1});
    }
    EXPECT_EQ(DecodeAttributes(file), expected);
  }
}

}  // namespace
}  // namespace file_agent
