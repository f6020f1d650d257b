// Numbered commits and their states; see commit_states.h.
#include "index/tests/commit_states.h"

#include <gtest/gtest.h>

#include <vector>

#include "index/core/idxcheck.h"
#include "index/core/index_core.h"
#include "index/format/word.h"
#include "index/tests/test_util.h"

namespace lumora::idx::testing {

Qe4BatchRef NumberedBatch(uint32_t k) {
  Qe4DocRecord d;
  d.first = 1;
  d.end = 3;
  d.day = static_cast<uint16_t>(k);
  d.data = "doc " + std::to_string(k);
  return MakeBatch({{"common", {1}}, {"w" + std::to_string(k), {2}}, {kEndDoc, {3}}}, 4, {d});
}

void ExpectCommittedState(const std::string& dir, uint32_t version) {
  std::string report;
  ASSERT_EQ(qe4_check(dir, &report), 0) << report;
  uint32_t v;
  Qe4Handle* h = qe4_open_existing(dir, &v);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(v, version);
  Qe4Instance* inst = qe4_read_lock(h);
  std::vector<uint32_t> common;
  for (uint32_t k = 1; k <= version; ++k) common.push_back(3 * (k - 1) + 1);
  EXPECT_EQ(LookupIn(inst, "common"), common);
  for (uint32_t k = 1; k <= version + 1; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(LookupIn(inst, "w" + std::to_string(k)),
              k <= version ? std::vector<uint32_t>{3 * k - 1} : std::vector<uint32_t>{});
  }
  EXPECT_EQ(qe4_maxloc(inst), version == 0 ? 1 : 3 * version);
  if (version > 0) {
    char buf[32];
    uint16_t day;
    int32_t n = qe4_doc_data(inst, 3 * version, nullptr, &day, nullptr, nullptr, buf, sizeof buf);
    EXPECT_EQ(std::string(buf, n > 0 ? n : 0), "doc " + std::to_string(version));
    EXPECT_EQ(day, version);
  }
  qe4_read_unlock(inst);
  qe4_close(h);
}

}  // namespace lumora::idx::testing
