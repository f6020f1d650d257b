// libFuzzer target over the location map file: any bytes load as a map or
// end in AIdxException; a loaded map answers every lookup without a crash,
// and its lookups keep their contracts.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "index/AIdxException.h"
#include "index/file/xstdio.h"
#include "index/format/location.h"
#include "index/fuzz/scratch_dir.h"

using namespace lumora::idx;

namespace {

void Probe(const LocMap& m, uint32_t x) {
  m.map(x);
  m.to_compacted(x);
  uint32_t c = x, f = x;
  long i = m.find_by_compacted(&c, &f);
  if (i < -1 || i >= static_cast<long>(m.size())) std::abort();
  if (i == -1 && (c != 0 || f != 0)) std::abort();
  c = x;
  f = x;
  i = m.find_by_former(&c, &f);
  if (i < -1 || i >= static_cast<long>(m.size())) std::abort();
  if (i == -1 && (c != 0 || f != 0)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace lumora::idx::fuzz;
  const std::string path = ScratchDir() + "/locmap";
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  XFile* f = XFile::Open(path);
  if (f == nullptr) std::abort();
  LocMap* m = nullptr;
  try {
    m = LocMap::Load(f);
  } catch (AIdxException*) {
    return 0;
  }
  // Probe the entries' own values, their neighbours and the ends.
  const uint32_t fixed[] = {0, 1, 2, 0x7FFFFFFF, 0xFFFFFFFE, kNoLocation};
  for (uint32_t x : fixed) Probe(*m, x);
  for (size_t i = 0; i < m->size() && i < 64; ++i) {
    uint32_t c = 0, f2 = 0;
    m->entry(i, &c, &f2);
    for (uint32_t x : {c - 1, c, c + 1, f2 - 1, f2, f2 + 1}) Probe(*m, x);
  }
  m->release();
  return 0;
}
