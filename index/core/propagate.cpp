// Propagation steps: the index phase (propagate_index), the data phase, and
// the dataset switch that ends each step (propagate.h has the pass state).
#include "index/core/propagate.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "index/AIdxException.h"
#include "index/core/index_core.h"
#include "index/file/env.h"
#include "index/file/xstdio.h"
#include "index/format/data_file.h"
#include "index/format/dataset.h"
#include "index/format/location.h"
#include "index/format/word.h"
#include "index/format/word_file.h"
#include "index/readers/readers.h"

namespace lumora::idx {

namespace {

// Releases a map reference when dropped.
struct MapRef {
  LocMap* map = nullptr;
  ~MapRef() {
    if (map != nullptr) map->release();
  }
  int Release() {
    int r = map != nullptr ? map->release() : 0;
    map = nullptr;
    return r;
  }
};

const char* const kExt[] = {"", ".1", ".2", ".3"};

uint64_t FileSize(const std::string& path) {
  FileId id;
  return Env::Current()->GetFileId(path, &id) ? id.size : 0;
}

// Replaces a non-empty file by an empty one (a new file, never a rewrite in
// place: readers of older generations keep theirs).
void Empty(const std::string& path) {
  if (FileSize(path) == 0) return;
  if (!CreateOrFault(path)->Close()) QE4_ABORT(kFaultCreate, path.c_str());
}

void MakeEmpty(const std::string& path) {
  if (!CreateOrFault(path)->Close()) QE4_ABORT(kFaultCreate, path.c_str());
}

uint32_t KiB(uint64_t bytes) { return static_cast<uint32_t>((bytes + 1023) / 1024); }

uint32_t MapShift(const LocMap* map) {
  const auto& e = map->entries();
  return e.empty() ? 0 : e.back().f - e.back().c;
}

struct StepState {
  Qe4Instance* inst;
  Dataset* nds;
};

// The lowest tier of a new pass (step 4 of the index phase).
int LowestTier(Qe4Instance* inst, int top, bool compacting) {
  std::vector<uint64_t> size(top + 1);
  for (int t = 0; t <= top; ++t) size[t] = KiB(inst->tiers[t][0].files[0]->size());
  uint64_t s = 0;
  int t = top;
  for (;; --t) {
    s += size[t];
    if (t == 0) break;
    if (!compacting && t < inst->tierswanted && size[t - 1] > s &&
        (t < inst->tierswanted - 1 || s < 1000000))
      break;
  }
  return t;
}

// The index-phase step: merges bucket "propagate" over the pass's tiers.
// Returns the new "propagate".
int propagate_index(StepState* st) {
  Qe4Instance* inst = st->inst;
  Dataset* nds = st->nds;
  const int nb = inst->nb;
  const int p = inst->propagate;
  if (p == nb) return p;
  bool compacting = false;
  MapRef map;
  int lowest;
  const int top = inst->nonempty - 1;
  if (top < 0) QE4_ABORT(kFaultInternal, "propagate_index");
  if (p == 0) {
    if (inst->map != nullptr) QE4_ABORT(kFaultInternal, "propagate_index");
    if (inst->mode == 0) {
      int r = lms_WriteDeletedMap(inst);
      if (r < 0) QE4_ABORT(kFaultInternal, "lms_WriteDeletedMap");
      if (r == 1) {
        XFile* f = XFile::Open(ComponentPath(inst->dir, inst->map_name));
        if (f == nullptr) QE4_ABORT(kFaultOpen, "qe4_xfopen");
        map.map = LocMap::Load(f);
        compacting = true;
        SetBucket(nds, inst->map_name, 0);
        SetParameter(nds, "mapped", "$");
      }
    }
    lowest = LowestTier(inst, top, compacting);
    // A pass whose index phase merges nothing still runs its steps: its
    // data phase may yet gather the tail data files.
    SetParameter(nds, "proptier", std::to_string(lowest));
  } else {
    const std::string* v = GetParameter(*inst->dataset, "proptier");
    lowest = std::atoi(v != nullptr ? v->c_str() : "0");
    if (lowest < 0 || lowest > top) QE4_ABORT(kFaultInternal, "proptier");
    if (inst->map != nullptr) {
      map.map = inst->map->add_reference();
      compacting = true;
    }
  }

  if (lowest != top || compacting) {
    std::vector<IsrPtr> opened;  // closed when a fault ends the loop
    std::unique_ptr<WordWriter> base;
    for (int t = top; t >= lowest; --t) {
      Qe4Slot& slot = inst->tiers[t][p];
      Qe4Slot& free = inst->tiers[t][nb];
      XFile* in = XFile::Open(slot.path);
      if (in == nullptr) QE4_ABORT(kFaultOpen, slot.path.c_str());
      opened.push_back(OpenFileReader(in, nullptr, "", nullptr));
      if (t == lowest) {
        base = std::make_unique<WordWriter>(CreateOrFault(free.path), true);
      } else {
        for (const char* ext : kExt) MakeEmpty(free.path + ext);
      }
      SetBucket(nds, slot.name, -1);
      SetFlag(nds, slot.name, false);
      SetBucket(nds, free.name, p);
      SetFlag(nds, free.name, compacting);
    }
    IsrPtr merged = MakeWordMerge(std::move(opened));
    if (compacting) merged = MakeDeletionFilter(std::move(merged), map.map);
    const std::string& out = inst->tiers[lowest][nb].path;
    WriteFileSet(merged.get(), base.get(), out + ".1", out + ".2", out + ".3",
                 lowest == 0 ? kCheckpointBudgetTier0 : kCheckpointBudget);
    if (IsrClose(merged.release()) != 0) QE4_ABORT(kFaultInternal, "propagate_index");
    if (base->Close() != 0) QE4_ABORT(kFaultWrite, out.c_str());
  }

  const int next = p + 1;
  SetParameter(nds, "propagate", std::to_string(next));
  if (next == nb) {
    for (int t = 0; t < inst->tier_count; ++t)
      for (const Qe4Slot& s : inst->tiers[t]) SetFlag(nds, s.name, false);
    for (int t = 0; t < inst->tier_count; ++t) {
      if (t >= lowest && t <= top) continue;
      for (size_t i = t < inst->nonempty ? nb : 0; i < inst->tiers[t].size(); ++i)
        for (const char* ext : kExt) Empty(inst->tiers[t][i].path + ext);
    }
    // Tiers above the lowest whose files all became empty (bucket NB - 1
    // was emptied by this very step) are emptied.
    for (int t = inst->tier_count - 1; t > lowest; --t) {
      if (t < inst->nonempty) {
        bool empty = true;
        for (int b = 0; b < nb - 1 && empty; ++b) empty = inst->tiers[t][b].files[0]->size() == 0;
        if (!empty) break;
      }
      for (const Qe4Slot& s : inst->tiers[t]) SetBucket(nds, s.name, -1);
    }
    const LocMap* m = map.map != nullptr ? map.map : inst->map;
    if (compacting && m != nullptr) {
      SetParameter(nds, "maxloc", LocationToText(inst->maxloc - MapShift(m)));
      SetParameter(nds, "spaces", std::to_string(inst->spaces + 1));
    }
    SetParameter(nds, "mapped", "0");
  }
  if (map.Release() != 0) QE4_ABORT(kFaultInternal, "propagate_index");
  return next;
}

// First location of a used data file's first record; kNoLocation when it
// holds none.
uint32_t FirstLocation(const Qe4DataFile& f) {
  if (f.units == 0) return kNoLocation;
  XFilePtr s(f.files[0]->Dup());
  RecordHead h;
  if (!ReadRecordHead(s.get(), &h)) QE4_ABORT(kFaultInternal, f.path.c_str());
  return h.location;
}

// Copies the documents of a data file from unit `from_unit` into the
// writer, dropping those in deleted runs and renumbering the others, while
// *count stays below `limit` (each record read adds its units). Returns
// the unit where it stopped.
uint32_t CopyDocuments(const Qe4DataFile& f, uint32_t from_unit, const LocMap* map, DocWriter* w,
                       uint64_t* count, uint64_t limit) {
  XFilePtr s(f.files[0]->Dup());
  uint32_t unit = from_unit;
  const auto* e = map != nullptr ? &map->entries() : nullptr;
  while (unit < f.units && *count < limit) {
    if (s->Seek(int64_t{unit} * kUnit, 0) != 0) QE4_ABORT(kFaultSeek, f.path.c_str());
    RecordHead h;
    if (!ReadRecordHead(s.get(), &h)) QE4_ABORT(kFaultInternal, f.path.c_str());
    uint32_t units = RecordUnits(h.length);
    if (uint64_t{unit} + units > f.units) QE4_ABORT(kFaultInternal, f.path.c_str());
    Qe4DocRecord d;
    d.first = h.location;
    d.day = h.day;
    bool keep = true;
    if (map != nullptr) {
      uint32_t c = 0, fr = h.location;
      long k = map->find_by_former(&c, &fr);
      uint32_t shift = fr - c;
      if (k >= 0 && static_cast<size_t>(k) + 1 < e->size())
        keep = uint64_t{h.location} < uint64_t{(*e)[k + 1].c} + shift;
      else if (k < 0 && !e->empty())
        keep = h.location < (*e)[0].c;
      d.first = h.location - shift;
    }
    if (keep) {
      d.data.resize(h.length);
      if (h.length > 0 && !s->Read(d.data.data(), h.length))
        QE4_ABORT(kFaultInternal, f.path.c_str());
      w->Write(&d, false);
    }
    unit += units;
    *count += units;
  }
  return unit;
}

// The data-phase step: rewrites one or two data files, or the whole tail.
void PropagateDataStep(StepState* st) {
  Qe4Instance* inst = st->inst;
  Dataset* nds = st->nds;
  uint32_t mapped = inst->mapped;
  if (mapped == kNoLocation) QE4_ABORT(kFaultInternal, "mapped");
  if (mapped == 0) mapped = 1;
  const int used = inst->used_data;
  const int total = static_cast<int>(inst->data.size());
  int cap = total < 10 ? (total - 2) / 2 : 4;
  uint64_t sum = 0;
  for (int i = 0; i <= cap && i < used; ++i) sum += inst->data[i].units;
  uint64_t avg = sum / static_cast<uint64_t>(cap + 1);
  uint64_t low = avg - avg / 8, high = avg + avg / 2;
  const LocMap* map = inst->map;
  uint32_t c0 = map != nullptr && map->size() > 0 ? map->entries()[0].c : kNoLocation;

  std::vector<uint32_t> first(used);
  for (int i = 0; i < used; ++i) first[i] = FirstLocation(inst->data[i]);
  auto next_start = [&](int i) {
    for (int j = i + 1; j < used; ++j)
      if (first[j] != kNoLocation) return first[j];
    return kNoLocation;
  };
  int chosen = -1;
  for (int i = 0; i < used && chosen < 0; ++i) {
    if (i == used - 1) {
      chosen = i;
      break;
    }
    const Qe4DataFile& f = inst->data[i];
    uint32_t ns = next_start(i);
    bool empty = f.units == 0;
    bool rest_empty = ns == kNoLocation;
    // Files wholly before mapped are done; an empty one whose successor
    // starts at mapped is among them (choosing it again would rewrite it,
    // and resume at mapped, for ever).
    if ((empty && rest_empty) || ns <= mapped) continue;
    if (c0 < ns) {
      chosen = i;
      break;
    }
    uint64_t remaining = 0;
    for (int j = i + 1; j < used; ++j) remaining += inst->data[j].units;
    if (i < cap) {
      if (f.units >= low || inst->mode != 0) continue;
      chosen = i;
    } else {
      if (remaining < f.units) continue;
      chosen = i;
    }
  }
  if (chosen < 0 || used == 0 || total - used < 2) QE4_ABORT(kFaultInternal, "data phase");
  const int i = chosen;
  Qe4DataFile& target = inst->data[used];
  int last_rewritten;
  std::unique_ptr<DocWriter> w = std::make_unique<DocWriter>(target.path, "", 0, 0, 0);
  SetBucket(nds, target.name, i);
  uint64_t count = 0;
  if (i >= cap) {
    for (int j = i; j < used; ++j) {
      CopyDocuments(inst->data[j], 0, map, w.get(), &count, UINT64_MAX);
      SetBucket(nds, inst->data[j].name, -1);
    }
    SetBucket(nds, target.name, i);
    last_rewritten = used - 1;
    w->Write(nullptr, true);
    w->Close();
  } else {
    CopyDocuments(inst->data[i], 0, map, w.get(), &count, UINT64_MAX);
    SetBucket(nds, inst->data[i].name, -1);
    last_rewritten = i;
    if (i + 1 < used && count <= low) {
      const Qe4DataFile& src = inst->data[i + 1];
      uint32_t at = CopyDocuments(src, 0, map, w.get(), &count, high);
      w->Write(nullptr, true);
      w->Close();
      Qe4DataFile& t2 = inst->data[used + 1];
      auto w2 = std::make_unique<DocWriter>(t2.path, "", 0, 0, 0);
      uint64_t rest = 0;
      CopyDocuments(src, at, map, w2.get(), &rest, UINT64_MAX);
      w2->Write(nullptr, true);
      w2->Close();
      SetBucket(nds, t2.name, i + 1);
      SetBucket(nds, src.name, -1);
      last_rewritten = i + 1;
    } else {
      w->Write(nullptr, true);
      w->Close();
    }
  }
  uint32_t resume = kNoLocation;
  for (int j = last_rewritten + 1; j < used && resume == kNoLocation; ++j) resume = first[j];
  SetParameter(nds, "mapped", LocationToText(resume));
  if (resume == kNoLocation) {
    // Free data files lose their old contents; used ones keep theirs.
    std::vector<bool> in_use(total, false);
    for (int j = 0; j < total; ++j) {
      const std::string& name = inst->data[j].name;
      for (const auto& l : nds->lines)
        if (l.kind == kData && l.name == name) in_use[j] = l.bucket >= 0;
    }
    // Files this instance still reads are left: they are replaced when
    // their slot is next written.
    for (int j = used; j < total; ++j)
      if (!in_use[j])
        for (int k = 0; k < 3; ++k) Empty(inst->data[j].path + kExt[k]);
    SetBucket(nds, inst->map_name, -1);
    SetParameter(nds, "propagate", "0");
  }
}

}  // namespace

int lms_WriteDeletedMap(Qe4Instance* inst) {
  if (inst->map != nullptr) return -1;
  IsrPtr del(qe4_lookup(inst, kDeleted));
  if (del->current == kNoLocation) {
    if (IsrClose(del.release()) != 0) QE4_ABORT(kFaultRead, kDeleted);
    return 0;
  }
  if (!IsPlainComponentName(inst->map_name)) return -1;
  std::unique_ptr<WFile> f = WFile::Create(ComponentPath(inst->dir, inst->map_name));
  if (!f) return -1;
  uint64_t removed = 0;  // length of the deleted ranges so far
  uint32_t run_first = 0, run_end = 0;
  bool in_run = false;
  auto flush_run = [&]() {
    WriteMapEntry(f.get(), static_cast<uint32_t>(run_first - (removed - (run_end - run_first))),
                  run_end);
  };
  for (; del->current != kNoLocation; del->Advance()) {
    Qe4DocPlace p;
    if (!FindDocument(inst, del->current, &p)) return -1;
    if (in_run && p.first == run_end) {
      run_end = p.end;
    } else if (!in_run || p.first > run_end) {
      if (in_run) flush_run();
      run_first = p.first;
      run_end = p.end;
      in_run = true;
    } else {
      continue;  // a mark inside a range already counted
    }
    removed += p.end - p.first;
  }
  if (in_run) flush_run();
  if (!f->Close()) return -1;
  if (IsrClose(del.release()) != 0) QE4_ABORT(kFaultRead, kDeleted);
  return 1;
}

void qe4_empty_free_files(Qe4Handle* h) {
  // The generation before may still read the files that are free now.
  qe4_release_previous(h);
  Qe4Instance* inst;
  {
    std::lock_guard<std::mutex> l(h->mu);
    inst = h->current;
  }
  for (int t = 0; t < inst->tier_count; ++t)
    for (size_t i = t < inst->nonempty ? inst->nb : 0; i < inst->tiers[t].size(); ++i)
      for (const char* ext : kExt) Empty(inst->tiers[t][i].path + ext);
  for (size_t j = inst->used_data; j < inst->data.size(); ++j)
    for (int k = 0; k < 3; ++k) Empty(inst->data[j].path + kExt[k]);
}

bool qe4_propagation_running(Qe4Handle* h) {
  std::lock_guard<std::mutex> l(h->mu);
  return h->current->propagate != 0;
}

int qe4_propagate_step(Qe4Handle* h, uint32_t* version) {
  {
    Qe4Instance* cur;
    {
      std::lock_guard<std::mutex> l(h->mu);
      cur = h->current;
    }
    bool pending;
    {
      std::lock_guard<std::mutex> l(cur->pending_mu);
      pending = !cur->batches.empty() || !cur->deleted.empty();
    }
    if (pending) {
      if (qe4_commit(h, version) != 0 || qe4_reopen(h) != 0) return -1;
    }
  }
  Qe4Instance* inst;
  std::unique_ptr<Dataset> nds = BeginWriterStep(h, &inst);
  if (!nds) return -1;
  Env* env = Env::Current();
  const std::string path = ComponentPath(h->dir, "dataset");

  StepState st{inst, nds.get()};
  const bool data_phase = inst->propagate == inst->nb;
  propagate_index(&st);
  if (data_phase) PropagateDataStep(&st);
  const std::string* pv = GetParameter(*nds, "propagate");
  const int next = std::atoi(pv != nullptr ? pv->c_str() : "0");

  if (inst->tierswanted != inst->tierswanted_open)
    SetParameter(nds.get(), "tierswanted", std::to_string(inst->tierswanted));
  if (inst->mode != inst->mode_open) SetParameter(nds.get(), "mode", std::to_string(inst->mode));
  uint32_t v = inst->version + 1;
  SetParameter(nds.get(), "version", std::to_string(v));
  if (!env->SyncDir(h->dir)) QE4_ABORT(kFaultWrite, h->dir.c_str());
  if (WriteDatasetFile(*nds) != 0) QE4_ABORT(kFaultInternal, path.c_str());
  inst->dataset = std::move(nds);
  if (version != nullptr) *version = v;
  return next != 0 ? 1 : 0;
}

}  // namespace lumora::idx
