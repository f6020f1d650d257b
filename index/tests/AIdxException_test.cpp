#include "index/AIdxException.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <thread>
#include <vector>

namespace {

TEST(AIdxException, FaultsMapToKindsAndMessages) {
  qe4_set_default_index_dir("/idx");
  struct Case {
    int fault;
    int err;
    int kind;
    const char* start;
  } cases[] = {
      {1, EAGAIN, 2, "Lumora Trovix Indexer can not open the index file \nf.dat for writing."},
      {11, 0, 12, "Lumora Trovix Indexer can not continue because the existing \nindex"},
      {9, 0, 10, "Lumora Trovix Indexer can not continue because there is\ninsufficient memory."},
      {3, 0, 4, "Lumora Trovix Indexer can not continue because there is\ninsufficient disk"},
      {42, 0, 1, "Lumora Trovix Indexer can not continue because there is\ninsufficient disk"},
      {-1, 0, 1, "Lumora Trovix Indexer can not continue because there is\ninsufficient disk"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fault);
    AIdxException* caught = nullptr;
    try {
      errno = c.err;
      qe4_abort(c.fault, "f.dat", "test.cpp", 7);
    } catch (AIdxException* e) {
      caught = e;
    }
    ASSERT_NE(caught, nullptr);
    EXPECT_EQ(caught->m_kind, c.kind);
    EXPECT_EQ(caught->m_line, 7);
    char buf[1024];
    EXPECT_EQ(caught->GetErrorMessage(buf, sizeof buf), 1);
    EXPECT_EQ(std::string(buf).rfind(c.start, 0), 0u) << buf;
  }
}

// The hook's log line: fault, name ("" for none), source, line, then errno,
// the C library's DOS error (none here) and the Windows error it stands for.
TEST(AIdxException, HookLogsOneLineOfItsFixedForm) {
  static std::vector<std::string>* lines = new std::vector<std::string>;
  lines->clear();
  qe4_set_log([](int level, const char*, int, const char* text) {
    lines->push_back(std::to_string(level) + " " + text);
  });
  struct Case {
    int fault;
    const char* name;
    int err;
    const char* line;
  } cases[] = {
      {1, "f.dat", EBUSY,
       "0 qe4_abort (1, \"f.dat\", \"src.c\", 42)  errno=16, doserrno=0, winerror=32"},
      {11, nullptr, 0, "0 qe4_abort (11, \"\", \"src.c\", 42)  errno=0, doserrno=0, winerror=0"},
      {2, "g", ENOENT, "0 qe4_abort (2, \"g\", \"src.c\", 42)  errno=2, doserrno=0, winerror=2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
    lines->clear();
    try {
      errno = c.err;
      qe4_abort(c.fault, c.name, "src.c", 42);
    } catch (AIdxException*) {
    }
    EXPECT_EQ(*lines, std::vector<std::string>{c.line});
  }
  qe4_set_log(nullptr);
}

TEST(AIdxException, StringTableAndAnUnnamedLockedFile) {
  EXPECT_STREQ(IdxString(200), "No error occured.");
  EXPECT_STREQ(IdxString(301), "Unnamed file");
  EXPECT_STREQ(IdxString(299), "");
  qe4_set_default_index_dir("/idx");
  try {
    errno = EBUSY;
    qe4_abort(1, nullptr, "src.c", 1);
  } catch (AIdxException* e) {
    char buf[1024];
    e->GetErrorMessage(buf, sizeof buf);
    EXPECT_EQ(
        std::string(buf).rfind(
            "Lumora Trovix Indexer can not open the index file \nUnnamed file for writing.", 0),
        0u)
        << buf;
  }
}

TEST(AIdxException, MessageIsCutToTheBuffer) {
  try {
    qe4_abort(11, nullptr, "x", 1);
  } catch (AIdxException* e) {
    char buf[8];
    e->GetErrorMessage(buf, sizeof buf);
    EXPECT_STREQ(buf, "Lumora ");
  }
}

// A fault raised while another is being handled (a cleanup that faults)
// leaves the first as thrown; a fault on another thread is another object.
TEST(AIdxException, FaultsDoNotOverwriteOneAnother) {
  AIdxException* first = nullptr;
  AIdxException* second = nullptr;
  try {
    qe4_abort(3, "first.dat", "a.cpp", 1);
  } catch (AIdxException* e) {
    first = e;
    try {
      qe4_abort(5, "second.dat", "b.cpp", 2);
    } catch (AIdxException* inner) {
      second = inner;
    }
  }
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(first, second);
  EXPECT_EQ(first->m_fault, 3);
  EXPECT_STREQ(first->m_name, "first.dat");
  EXPECT_EQ(second->m_fault, 5);
  EXPECT_STREQ(second->m_name, "second.dat");

  AIdxException* other = nullptr;
  std::thread([&] {
    try {
      qe4_abort(11, "other.dat", "c.cpp", 3);
    } catch (AIdxException* e) {
      other = e;
      EXPECT_STREQ(e->m_name, "other.dat");
    }
  }).join();
  EXPECT_NE(other, first);
  EXPECT_NE(other, second);
  EXPECT_STREQ(first->m_name, "first.dat");
}

}  // namespace
