// Test support: a real index in the test's root, built through the index
// library with the document data records the indexer writes, and named as
// the default index folder for the text search.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/ACDR.h"
#include "index/idx_api.h"
#include "platform/testing/test_root.h"

namespace dispatcher_test {

struct IndexedDoc {
  std::string name;  // the object handle's bytes
  std::string title;
  std::string location;
  std::string summary;
  std::string text;
  int32_t time = 946684800;
  uint32_t agent = 3;
};

// The document data record: version 48, agent type, flags 0, summary,
// title, location, author, subject, no further pairs.
inline std::string DocData(const IndexedDoc& doc) {
  ACDR record(nullptr, 0, 0, 1, 1);
  record << static_cast<unsigned short>(48);
  record.writeULong(doc.agent).writeULong(0);
  record << doc.summary.c_str() << doc.title.c_str() << doc.location.c_str() << " " << " ";
  record.writeULong(0);
  return std::string(static_cast<const char*>(record), record.getUsed());
}

inline std::string IndexFolder() { return lumora::testing::TestRoot() + "/index"; }

// Builds a new index of `docs` and makes it the default folder.
inline void BuildIndex(const std::vector<IndexedDoc>& docs) {
  IdxHandle h = nullptr;
  ASSERT_EQ(IdxOpen(kIdxOpenCreate, IndexFolder().c_str(), &h), 0u);
  for (const IndexedDoc& doc : docs) {
    ASSERT_EQ(IdxAddDoc(h, 1, doc.name.data(), static_cast<uint32_t>(doc.name.size()), doc.time),
              0u);
    std::string data = DocData(doc);
    ASSERT_EQ(IdxSetDocData(h, data.data(), static_cast<uint16_t>(data.size())), 0u);
    uint32_t n = 0;
    std::string agent = "xx" + std::to_string(doc.agent);
    ASSERT_EQ(IdxAddAttribute(h, "tiva", agent.c_str(), &n), 0u);
    ASSERT_EQ(IdxAddAttribute(h, "title", doc.title.c_str(), &n), 0u);
    ASSERT_EQ(IdxAddWord(h, doc.text.data(), static_cast<uint32_t>(doc.text.size()), &n), 0u);
    ASSERT_EQ(IdxAddDocEnd(h, &n), 0u);
  }
  ASSERT_EQ(IdxCommit(h), 0u);
  ASSERT_EQ(IdxClose(h, nullptr), 0u);
  ASSERT_EQ(IdxSetDefaultDirectory(IndexFolder().c_str()), 0u);
}

// `count` documents "Doc i" at /home/u/doc<i>.txt; every one holds "apple",
// the even ones "pear", document 7 alone "quince".
inline std::vector<IndexedDoc> FruitDocs(int count) {
  std::vector<IndexedDoc> docs;
  for (int i = 0; i < count; ++i) {
    IndexedDoc d;
    d.name = "/home/u/doc" + std::to_string(i) + ".txt";
    d.title = "Doc " + std::to_string(i);
    d.location = d.name;
    d.summary = "Summary of document " + std::to_string(i);
    d.text = "apple orchard " + std::string(i % 2 == 0 ? "pear " : "") +
             std::string(i == 7 ? "quince " : "") + "number" + std::to_string(i);
    docs.push_back(d);
  }
  return docs;
}

}  // namespace dispatcher_test
