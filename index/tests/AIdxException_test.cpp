#include "index/AIdxException.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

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

TEST(AIdxException, MessageIsCutToTheBuffer) {
  try {
    qe4_abort(11, nullptr, "x", 1);
  } catch (AIdxException* e) {
    char buf[8];
    e->GetErrorMessage(buf, sizeof buf);
    EXPECT_STREQ(buf, "Lumora ");
  }
}

}  // namespace
