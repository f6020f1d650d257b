// The commit: flushes the handed-over batches and deleted locations into the
// tiers and data files, then writes the next dataset generation.
//
// Every file written here belongs to a slot or data file that the current
// generation does not use, and is written under a temporary name, synced and
// renamed; the folder is synced before the dataset switch. A crash or an
// I/O failure at any point leaves the previous generation intact.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string_view>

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

struct FlushEntry {
  std::string word;
  std::vector<uint32_t> locs;
  int bucket = 0;
};

struct FlushInput {
  std::vector<FlushEntry> entries;
  std::vector<Qe4DocRecord> docs;
  uint32_t maxloc = 0;  // the new maxloc, before the commit lowers it by 1
};

uint32_t Shifted(uint64_t v, uint64_t base) {
  uint64_t r = v + base;
  // Locations are 32 bits; running past them is a fault, never a wrap.
  if (r == 0 || r >= kNoLocation) QE4_ABORT(kFaultInternal, "location overflow");
  return static_cast<uint32_t>(r);
}

uint32_t MapShift(const LocMap* map) {
  const auto& e = map->entries();
  return e.empty() ? 0 : e.back().f - e.back().c;
}

// Collects and shifts the batches' words and documents (Part of the flush
// that touches no file).
FlushInput Collect(Qe4Instance* inst, const std::vector<Qe4BatchRef>& batches,
                   std::vector<uint32_t> deleted) {
  FlushInput in;
  const int nb = inst->nb;
  uint64_t base = inst->maxloc;
  uint64_t doc_base = inst->maxloc;
  if (inst->map != nullptr && inst->mapped != kNoLocation) doc_base += MapShift(inst->map);
  if (!deleted.empty()) {
    std::sort(deleted.begin(), deleted.end());
    deleted.erase(std::unique(deleted.begin(), deleted.end()), deleted.end());
    bool bucket_mapped =
        inst->map != nullptr && nb - 1 < inst->propagate && inst->mapped == kNoLocation;
    if (bucket_mapped) {
      // Each deleted location d becomes d less its own entry's shift plus
      // the last shift, so that the lowering below gives its compacted form.
      const uint32_t last = MapShift(inst->map);
      const auto& e = inst->map->entries();
      for (uint32_t& d : deleted) {
        uint32_t c = 0, f = d;
        long i = inst->map->find_by_former(&c, &f);
        uint32_t shift = f - c;
        if (i >= 0 && static_cast<size_t>(i) + 1 < e.size() &&
            uint64_t{d} >= uint64_t{e[i + 1].c} + shift)
          QE4_ABORT(kFaultInternal, "deleted location");
        d = d - shift + last;
      }
    }
    in.entries.push_back({kDeleted, std::move(deleted), nb - 1});
  }
  size_t total = in.entries.size();
  for (const auto& b : batches) total += b->words.size() + b->sorted_words.size();
  in.entries.reserve(total);
  const auto before = [](const FlushEntry& a, const FlushEntry& b) {
    int c = word_compare(a.word, b.word);
    return c != 0 ? c < 0 : a.locs.front() < b.locs.front();
  };
  // Each run of words comes in std::string order, which is word_compare's:
  // a stable merge of each run with what came before gives what a stable
  // sort of them all would.
  size_t run = in.entries.size();
  const auto merge_run = [&] {
    const auto mid = in.entries.begin() + static_cast<long>(run);
    if (run > 0 && mid != in.entries.end() && before(*mid, *(mid - 1)))
      std::inplace_merge(in.entries.begin(), mid, in.entries.end(), before);
    run = in.entries.size();
  };
  const auto add = [&](std::string_view word, const uint32_t* locs, size_t n, uint64_t base) {
    if (n == 0) return;
    FlushEntry& e = in.entries.emplace_back();
    e.word = word;
    e.locs.resize(n);
    uint32_t* out = e.locs.data();
    for (size_t i = 0; i < n; ++i) out[i] = Shifted(locs[i], base);
    e.bucket = IsSpecialWord(word) ? nb - 1
                                   : static_cast<int>(word_hash5(word) % static_cast<uint32_t>(nb));
  };
  for (const auto& b : batches) {
    for (const auto& [word, locs] : b->words) add(word, locs.data(), locs.size(), base);
    merge_run();
    for (const Qe4BatchWord& w : b->sorted_words) add(w.text, w.locations, w.count, base);
    merge_run();
    for (const auto& d : b->docs) {
      Qe4DocRecord r = d;
      r.first = Shifted(d.first, doc_base);
      r.end = Shifted(d.end, doc_base);
      in.docs.push_back(std::move(r));
    }
    base += b->location_count;
    doc_base += b->location_count;
    if (base >= kNoLocation) QE4_ABORT(kFaultInternal, "location overflow");
  }
  in.maxloc = static_cast<uint32_t>(batches.empty() ? base + 1 : base);
  return in;
}

// Writes one bucket's entries, `members` (their indexes in `in.entries`, in
// order); `s1`, `counts`, `s3` may be null (scratch).
void WriteBucketWords(const FlushInput& in, const std::vector<size_t>& members, uint32_t lower,
                      WordWriter* base, SubWriter* s1, WordWriter* counts, SubWriter* s3) {
  int budget = kCheckpointBudget, count_budget = kCheckpointBudget;
  const auto& es = in.entries;
  for (size_t m = 0; m < members.size();) {
    const std::string& word = es[members[m]].word;
    uint32_t n = 0;
    uint32_t last = 0;
    uint32_t run[256];
    for (; m < members.size() && es[members[m]].word == word; ++m) {
      const std::vector<uint32_t>& locs = es[members[m]].locs;
      for (size_t at = 0; at < locs.size();) {
        size_t got = 0;
        for (; got < std::size(run) && at < locs.size(); ++got, ++at) {
          const uint32_t l = locs[at];
          if (l <= lower || (n + got > 0 && l - lower <= last))
            QE4_ABORT(kFaultInternal, word.c_str());
          last = run[got] = l - lower;
        }
        size_t i = 0;
        if (n == 0) {
          base->WriteWord(word, run[0]);
          budget -= kWordCost;
          n = 1;
          i = 1;
          if (budget <= 0) {
            if (s1 != nullptr) s1->WriteCheckpoint(word, run[0], base->Tell());
            budget = kCheckpointBudget;
          }
        }
        // Values in pieces that end where the budget runs out: a checkpoint
        // follows the last value of such a piece.
        while (i < got) {
          const size_t piece = std::min(got - i, static_cast<size_t>(budget));
          base->WriteValues(run + i, piece);
          i += piece;
          n += static_cast<uint32_t>(piece);
          budget -= static_cast<int>(piece);
          if (budget <= 0) {
            if (s1 != nullptr) s1->WriteCheckpoint(word, run[i - 1], base->Tell());
            budget = kCheckpointBudget;
          }
        }
      }
    }
    if (counts != nullptr && n > 0) {
      counts->WriteWord(word, n);
      count_budget -= kWordCost;
      if (count_budget <= 0) {
        s3->WriteCheckpoint(word, n, counts->Tell());
        count_budget = kCheckpointBudget;
      }
    }
  }
}

void CloseOrFault(WordWriter* w) {
  if (w->Close() != 0) QE4_ABORT(kFaultWrite, w->path().c_str());
}
void CloseOrFault(SubWriter* w) {
  if (w->Close() != 0) QE4_ABORT(kFaultWrite, w->path().c_str());
}

// Merges the word files of streams a (new) and o (the top tier's) into the
// file set at `path` through word readers. Takes both streams.
void MergeByReaders(XFile* a, XFile* o, const std::string& path) {
  std::vector<IsrPtr> both;
  both.push_back(OpenFileReader(a, nullptr, "", nullptr));
  both.push_back(OpenFileReader(o, nullptr, "", nullptr));
  IsrPtr merged = MakeWordMerge(std::move(both));
  WordWriter base(CreateOrFault(path), true);
  WriteFileSet(merged.get(), &base, path + ".1", path + ".2", path + ".3", kCheckpointBudget);
  if (IsrClose(merged.release()) != 0) QE4_ABORT(kFaultInternal, "qe4_isr_merge");
  CloseOrFault(&base);
}

void FlushWords(Qe4Instance* inst, const FlushInput& in, Dataset* nds) {
  int top = inst->nonempty - 1;
  if (inst->nonempty >= inst->tier_count) QE4_ABORT(kFaultInternal, "top tier");
  bool new_tier = inst->nonempty < inst->tierswanted && inst->nonempty + 1 < inst->tier_count;
  auto& above = inst->tiers[top + 1];
  auto& tops = inst->tiers[top];
  const int nb = inst->nb;
  // Each bucket's entries, in word order: one pass over the batch instead
  // of one per bucket. A word's entries all share its bucket.
  std::vector<std::vector<size_t>> members(static_cast<size_t>(nb));
  for (size_t i = 0; i < in.entries.size(); ++i) {
    const int b = in.entries[i].bucket;
    if (b < 0 || b >= nb) QE4_ABORT(kFaultInternal, "bucket");
    members[static_cast<size_t>(b)].push_back(i);
  }
  for (int b = 0; b < nb; ++b) {
    bool uses_map = inst->map != nullptr && b < inst->propagate && inst->mapped == kNoLocation;
    if (tops[b].locmap != uses_map) QE4_ABORT(kFaultInternal, tops[b].name.c_str());
    uint32_t lower = uses_map ? MapShift(inst->map) : 0;
    Qe4Slot& out = above[b];
    if (new_tier) {
      WordWriter base(CreateOrFault(out.path), true);
      SubWriter s1(CreateOrFault(out.path + ".1"), true);
      WordWriter counts(CreateOrFault(out.path + ".2"), true);
      SubWriter s3(CreateOrFault(out.path + ".3"), true);
      WriteBucketWords(in, members[static_cast<size_t>(b)], lower, &base, &s1, &counts, &s3);
      CloseOrFault(&base);
      CloseOrFault(&s1);
      CloseOrFault(&counts);
      CloseOrFault(&s3);
      SetBucket(nds, out.name, b);
      SetFlag(nds, out.name, uses_map);
      continue;
    }
    // Merge: the new words go to the scratch slot, which is merged with the
    // top tier's file into the tier above's slot b; the two exchange tiers.
    Qe4Slot& scratch = above[nb];
    {
      WordWriter base(CreateOrFault(scratch.path, /*sync=*/false), true);
      WriteBucketWords(in, members[static_cast<size_t>(b)], lower, &base, nullptr, nullptr,
                       nullptr);
      CloseOrFault(&base);
    }
    XFile* a = XFile::Open(scratch.path);
    if (a == nullptr) QE4_ABORT(kFaultOpen, scratch.path.c_str());
    // Both files whole in memory when they read; through word readers
    // otherwise, which report a failing read where they meet it.
    const XFile& top_file = *tops[b].files[0];
    const WholeFile older = ReadWholeFile(top_file);
    const WholeFile newer = older.bytes != nullptr ? ReadWholeFile(*a) : WholeFile();
    if (newer.bytes != nullptr) {
      a->Close();
      WordWriter base(CreateOrFault(out.path), true);
      MergeFileSet(older.view(), top_file.path(), newer.view(), scratch.path, &base,
                   out.path + ".1", out.path + ".2", out.path + ".3", kCheckpointBudget);
      CloseOrFault(&base);
    } else {
      MergeByReaders(a, top_file.Dup(), out.path);
    }
    SetTier(nds, out.name, top);
    SetBucket(nds, out.name, b);
    SetFlag(nds, out.name, tops[b].locmap);
    SetTier(nds, tops[b].name, top + 1);
    SetBucket(nds, tops[b].name, -1);
    SetFlag(nds, tops[b].name, false);
  }
  if (!new_tier) {
    SetTier(nds, above[nb].name, top);
    SetTier(nds, tops[nb].name, top + 1);
  }
}

void AppendDocuments(Qe4Instance* inst, const FlushInput& in, Dataset* nds) {
  if (in.docs.empty()) return;
  const int u = inst->used_data;
  int i = u;
  while (i > 0 && inst->data[i - 1].units == 0) --i;
  bool fresh = false;
  if (i == u) {
    if (static_cast<int>(inst->data.size()) <= u + 2)
      i = u - 1;
    else
      fresh = true;
  }
  Qe4DataFile& target = inst->data[u];
  std::unique_ptr<DocWriter> w;
  if (fresh) {
    w = std::make_unique<DocWriter>(target.path, "", 0, 0, 0);
  } else {
    const Qe4DataFile& src = inst->data[i];
    w = std::make_unique<DocWriter>(target.path, src.path, src.units, src.entries, src.cps);
  }
  for (const auto& d : in.docs) w->Write(&d, false);
  w->Write(nullptr, true);
  w->Close();
  SetBucket(nds, target.name, fresh ? u : i);
  if (!fresh) SetBucket(nds, inst->data[i].name, -1);
}

}  // namespace

std::unique_ptr<Dataset> BeginWriterStep(Qe4Handle* h, Qe4Instance** current) {
  qe4_release_previous(h);
  Qe4Instance* inst;
  {
    std::lock_guard<std::mutex> l(h->mu);
    inst = h->current;
  }
  Env* env = Env::Current();
  const std::string path = ComponentPath(h->dir, "dataset");
  env->RemoveFile(path + ".old");
  int no_create = 0;
  auto nds = ReadDatasetFile(path, &no_create, 0, 0);
  if (!nds) return nullptr;
  // The folder's writer lock makes this instance's generation the latest;
  // anything else means another writer got in.
  const std::string* on_disk = GetParameter(*nds, "version");
  if (std::strtoul(on_disk ? on_disk->c_str() : "0", nullptr, 10) != inst->version) return nullptr;
  *current = inst;
  return nds;
}

int qe4_commit(Qe4Handle* h, uint32_t* version) {
  Qe4Instance* inst;
  std::unique_ptr<Dataset> nds = BeginWriterStep(h, &inst);
  if (!nds) return -1;
  Env* env = Env::Current();
  const std::string path = ComponentPath(h->dir, "dataset");

  std::vector<Qe4BatchRef> batches;
  std::vector<uint32_t> deleted;
  {
    std::lock_guard<std::mutex> l(inst->pending_mu);
    batches = inst->batches;
    deleted = inst->deleted;
  }
  // The new slot and data files are synced together before the folder.
  SyncGroup group;
  if (!batches.empty() || !deleted.empty()) {
    FlushInput in = Collect(inst, batches, std::move(deleted));
    FlushWords(inst, in, nds.get());
    uint32_t l = in.maxloc;
    if (l != 0) --l;
    SetParameter(nds.get(), "maxloc", LocationToText(l));
    AppendDocuments(inst, in, nds.get());
  }
  if (inst->tierswanted != inst->tierswanted_open)
    SetParameter(nds.get(), "tierswanted", std::to_string(inst->tierswanted));
  if (inst->mode != inst->mode_open) SetParameter(nds.get(), "mode", std::to_string(inst->mode));
  uint32_t v = inst->version + 1;
  SetParameter(nds.get(), "version", std::to_string(v));
  if (!group.Finish()) QE4_ABORT(kFaultWrite, h->dir.c_str());
  if (!env->SyncDir(h->dir)) QE4_ABORT(kFaultWrite, h->dir.c_str());
  if (WriteDatasetFile(*nds) != 0) QE4_ABORT(kFaultInternal, path.c_str());
  {
    std::lock_guard<std::mutex> l(inst->pending_mu);
    inst->batches.erase(inst->batches.begin(),
                        inst->batches.begin() + static_cast<long>(batches.size()));
    inst->deleted.clear();
  }
  inst->dataset = std::move(nds);
  if (version != nullptr) *version = v;
  return 0;
}

}  // namespace lumora::idx
