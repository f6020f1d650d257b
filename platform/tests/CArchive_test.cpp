#include "platform/mfc/CArchive.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/mfc/CException.h"
#include "platform/mfc/CMemFile.h"
#include "platform/mfc/CStringArray.h"
#include "platform/testing/test_root.h"

namespace {

std::string Hex(const std::string& bytes) {
  std::string out;
  char buf[4];
  for (unsigned char c : bytes) {
    snprintf(buf, sizeof buf, "%02x ", c);
    out += buf;
  }
  if (!out.empty()) out.pop_back();
  return out;
}

template <typename Fn>
std::string Stored(Fn fn) {
  CMemFile file;
  CArchive ar(&file, CArchive::store);
  fn(ar);
  ar.Close();
  return file.data();
}

TEST(CArchiveTest, ScalarsAreLittleEndianFieldByField) {
  std::string bytes = Stored([](CArchive& ar) {
    ar << BYTE{0x01} << WORD{0x0302} << DWORD{0x07060504} << LONG{-2} << 5 << 1.0;
  });
  EXPECT_EQ("01 02 03 04 05 06 07 fe ff ff ff 05 00 00 00 00 00 00 00 00 00 f0 3f", Hex(bytes));

  CMemFile file(bytes);
  CArchive ar(&file, CArchive::load);
  BYTE b;
  WORD w;
  DWORD d;
  LONG l;
  int i;
  double f;
  ar >> b >> w >> d >> l >> i >> f;
  EXPECT_EQ(1, b);
  EXPECT_EQ(0x0302, w);
  EXPECT_EQ(0x07060504u, d);
  EXPECT_EQ(-2, l);
  EXPECT_EQ(5, i);
  EXPECT_EQ(1.0, f);
  EXPECT_THROW(ar >> b, CArchiveException);
}

TEST(CArchiveTest, StringLengthForms) {
  struct Case {
    size_t length;
    const char* prefix;
  } cases[] = {
      {0, "00"},
      {5, "05"},
      {254, "fe"},
      {255, "ff ff 00"},
      {65533, "ff fd ff"},
      {65534, "ff ff ff fe ff 00 00"},
      {70000, "ff ff ff 70 11 01 00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    CString text(std::string(c.length, 'q'));
    std::string bytes = Stored([&](CArchive& ar) { ar << text; });
    std::string prefix(c.prefix);
    size_t prefix_bytes = (prefix.size() + 1) / 3;
    EXPECT_EQ(prefix, Hex(bytes.substr(0, prefix_bytes)));
    EXPECT_EQ(prefix_bytes + c.length, bytes.size());
    CMemFile file(bytes);
    CArchive ar(&file, CArchive::load);
    CString back;
    ar >> back;
    EXPECT_EQ(text, back);
  }
}

TEST(CArchiveTest, TruncatedOrHostileInputThrows) {
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"short word", std::string("\x01", 1)},
      {"string cut", std::string("\x05"
                                 "abc",
                                 4)},
      {"long length without bytes", std::string("\xff\xff\xff\xff\xff\xff\x7f", 7)},
      {"empty", std::string()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CMemFile file(c.bytes);
    CArchive ar(&file, CArchive::load);
    CString s;
    try {
      ar >> s;
      FAIL() << "no exception";
    } catch (const CArchiveException& e) {
      EXPECT_EQ(CArchiveException::endOfFile, e.m_cause);
    }
  }
}

TEST(CArchiveTest, DirectionIsChecked) {
  CMemFile file;
  CArchive store(&file, CArchive::store);
  DWORD d;
  try {
    store >> d;
    FAIL();
  } catch (const CArchiveException& e) {
    EXPECT_EQ(CArchiveException::writeOnly, e.m_cause);
    EXPECT_EQ(4, e.code());
  }
  CArchive load(&file, CArchive::load);
  EXPECT_TRUE(load.IsLoading());
  EXPECT_THROW(load << d, CArchiveException);
}

TEST(CArchiveTest, CountsAndRawReads) {
  std::string bytes = Stored([](CArchive& ar) {
    ar.WriteCount(3);
    ar.WriteCount(0xFFFF);
    ar.Write("xy", 2);
  });
  EXPECT_EQ("03 00 ff ff ff ff 00 00 78 79", Hex(bytes));
  CMemFile file(bytes);
  CArchive ar(&file, CArchive::load);
  EXPECT_EQ(3u, ar.ReadCount());
  EXPECT_EQ(0xFFFFu, ar.ReadCount());
  char buf[8];
  EXPECT_EQ(2u, ar.Read(buf, sizeof buf));  // fewer at the end, no throw
}

TEST(CArchiveTest, FileRoundTripThroughSmallBuffer) {
  std::string path = lumora::testing::TestRoot() + "/archive.bin";
  CStringArray items;
  for (int i = 0; i < 300; ++i) items.Add(CString(std::string(i, 'a' + i % 26)));
  {
    CFile file(path.c_str(), CFile::modeCreate | CFile::modeWrite);
    CArchive ar(&file, CArchive::store, 64);
    items.Serialize(ar);
    ar.Close();
  }
  CFile file(path.c_str(), CFile::modeRead);
  CArchive ar(&file, CArchive::load, 64);
  CStringArray back;
  back.Serialize(ar);
  ASSERT_EQ(items.GetSize(), back.GetSize());
  for (int i = 0; i < items.GetSize(); ++i) EXPECT_EQ(items[i], back[i]);
}

TEST(CArchiveTest, DestructorFlushesUnlessTold) {
  CMemFile file;
  {
    CArchive ar(&file, CArchive::store);
    ar << DWORD{1};
  }
  EXPECT_EQ(4u, file.data().size());
  {
    CArchive ar(&file, CArchive::store | CArchive::bNoFlushOnDelete);
    ar << DWORD{1};
  }
  EXPECT_EQ(4u, file.data().size());
}

TEST(CArchiveTest, ReadStringSplitsLines) {
  CMemFile file(std::string("GET / HTTP/1.0\r\nHost: x\n\nlast"));
  CArchive ar(&file, CArchive::load, 8);
  CString line;
  const char* want[] = {"GET / HTTP/1.0", "Host: x", "", "last"};
  for (const char* w : want) {
    ASSERT_TRUE(ar.ReadString(line));
    EXPECT_EQ(CString(w), line);
  }
  EXPECT_FALSE(ar.ReadString(line));
  CMemFile big(std::string(100, 'x'));
  CArchive ar2(&big, CArchive::load, 8);
  EXPECT_THROW(ar2.ReadString(line, 50), CArchiveException);
}

TEST(CArchiveTest, ExceptionsCarryCodeAndMessage) {
  CFileException missing;
  CFile file;
  EXPECT_FALSE(
      file.Open((lumora::testing::TestRoot() + "/none").c_str(), CFile::modeRead, &missing));
  EXPECT_EQ(CFileException::fileNotFound, missing.m_cause);
  EXPECT_EQ(2, missing.m_lOsError);
  char buf[6];
  EXPECT_TRUE(missing.GetErrorMessage(buf, sizeof buf));
  EXPECT_STREQ("File ", buf);
  EXPECT_FALSE(CUserException("").GetErrorMessage(buf, sizeof buf));
  EXPECT_EQ(ERROR_NOT_ENOUGH_MEMORY, CMemoryException().code());
  EXPECT_THROW(CFile("/nonexistent/x", CFile::modeRead), CFileException);
}

}  // namespace
