#include "index/core/idxcheck.h"

#include <map>
#include <memory>

#include "index/AIdxException.h"
#include "index/core/index_core.h"
#include "index/file/xstdio.h"
#include "index/format/data_file.h"
#include "index/format/dataset.h"
#include "index/format/word.h"
#include "index/format/word_file.h"
#include "index/readers/readers.h"

namespace lumora::idx {

namespace {

struct Checker {
  Qe4Instance* inst;
  std::string* report;
  int problems = 0;

  void Problem(const std::string& where, const std::string& what) {
    ++problems;
    *report += where + ": " + what + "\n";
  }

  void CheckSubIndex(const Qe4Slot& s, int file, uint64_t target_size) {
    SubReader sub(s.files[file]->Dup());
    std::string prev;
    uint32_t prev_v = 0;
    bool first = true;
    for (; sub.value != kNoLocation; sub.Next()) {
      int c = word_compare(prev, sub.word);
      if (!first && (c > 0 || (c == 0 && sub.value <= prev_v)))
        Problem(s.path + (file == 1 ? ".1" : ".3"), "checkpoints out of order at " + sub.word);
      if (sub.offset > target_size)
        Problem(s.path + (file == 1 ? ".1" : ".3"), "checkpoint beyond its word file");
      prev = sub.word;
      prev_v = sub.value;
      first = false;
    }
    sub.Close();
  }

  void CheckSlot(const Qe4Slot& s) {
    std::map<std::string, uint32_t> counts;
    IsrPtr rp(OpenFileReader(s.files[0]->Dup(), nullptr, "", nullptr));
    Isr* r = rp.get();
    std::string prev;
    for (; !r->word.empty(); r->NextWord()) {
      if (!prev.empty() && word_compare(prev, r->word) >= 0)
        Problem(s.path, "words out of order at " + r->word);
      int want = IsSpecialWord(r->word)
                     ? inst->nb - 1
                     : static_cast<int>(word_hash5(r->word) % static_cast<uint32_t>(inst->nb));
      if (want != s.bucket) Problem(s.path, "word in the wrong bucket: " + r->word);
      uint32_t n = 0, last = 0;
      for (; r->current != kNoLocation; r->Advance()) {
        if (r->current <= last) Problem(s.path, "locations not ascending in " + r->word);
        if (!s.locmap && inst->map == nullptr && r->current > inst->maxloc && r->word != kDeleted)
          Problem(s.path, "location beyond maxloc in " + r->word);
        last = r->current;
        ++n;
      }
      counts[r->word] = n;
      prev = r->word;
    }
    if (IsrClose(rp.release()) != 0) Problem(s.path, "read error");
    IsrPtr cp(OpenFileReader(s.files[2]->Dup(), nullptr, "", nullptr));
    Isr* c = cp.get();
    size_t seen = 0;
    for (; !c->word.empty(); c->NextWord()) {
      auto it = counts.find(c->word);
      if (it == counts.end() || it->second != c->current)
        Problem(s.path + ".2", "count disagrees for " + c->word);
      ++seen;
    }
    if (seen != counts.size()) Problem(s.path + ".2", "words missing from the counts");
    if (IsrClose(cp.release()) != 0) Problem(s.path + ".2", "read error");
    CheckSubIndex(s, 1, s.files[0]->size());
    CheckSubIndex(s, 3, s.files[2]->size());
  }

  void CheckDataFile(int k) {
    const Qe4DataFile& f = inst->data[k];
    if (f.files[0]->size() % kUnit != 0) Problem(f.path, "size not a multiple of 16");
    if (f.files[1]->size() % kStepEntrySize != 0) Problem(f.path + ".1", "partial entry");
    if (f.files[2]->size() % kCheckpointSize != 0) Problem(f.path + ".2", "partial checkpoint");
    XFilePtr sp(f.files[0]->Dup());
    XFile* s = sp.get();
    RecordHead h;
    uint32_t records = 0;
    uint64_t at = 0;
    uint32_t last = 0;
    while (at < f.files[0]->size()) {
      s->Seek(static_cast<int64_t>(at), 0);
      if (!ReadRecordHead(s, &h)) break;
      if (h.location <= last) Problem(f.path, "documents not ascending");
      last = h.location;
      Qe4DocPlace p;
      if (!FindDocument(inst, h.location, &p) || p.file != k || uint64_t{p.unit} * kUnit != at ||
          p.day != h.day || p.first != h.location)
        Problem(f.path, "document at " + std::to_string(h.location) + " not found again");
      at += uint64_t{RecordUnits(h.length)} * kUnit;
      ++records;
    }
    if (at != f.files[0]->size()) Problem(f.path, "last record cut");
    if (records != f.entries) Problem(f.path + ".1", "entry count differs from the records");
  }
};

}  // namespace

int qe4_check(const std::string& dir, std::string* report) {
  report->clear();
  Qe4Handle* h = nullptr;
  try {
    uint32_t version;
    h = qe4_open_existing(dir, &version);
    if (h == nullptr) {
      *report = dir + ": the index does not open\n";
      return -1;
    }
    Checker c{h->current, report};
    for (int t = 0; t < c.inst->nonempty; ++t)
      for (int b = 0; b < c.inst->nb; ++b) c.CheckSlot(c.inst->tiers[t][b]);
    for (int k = 0; k < c.inst->used_data; ++k) c.CheckDataFile(k);
    qe4_close(h);
    return c.problems == 0 ? 0 : -1;
  } catch (AIdxException* e) {
    *report += "fault " + std::to_string(e->m_fault) + " (" +
               std::string(static_cast<const char*>(e->m_name)) + ")\n";
    qe4_close(h);
    return -1;
  }
}

}  // namespace lumora::idx
