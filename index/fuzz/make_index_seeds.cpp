// Writes the seed corpora of index_files_fuzz and location_map_fuzz: small
// indexes built through the engine (empty, one commit, two commits that
// merge, one with an active location map), each packed as fuzz_layout.h
// describes, and a few location maps.
//   make_index_seeds <index_files corpus folder> <location_map corpus folder>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "index/AIdxException.h"
#include "index/core/batch.h"
#include "index/core/index_core.h"
#include "index/format/dataset.h"
#include "index/format/location.h"
#include "index/format/word.h"
#include "index/fuzz/fuzz_layout.h"
#include "index/fuzz/scratch_dir.h"

using namespace lumora::idx;
namespace fs = std::filesystem;

namespace {

std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void WriteAll(const fs::path& p, const std::string& bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << bytes;
}

std::map<std::string, std::string> FolderFiles(const std::string& dir) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::directory_iterator(dir)) {
    std::string name = e.path().filename().string();
    if (!e.is_regular_file() || name.ends_with(".lock") || name.ends_with(".old")) continue;
    files[name] = ReadAll(e.path());
  }
  return files;
}

Qe4DocRecord Doc(uint32_t first, uint32_t end, uint16_t day, std::string data) {
  Qe4DocRecord d;
  d.first = first;
  d.end = end;
  d.day = day;
  d.data = std::move(data);
  return d;
}

Qe4BatchRef Batch(std::map<std::string, std::vector<uint32_t>> words, uint32_t count,
                  std::vector<Qe4DocRecord> docs) {
  auto b = std::make_shared<Qe4Batch>();
  b->words = std::move(words);
  b->location_count = count;
  b->docs = std::move(docs);
  return b;
}

std::string MapEntries(const std::vector<LocMap::Entry>& entries) {
  std::string out;
  for (const auto& e : entries) {
    PutLocationField(&out, e.c);
    PutLocationField(&out, e.f);
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_index_seeds <index_files dir> <location_map dir>\n");
    return 2;
  }
  const fs::path index_out = argv[1], map_out = argv[2];
  fs::create_directories(index_out);
  fs::create_directories(map_out);
  const std::string dir = lumora::idx::fuzz::ScratchDir();
  try {
    lumora::idx::fuzz::EmptyScratchDir();
    uint32_t version = 0;
    Qe4Handle* h = qe4_open(dir, &version, 2, 4);
    WriteAll(index_out / "empty", lumora::idx::fuzz::JoinFiles(FolderFiles(dir)));

    qe4_add_batch(h, Batch({{"apple", {1, 3}}, {"pear", {2}}, {kEndDoc, {4}}}, 5,
                           {Doc(1, 4, 10, "doc one")}));
    qe4_commit(h, &version);
    qe4_reopen(h);
    WriteAll(index_out / "one_commit", lumora::idx::fuzz::JoinFiles(FolderFiles(dir)));

    qe4_add_batch(
        h, Batch({{"apple", {2}}, {"applesauce", {5}}, {"zebra", {1, 6}}, {kEndDoc, {3, 7}}}, 8,
                 {Doc(1, 3, 11, "second"), Doc(4, 7, 12, "third document")}));
    qe4_commit(h, &version);
    qe4_reopen(h);
    auto merged = FolderFiles(dir);
    WriteAll(index_out / "two_commits", lumora::idx::fuzz::JoinFiles(merged));
    qe4_close(h);

    // The same index with its location map in use by the merged tier's
    // first slot.
    Dataset ds;
    ParseDataset(merged["dataset"], &ds);
    for (const auto& l : ds.lines)
      if (l.kind == kIndex && l.tier == 1 && l.bucket == 0) SetFlag(&ds, l.name, true);
    SetBucket(&ds, "locmap", 0);
    merged["dataset"] = FormatDataset(ds);
    merged["locmap"] = MapEntries({{1, 1}, {3, 10}, {6, 20}});
    WriteAll(index_out / "with_locmap", lumora::idx::fuzz::JoinFiles(merged));
  } catch (AIdxException* e) {
    std::fprintf(stderr, "engine fault %d\n", e->m_fault);
    return 1;
  }

  WriteAll(map_out / "empty", "");
  WriteAll(map_out / "one", MapEntries({{1, 1}}));
  WriteAll(map_out / "shifts", MapEntries({{1, 1}, {3, 10}, {6, 20}, {100, 0xFFFFFF00u}}));
  WriteAll(map_out / "cut", MapEntries({{1, 5}}).substr(0, 12));
  return 0;
}
