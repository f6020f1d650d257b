// libFuzzer target over an index folder's files: the input is split into
// files (fuzz_layout.h) written into a scratch folder, which is then opened
// read-only, enumerated, looked up, asked for document records and checked.
// A broken file must end in AIdxException (or a checker report), never in a
// crash, a hang or a read past a buffer.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "index/AIdxException.h"
#include "index/core/idxcheck.h"
#include "index/core/index_core.h"
#include "index/format/word.h"
#include "index/fuzz/fuzz_layout.h"
#include "index/fuzz/scratch_dir.h"
#include "index/readers/isr.h"

using namespace lumora::idx;

namespace {

// Bounds that keep one input fast; the files themselves bound every loop.
constexpr int kMaxWords = 16;
constexpr int kMaxLocations = 2000;
constexpr int kMaxProbes = 8;

// Closes a reader on every path; a close that faults is what the input broke.
class ReaderGuard {
 public:
  explicit ReaderGuard(Isr* r) : r_(r) {}
  ~ReaderGuard() {
    if (r_ == nullptr) return;
    try {
      IsrClose(r_);
    } catch (AIdxException*) {
      // Already unwinding from the fault that matters, or a broken file.
    }
  }
  Isr* get() const { return r_; }
  // The close's own result, checked while not unwinding.
  int Close() {
    Isr* r = r_;
    r_ = nullptr;
    return IsrClose(r);
  }

 private:
  Isr* r_;
};

// Locations of one word strictly ascend. Not checked through a location
// map: its loader takes the entries as they stand, so a broken map may
// reorder them.
bool g_check_order = true;

void CheckOrder(const Isr* r, uint32_t last) {
  if (g_check_order && r->current != kNoLocation && r->current <= last) std::abort();
}

void ReadWord(Qe4Instance* inst, const std::string& word, std::vector<uint32_t>* probes) {
  ReaderGuard g(qe4_lookup(inst, word));
  Isr* r = g.get();
  uint32_t last = 0;
  for (int i = 0; i < kMaxLocations && r->current != kNoLocation; ++i) {
    CheckOrder(r, last);
    last = r->current;
    if (probes->size() < kMaxProbes && i % 3 == 0) probes->push_back(r->current);
    if (i == 5 && r->current < kNoLocation - 10) {
      r->Seek(r->current + 7, kNoLocation);
      CheckOrder(r, last);
      last = r->current == kNoLocation ? last : r->current - 1;
    } else {
      r->Advance();
    }
  }
  g.Close();
  qe4_word_count(inst, word);
}

void Exercise(Qe4Instance* inst) {
  g_check_order = inst->map == nullptr;
  std::vector<std::string> words = {"a", kEndDoc};
  {
    ReaderGuard g(qe4_lookup_counts(inst, ""));
    Isr* all = g.get();
    for (int i = 0; i < kMaxWords && !all->word.empty(); ++i) {
      words.push_back(all->word);
      all->NextWord();
    }
    g.Close();
  }
  std::vector<uint32_t> probes = {1, qe4_maxloc(inst), qe4_maxloc(inst) + 1};
  for (const auto& w : words) ReadWord(inst, w, &probes);
  char buf[64];
  for (uint32_t loc : probes) {
    uint32_t offset = 0;
    uint16_t day = 0;
    int32_t n = qe4_doc_data(inst, loc, &offset, &day, nullptr, nullptr, buf, sizeof buf);
    if (n < -2 || n > 0xFFFF) std::abort();
  }
}

void WriteFile(const std::string& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace lumora::idx::fuzz;
  EmptyScratchDir();
  const std::string& dir = ScratchDir();
  for (const auto& [name, content] : SplitFiles(data, size)) WriteFile(dir + "/" + name, content);

  Qe4Handle* h = nullptr;
  try {
    uint32_t version = 0;
    h = qe4_open_existing(dir, &version);
    if (h != nullptr) {
      Qe4Instance* inst = qe4_read_lock(h);
      try {
        Exercise(inst);
      } catch (AIdxException*) {
        // A broken file: the expected end for most inputs.
      }
      qe4_read_unlock(inst);
    }
  } catch (AIdxException*) {
    // The folder does not open.
  }
  qe4_close(h);

  std::string report;
  try {
    qe4_check(dir, &report);
  } catch (AIdxException*) {
    // The checker reports most faults; an engine fault may still escape it.
  }
  return 0;
}
