// Opening, validating and closing index instances; look-ups and document
// records. The commit is in commit.cpp.
#include "index/core/index_core.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>

#include "index/AIdxException.h"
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

std::atomic<int> g_writer_attempts{100};
std::atomic<int> g_writer_retry_ms{100};
// A reader retries building its instance this often when the dataset
// changes under it.
constexpr int kOpenAttempts = 20;

int ParamInt(const Dataset& ds, const char* name, const char* fallback) {
  const std::string* v = GetParameter(ds, name);
  return std::atoi(v != nullptr ? v->c_str() : fallback);
}

uint32_t ParamLocation(const Dataset& ds, const char* name, const char* fallback) {
  const std::string* v = GetParameter(ds, name);
  return TextToLocation(v != nullptr ? *v : std::string(fallback));
}

uint32_t ParamUnsigned(const Dataset& ds, const char* name, const char* fallback) {
  const std::string* v = GetParameter(ds, name);
  return static_cast<uint32_t>(std::strtoul(v != nullptr ? v->c_str() : fallback, nullptr, 10));
}

bool BucketLess(int a, int b) {
  // Used buckets ascending, free ones (-1) last.
  if (a == -1) return false;
  if (b == -1) return true;
  return a < b;
}

void CloseFiles(XFile** files, int n) {
  for (int i = 0; i < n; ++i) {
    if (files[i] != nullptr) files[i]->Close();
    files[i] = nullptr;
  }
}

XFile* OpenOrFault(const std::string& path) {
  XFile* f = XFile::Open(path);
  if (f == nullptr) QE4_ABORT(kFaultMissing, path.c_str());
  return f;
}

void CreateEmpty(const std::string& path) {
  FileId id;
  if (Env::Current()->GetFileId(path, &id)) return;
  auto f = CreateOrFault(path);
  if (!f->Close()) QE4_ABORT(kFaultCreate, path.c_str());
}

void Validate(Qe4Instance* inst, bool created) {
  const char* ds = inst->dataset->path.c_str();
  int k = -1;
  inst->nonempty = 0;
  bool seen_empty = false;
  for (int t = 0; t < inst->tier_count; ++t) {
    auto& slots = inst->tiers[t];
    int used = 0;
    while (used < static_cast<int>(slots.size()) && slots[used].bucket != -1) {
      if (slots[used].bucket != used) QE4_ABORT(kFaultCorrupt, ds);
      ++used;
    }
    if (used == static_cast<int>(slots.size())) QE4_ABORT(kFaultCorrupt, ds);  // no free slot
    if (t == 0) {
      if (used == 0) QE4_ABORT(kFaultCorrupt, ds);
      k = used;
    }
    if (used > 0) {
      if (used != k || seen_empty) QE4_ABORT(kFaultCorrupt, ds);
      ++inst->nonempty;
    } else {
      seen_empty = true;
      if (static_cast<int>(slots.size()) < k + 1) QE4_ABORT(kFaultCorrupt, ds);
    }
  }
  if (!seen_empty) QE4_ABORT(kFaultCorrupt, ds);
  inst->nb = k;
  int used = 0;
  while (used < static_cast<int>(inst->data.size()) && inst->data[used].bucket != -1) {
    if (inst->data[used].bucket != used) QE4_ABORT(kFaultCorrupt, ds);
    ++used;
  }
  inst->used_data = used;
  if (inst->data.size() < 3 || inst->data.size() - used < 2) QE4_ABORT(kFaultCorrupt, ds);
  for (size_t i = used; i < inst->data.size(); ++i)
    if (inst->data[i].bucket != -1) QE4_ABORT(kFaultCorrupt, ds);
  (void)created;
}

}  // namespace

void qe4_set_writer_wait(int attempts, int retry_ms) {
  g_writer_attempts = attempts;
  g_writer_retry_ms = retry_ms;
}

void qe4_init() {}

namespace {
std::atomic<uint64_t> g_next_serial{1};
}  // namespace

Qe4Instance::Qe4Instance() : serial(g_next_serial.fetch_add(1, std::memory_order_relaxed)) {}

Qe4Instance::~Qe4Instance() {
  for (auto& tier : tiers)
    for (auto& s : tier) CloseFiles(s.files, 4);
  for (auto& d : data) CloseFiles(d.files, 3);
  if (map != nullptr) map->release();
  if (step_runs != nullptr)
    for (size_t i = 0; i < checkpoints.size(); ++i) delete step_runs[i].load();
}

void FreeInstance(Qe4Instance* inst) { delete inst; }

Qe4Instance* BuildInstance(const std::string& dir, std::unique_ptr<Dataset> ds, bool created) {
  std::unique_ptr<Qe4Instance> inst(new Qe4Instance);
  inst->dir = dir;
  inst->dataset = std::move(ds);
  const Dataset& d = *inst->dataset;
  inst->version = ParamUnsigned(d, "version", "0");
  inst->tierswanted = inst->tierswanted_open = ParamInt(d, "tierswanted", "2");
  inst->mode = inst->mode_open = ParamInt(d, "mode", inst->tierswanted >= 3 ? "1" : "0");
  inst->propagate = ParamInt(d, "propagate", "0");
  inst->maxloc = ParamLocation(d, "maxloc", "0");
  inst->mapped = ParamLocation(d, "mapped", "$");
  inst->spaces = ParamInt(d, "spaces", "0");
  bool have_map_line = false;
  for (const auto& l : d.lines) {
    if (l.kind == kComment || l.kind == kParam) continue;
    if (!IsPlainComponentName(l.name)) QE4_ABORT(kFaultCorrupt, d.path.c_str());
    if (l.kind == kIndex) {
      if (l.tier < 0 || l.tier >= kMaxTiers) QE4_ABORT(kFaultCorrupt, d.path.c_str());
      Qe4Slot s;
      s.name = l.name;
      s.path = ComponentPath(dir, l.name);
      s.tier = l.tier;
      s.bucket = l.bucket < 0 ? -1 : l.bucket;
      s.locmap = l.locmap;
      inst->tiers[l.tier].push_back(std::move(s));
      inst->tier_count = std::max(inst->tier_count, l.tier + 1);
    } else if (l.kind == kData) {
      Qe4DataFile f;
      f.name = l.name;
      f.path = ComponentPath(dir, l.name);
      f.bucket = l.bucket < 0 ? -1 : l.bucket;
      inst->data.push_back(std::move(f));
    } else if (l.kind == kLocmap && !have_map_line) {
      have_map_line = true;
      inst->map_name = l.name;
      inst->map_bucket = l.bucket;
    }
  }
  for (auto& tier : inst->tiers)
    std::stable_sort(tier.begin(), tier.end(), [](const Qe4Slot& a, const Qe4Slot& b) {
      return BucketLess(a.bucket, b.bucket);
    });
  std::stable_sort(inst->data.begin(), inst->data.end(),
                   [](const auto& a, const auto& b) { return BucketLess(a.bucket, b.bucket); });
  Validate(inst.get(), created);

  // Files of the generation: made when the index was just created, then all
  // opened, so that later generations cannot change what this one reads.
  static const char* kExt[] = {"", ".1", ".2", ".3"};
  if (created) {
    // All made before any is opened, so that their syncs go together.
    SyncGroup group;
    for (int t = 0; t < inst->nonempty; ++t)
      for (int b = 0; b < inst->nb; ++b)
        for (int i = 0; i < 4; ++i) CreateEmpty(inst->tiers[t][b].path + kExt[i]);
    for (int i = 0; i < inst->used_data; ++i)
      for (int j = 0; j < 3; ++j) CreateEmpty(inst->data[i].path + kExt[j]);
    if (!group.Finish()) QE4_ABORT(kFaultCreate, d.path.c_str());
  }
  for (int t = 0; t < inst->nonempty; ++t) {
    for (int b = 0; b < inst->nb; ++b) {
      Qe4Slot& s = inst->tiers[t][b];
      for (int i = 0; i < 4; ++i) s.files[i] = OpenOrFault(s.path + kExt[i]);
    }
  }
  uint32_t cp = 0;
  for (int i = 0; i < inst->used_data; ++i) {
    Qe4DataFile& f = inst->data[i];
    for (int j = 0; j < 3; ++j) f.files[j] = OpenOrFault(f.path + kExt[j]);
    f.units = static_cast<uint32_t>(f.files[0]->size() / kUnit);
    f.entries = static_cast<uint32_t>(f.files[1]->size() / kStepEntrySize);
    f.cps = static_cast<uint32_t>(f.files[2]->size() / kCheckpointSize);
    f.first_cp = cp;
    cp += f.cps;
  }
  if (inst->map_bucket != -1 && have_map_line) {
    if (!IsPlainComponentName(inst->map_name)) QE4_ABORT(kFaultCorrupt, d.path.c_str());
    XFile* f = XFile::Open(ComponentPath(dir, inst->map_name));
    if (f == nullptr) QE4_ABORT(kFaultOpen, inst->map_name.c_str());
    inst->map = LocMap::Load(f);
  }
  inst->mapped_bound = inst->mapped;
  if (inst->map != nullptr && inst->mapped != 0 && inst->mapped != kNoLocation)
    inst->mapped_bound = inst->map->to_compacted(inst->mapped);
  return inst.release();
}

namespace {

// Reads the dataset and builds its instance; a reader retries while the
// dataset changes under it.
Qe4Instance* OpenInstance(const std::string& dir, int* create, int buckets, int tiers,
                          bool writer) {
  if (!Env::Current()->IsDirectory(dir)) return nullptr;
  const std::string path = ComponentPath(dir, "dataset");
  for (int attempt = 0; attempt < kOpenAttempts; ++attempt) {
    FileId before, after;
    bool had = Env::Current()->GetFileId(path, &before);
    int made = create != nullptr ? *create : 0;
    auto ds = ReadDatasetFile(path, &made, buckets, tiers);
    if (!ds) return nullptr;
    if (create != nullptr) *create = made;
    // A crash between writing a new index's dataset and making its empty
    // files leaves version 0 with files missing: they count as empty.
    const std::string* version = GetParameter(*ds, "version");
    bool fresh =
        made != 0 || version == nullptr || std::strtoul(version->c_str(), nullptr, 10) == 0;
    Qe4Instance* inst = BuildInstance(dir, std::move(ds), fresh);
    if (writer || made) return inst;
    if (had && Env::Current()->GetFileId(path, &after) && after == before) {
      inst->has_dataset_id = true;
      inst->dataset_id = after;
      return inst;
    }
    FreeInstance(inst);
  }
  return nullptr;
}

Qe4Handle* MakeHandle(const std::string& dir, Qe4Instance* inst, uint32_t* version) {
  auto* h = new Qe4Handle;
  h->dir = dir;
  h->current = inst;
  if (version != nullptr) *version = inst->version;
  return h;
}

}  // namespace

Qe4Handle* qe4_open(const std::string& dir, uint32_t* version, int buckets, int tiers,
                    int* created) {
  if (!Env::Current()->IsDirectory(dir)) return nullptr;
  auto lock = Env::Current()->LockFile(ComponentPath(dir, "writer.lock"), g_writer_attempts,
                                       g_writer_retry_ms);
  if (!lock) return nullptr;
  int made = 1;
  Qe4Instance* inst = OpenInstance(dir, &made, buckets, tiers, true);
  if (created != nullptr) *created = made;
  if (inst == nullptr) return nullptr;
  Qe4Handle* h = MakeHandle(dir, inst, version);
  h->writer = std::move(lock);
  return h;
}

Qe4Handle* qe4_open_existing(const std::string& dir, uint32_t* version) {
  int made = 0;
  Qe4Instance* inst = OpenInstance(dir, &made, 0, 0, false);
  if (inst == nullptr) return nullptr;
  return MakeHandle(dir, inst, version);
}

void qe4_release_previous(Qe4Handle* h) {
  Qe4Instance* prev;
  {
    std::lock_guard<std::mutex> l(h->mu);
    prev = h->previous;
    h->previous = nullptr;
  }
  if (prev == nullptr) return;
  prev->lock.WriteLock();
  FreeInstance(prev);
}

bool qe4_has_previous(Qe4Handle* h) {
  std::lock_guard<std::mutex> l(h->mu);
  return h->previous != nullptr;
}

int qe4_reopen(Qe4Handle* h) {
  qe4_release_previous(h);
  int made = 0;
  Qe4Instance* inst = OpenInstance(h->dir, &made, 0, 0, h->writer != nullptr);
  if (inst == nullptr) return -1;
  Qe4Instance* old;
  {
    std::lock_guard<std::mutex> l(h->mu);
    old = h->current;
    h->current = inst;
    h->previous = old;
  }
  qe4_drop_list_readers(h);
  if (old != nullptr && old->lock.TryWriteLock() == 0) {
    std::lock_guard<std::mutex> l(h->mu);
    if (h->previous == old) h->previous = nullptr;
    FreeInstance(old);
  }
  return 0;
}

bool qe4_is_current(Qe4Handle* h) {
  if (h->writer != nullptr) return true;
  FileId id;
  {
    std::lock_guard<std::mutex> l(h->mu);
    if (h->current == nullptr || !h->current->has_dataset_id) return false;
    id = h->current->dataset_id;
  }
  FileId now;
  return Env::Current()->GetFileId(ComponentPath(h->dir, "dataset"), &now) && now == id;
}

void qe4_close(Qe4Handle* h) {
  if (h == nullptr) return;
  qe4_drop_list_readers(h);
  for (Qe4Instance* inst : {h->previous, h->current}) {
    if (inst == nullptr) continue;
    inst->lock.WriteLock();
    FreeInstance(inst);
  }
  delete h;
}

int qe4_remove(Qe4Handle* h) {
  // Instances go first: their streams must be closed before their files
  // are removed.
  std::string dir = h->dir;
  std::unique_ptr<Dataset> ds;
  {
    std::lock_guard<std::mutex> l(h->mu);
    if (h->current != nullptr) ds = std::move(h->current->dataset);
  }
  std::unique_ptr<Dataset> prev_ds;
  if (h->previous != nullptr) prev_ds = std::move(h->previous->dataset);
  auto writer = std::move(h->writer);
  qe4_close(h);
  if (prev_ds) RemoveIndexFiles(*prev_ds, dir);
  int r = ds ? RemoveIndexFiles(*ds, dir) : -1;
  Env::Current()->SyncDir(dir);
  return r;
}

int qe4_propagation_wanted(Qe4Handle* h) {
  std::lock_guard<std::mutex> l(h->mu);
  Qe4Instance* i = h->current;
  return i->nonempty >= i->tierswanted || i->nonempty + 1 >= i->tier_count ? 1 : 0;
}

int qe4_set_mode(Qe4Handle* h, int mode) {
  std::lock_guard<std::mutex> l(h->mu);
  int prev = h->current->mode;
  if (mode == 0 || mode == 1) h->current->mode = mode;
  return prev;
}

int qe4_set_tierswanted(Qe4Handle* h, int n) {
  std::lock_guard<std::mutex> l(h->mu);
  Qe4Instance* i = h->current;
  int prev = i->tierswanted;
  if (n != -1) i->tierswanted = std::min(std::max(n, 2), i->tier_count - 1);
  return prev;
}

void qe4_add_batch(Qe4Handle* h, Qe4BatchRef batch) {
  std::lock_guard<std::mutex> l(h->mu);
  std::lock_guard<std::mutex> p(h->current->pending_mu);
  h->current->batches.push_back(std::move(batch));
}

void qe4_add_deleted(Qe4Handle* h, uint32_t location) {
  std::lock_guard<std::mutex> l(h->mu);
  std::lock_guard<std::mutex> p(h->current->pending_mu);
  h->current->deleted.push_back(location);
}

Qe4Instance* qe4_read_lock(Qe4Handle* h) {
  std::lock_guard<std::mutex> l(h->mu);
  h->current->lock.ReadLock();
  return h->current;
}

void qe4_read_unlock(Qe4Instance* inst) { inst->lock.ReadUnlock(); }

namespace {

// Closes a kept reader, whose read errors the look-ups that used it have
// already reported.
void CloseKept(Isr** r) {
  delete *r;
  *r = nullptr;
}

void DropWordReaders(Qe4ListReaders* k) {
  for (LentSlot& s : k->words) CloseKept(&s.reader);
  k->words.clear();
  k->words_serial = 0;
}

}  // namespace

void qe4_drop_list_readers(Qe4Handle* h) {
  Qe4ListReaders& k = h->lists;
  std::lock_guard<std::mutex> l(k.mu);
  CloseKept(&k.end);
  CloseKept(&k.del);
  k.serial = 0;
  DropWordReaders(&k);
}

namespace {

// A reader of slot (t, b) standing on its first word not below `word`: of
// the counts files (".2", ".3") or of the postings files (base, ".1").
IsrPtr OpenSlotReader(Qe4Instance* inst, int t, int b, const std::string& word, bool counts) {
  Qe4Slot& s = inst->tiers[t][b];
  if (counts) {
    // The sub-reader first: it may fault, and nothing else is open yet.
    auto* sub = new SubReader(s.files[3]->Dup());
    return OpenFileReader(s.files[2]->Dup(), sub, word, nullptr);
  }
  if (s.locmap && inst->map == nullptr) QE4_ABORT(kFaultInternal, s.name.c_str());
  auto* sub = new SubReader(s.files[1]->Dup());
  LocMap* map = s.locmap ? inst->map->add_reference() : nullptr;
  return OpenFileReader(s.files[0]->Dup(), sub, word, map);
}

int BucketOf(const Qe4Instance* inst, const std::string& word) {
  if (IsSpecialWord(word)) return inst->nb - 1;
  return static_cast<int>(word_hash5(word) % static_cast<uint32_t>(inst->nb));
}

// The readers of each slot that may hold `word` (with !exact, words under
// the prefix `word`), each standing on its first word not below it.
std::vector<IsrPtr> OpenSlotReaders(Qe4Instance* inst, const std::string& word, bool counts,
                                    bool exact) {
  if (!counts && !exact) QE4_ABORT(kFaultInternal, "qe4_lookup");
  std::vector<int> buckets;
  if (!exact && word.size() < 5) {
    for (int b = 0; b < inst->nb; ++b) buckets.push_back(b);
  } else {
    buckets.push_back(BucketOf(inst, word));
  }
  std::vector<IsrPtr> readers;
  for (int t = 0; t < inst->nonempty; ++t) {
    for (int b : buckets) {
      // An empty counts file holds no word: nothing to read or sum.
      if (counts && inst->tiers[t][b].files[2]->size() == 0) continue;
      IsrPtr r = OpenSlotReader(inst, t, b, word, counts);
      // A reader that found nothing read nothing that the search needs.
      if (exact && r->word != word) continue;
      readers.push_back(std::move(r));
    }
  }
  return readers;
}

IsrPtr Lookup(Qe4Instance* inst, const std::string& word, bool counts, bool exact) {
  std::vector<IsrPtr> readers = OpenSlotReaders(inst, word, counts, exact);
  if (counts) return MakeCountSum(std::move(readers));
  // " - DELETED - " lists of several tiers are merged as a union: it gives
  // them in one ascending order whatever tier holds the lower locations.
  return MakeUnion(word, std::move(readers));
}

}  // namespace

Isr* qe4_lookup(Qe4Instance* inst, const std::string& word) {
  return Lookup(inst, word, false, true).release();
}

Isr* qe4_lookup_kept(Qe4Instance* inst, Qe4ListReaders* kept, const std::string& word) {
  if (kept->words_serial != inst->serial) {
    DropWordReaders(kept);
    kept->words.resize(static_cast<size_t>(inst->nonempty) * static_cast<size_t>(inst->nb));
    kept->words_serial = inst->serial;
  }
  const int b = BucketOf(inst, word);
  std::vector<IsrPtr> readers;
  for (int t = 0; t < inst->nonempty; ++t) {
    LentSlot& slot = kept->words[static_cast<size_t>(t * inst->nb + b)];
    if (slot.lent) {
      // Another reader of this look-up has it: this one reads alone.
      IsrPtr r = OpenSlotReader(inst, t, b, word, false);
      if (r->word == word) readers.push_back(std::move(r));
      continue;
    }
    if (slot.faulted) {
      CloseKept(&slot.reader);
      slot.faulted = false;
    }
    if (slot.reader == nullptr) {
      slot.reader = OpenSlotReader(inst, t, b, word, false).release();
    } else {
      try {
        MoveFileReader(slot.reader, word);
      } catch (AIdxException*) {
        CloseKept(&slot.reader);
        throw;
      }
    }
    if (slot.reader->word == word) {
      readers.push_back(LendFileReader(slot.reader, &slot));
    } else if (slot.reader->status() != 0) {
      // As a new reader of a word not there, closed unheard.
      CloseKept(&slot.reader);
    }
  }
  return MakeUnion(word, std::move(readers)).release();
}

std::vector<IsrPtr> qe4_lookup_words(Qe4Instance* inst, const std::vector<std::string>& words,
                                     std::vector<IsrPtr>* second) {
  // Each bucket's words in word order, so that one walk per slot finds them.
  std::vector<std::vector<size_t>> by_bucket(static_cast<size_t>(inst->nb));
  for (size_t i = 0; i < words.size(); ++i) {
    const std::string& w = words[i];
    const int b = IsSpecialWord(w)
                      ? inst->nb - 1
                      : static_cast<int>(word_hash5(w) % static_cast<uint32_t>(inst->nb));
    by_bucket[static_cast<size_t>(b)].push_back(i);
  }
  for (auto& members : by_bucket)
    std::sort(members.begin(), members.end(),
              [&](size_t a, size_t b) { return word_compare(words[a], words[b]) < 0; });
  std::vector<std::vector<IsrPtr>> found(words.size());
  std::vector<std::vector<IsrPtr>> found_second(second != nullptr ? words.size() : 0);
  for (int t = 0; t < inst->nonempty; ++t) {
    for (size_t b = 0; b < by_bucket.size(); ++b) {
      const std::vector<size_t>& members = by_bucket[b];
      if (members.empty()) continue;
      Qe4Slot& s = inst->tiers[t][b];
      if (s.locmap && inst->map == nullptr) QE4_ABORT(kFaultInternal, s.name.c_str());
      std::vector<std::string> sorted;
      sorted.reserve(members.size());
      for (size_t i : members) sorted.push_back(words[i]);
      auto* sub = new SubReader(s.files[1]->Dup());
      LocMap* map = s.locmap ? inst->map->add_reference() : nullptr;
      std::vector<IsrPtr> more;
      std::vector<IsrPtr> readers =
          OpenFileReaders(s.files[0]->Dup(), sub, sorted, map, second != nullptr ? &more : nullptr);
      for (size_t k = 0; k < members.size(); ++k) {
        if (readers[k] != nullptr) found[members[k]].push_back(std::move(readers[k]));
        if (second != nullptr && more[k] != nullptr)
          found_second[members[k]].push_back(std::move(more[k]));
      }
    }
  }
  std::vector<IsrPtr> out;
  out.reserve(words.size());
  for (size_t i = 0; i < words.size(); ++i) out.push_back(MakeUnion(words[i], std::move(found[i])));
  if (second != nullptr) {
    second->clear();
    for (size_t i = 0; i < words.size(); ++i)
      second->push_back(MakeUnion(words[i], std::move(found_second[i])));
  }
  return out;
}

Isr* qe4_lookup_counts(Qe4Instance* inst, const std::string& prefix) {
  return Lookup(inst, prefix, true, false).release();
}

std::vector<std::pair<std::string, uint32_t>> qe4_list_prefix(Qe4Instance* inst,
                                                              const std::string& prefix) {
  // Each slot's words under the prefix, then merged into word order: a
  // word's counts in several tiers meet as neighbours and are summed, as
  // the count sum does.
  std::vector<IsrPtr> readers = OpenSlotReaders(inst, prefix, true, false);
  std::vector<std::pair<std::string, uint32_t>> all;
  std::vector<size_t> runs;  // where each slot's words begin in `all`
  for (IsrPtr& r : readers) {
    runs.push_back(all.size());
    for (; !r->word.empty() && word_is_prefix(r->word, prefix); r->NextWord())
      all.emplace_back(r->word, r->current == kNoLocation ? 0 : r->current);
    if (r->status() != 0) QE4_ABORT(kFaultRead, prefix.c_str());
    r.reset();
  }
  // Each slot's words are in word order already: its runs are merged in
  // pairs, by index, so that a word is moved once.
  std::vector<uint32_t> order(all.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<uint32_t>(i);
  const auto below = [&](uint32_t a, uint32_t b) {
    return word_compare(all[a].first, all[b].first) < 0;
  };
  runs.push_back(all.size());
  while (runs.size() > 2) {
    std::vector<size_t> merged;
    for (size_t k = 0; k + 1 < runs.size(); k += 2) {
      merged.push_back(runs[k]);
      if (k + 2 < runs.size())
        std::inplace_merge(order.begin() + static_cast<ptrdiff_t>(runs[k]),
                           order.begin() + static_cast<ptrdiff_t>(runs[k + 1]),
                           order.begin() + static_cast<ptrdiff_t>(runs[k + 2]), below);
    }
    merged.push_back(all.size());
    runs = std::move(merged);
  }
  std::vector<std::pair<std::string, uint32_t>> out;
  out.reserve(all.size());
  for (uint32_t i : order) {
    auto& [word, count] = all[i];
    if (!out.empty() && out.back().first == word) {
      const uint64_t sum = uint64_t{out.back().second} + count;
      out.back().second = static_cast<uint32_t>(std::min<uint64_t>(sum, kNoLocation - 1));
    } else {
      out.emplace_back(std::move(word), std::min(count, kNoLocation - 1));
    }
  }
  return out;
}

uint32_t qe4_word_count(Qe4Instance* inst, const std::string& word) {
  IsrPtr r = Lookup(inst, word, true, true);
  const uint32_t n = r->word == word && r->current != kNoLocation ? r->current : 0;
  if (r->status() != 0) QE4_ABORT(kFaultRead, word.c_str());
  return n;
}

uint32_t qe4_maxloc(Qe4Instance* inst) { return inst->maxloc == 0 ? 1 : inst->maxloc; }
uint32_t qe4_version(Qe4Instance* inst) { return inst->version; }

namespace {

// The checkpoint table of the instance, read once; a read failure faults
// and leaves it to be read again.
const std::vector<Qe4Checkpoint>& Checkpoints(Qe4Instance* inst) {
  if (inst->checkpoints_ready.load(std::memory_order_acquire)) return inst->checkpoints;
  std::lock_guard<std::mutex> l(inst->checkpoints_mu);
  if (!inst->checkpoints_ready.load(std::memory_order_relaxed)) {
    std::vector<Qe4Checkpoint> all;
    uint64_t total = 0;
    for (int i = 0; i < inst->used_data; ++i) total += inst->data[i].cps;
    all.reserve(static_cast<size_t>(total));
    constexpr uint32_t kBlock = 256;
    char buf[kBlock * kCheckpointSize];
    for (int i = 0; i < inst->used_data; ++i) {
      const Qe4DataFile& f = inst->data[i];
      for (uint32_t at = 0; at < f.cps; at += kBlock) {
        const uint32_t n = std::min(kBlock, f.cps - at);
        if (!f.files[2]->ReadAt(uint64_t{at} * kCheckpointSize, buf, n * kCheckpointSize))
          QE4_ABORT(kFaultCheckpoint, (f.path + ".2").c_str());
        for (uint32_t k = 0; k < n; ++k) {
          Qe4Checkpoint c;
          DecodeCheckpoint(buf + k * kCheckpointSize, &c.cp);
          c.file = i;
          all.push_back(c);
        }
      }
    }
    inst->step_runs.reset(new std::atomic<Qe4StepRun*>[all.size()]);
    for (size_t i = 0; i < all.size(); ++i) inst->step_runs[i].store(nullptr);
    inst->checkpoints = std::move(all);
    inst->checkpoints_ready.store(true, std::memory_order_release);
  }
  return inst->checkpoints;
}

// Reads `count` 24-bit step entries from `first` on; fault 4 on failure.
void ReadSteps(const Qe4DataFile& f, uint32_t first, uint32_t count, char* buf) {
  if (!f.files[1]->ReadAt(uint64_t{first} * kStepEntrySize, buf, count * kStepEntrySize))
    QE4_ABORT(kFaultRead, (f.path + ".1").c_str());
}

uint32_t StepAt(const char* buf, uint32_t i) {
  const auto* b = reinterpret_cast<const uint8_t*>(buf + i * kStepEntrySize);
  return uint32_t{b[0]} | (uint32_t{b[1]} << 8) | (uint32_t{b[2]} << 16);
}

// Decodes the steps of checkpoint n the first time they are asked for.
const Qe4StepRun& DecodeStepRun(Qe4Instance* inst, uint32_t n) {
  std::atomic<Qe4StepRun*>& slot = inst->step_runs[n];
  const Qe4Checkpoint& c = inst->checkpoints[n];
  const Qe4DataFile& f = inst->data[c.file];
  uint32_t limit = f.entries;
  if (n + 1 < f.first_cp + f.cps && inst->checkpoints[n + 1].cp.entry > c.cp.entry)
    limit = std::min(limit, inst->checkpoints[n + 1].cp.entry);
  const uint32_t count =
      c.cp.entry < limit ? std::min(limit - c.cp.entry, Qe4StepRun::kMaxStepRun) : 0;
  auto run = std::make_unique<Qe4StepRun>();
  if (count > 0) {
    char buf[Qe4StepRun::kMaxStepRun * kStepEntrySize];
    ReadSteps(f, c.cp.entry, count, buf);
    uint32_t start = c.cp.location, unit = c.cp.unit;
    int32_t day = c.cp.day;
    for (uint32_t i = 0; i < count; ++i) {
      const uint32_t e = StepAt(buf, i);
      if (e == 0) {
        run->zero_step = true;
        break;
      }
      // A step that would wrap is left to the walk, which wraps as it reads.
      if (uint64_t{start} + (e & 0x3FFF) > UINT32_MAX) break;
      start += e & 0x3FFF;
      unit += (e >> 14) & 31;
      day += static_cast<int32_t>((e >> 19) & 31) - 16;
      run->next.push_back(start);
      run->unit.push_back(unit);
      run->day.push_back(day);
    }
  }
  Qe4StepRun* expected = nullptr;
  if (slot.compare_exchange_strong(expected, run.get(), std::memory_order_acq_rel))
    return *run.release();
  return *expected;  // another thread decoded it first
}

// The decoded steps of checkpoint n (see Qe4StepRun).
inline const Qe4StepRun& StepRun(Qe4Instance* inst, uint32_t n) {
  if (const Qe4StepRun* run = inst->step_runs[n].load(std::memory_order_acquire)) return *run;
  return DecodeStepRun(inst, n);
}

// The last four documents this thread found: a query's matchers, its ranking and
// its document reader look one document up several times in a row, and an
// instance's documents never move. Entries belong to the instance whose
// serial they carry.
struct RecentPlaces {
  static constexpr int kSize = 4;
  uint64_t serial = 0;
  int filled = 0;
  int next = 0;
  Qe4DocPlace places[kSize];
  // The last document looked up in a step run, as a Qe4DocCursor keeps it,
  // when set: a look-up further on mostly lands a few steps later.
  const Qe4StepRun* run = nullptr;
  uint32_t cp = 0;
  size_t step = 0;
  Qe4DocPlace at;
};
thread_local RecentPlaces t_recent;

// The kept place holding loc, or null. Handed back rather than copied
// here, so that the caller reaches it from the thread's block once.
const Qe4DocPlace* FindRecent(const RecentPlaces& recent, const Qe4Instance* inst, uint32_t loc) {
  if (recent.serial != inst->serial) return nullptr;
  for (int i = 0; i < recent.filled; ++i) {
    const Qe4DocPlace& p = recent.places[i];
    if (loc >= p.first && loc < p.end) return &p;
  }
  return nullptr;
}

void KeepRecent(RecentPlaces* recent, const Qe4Instance* inst, const Qe4DocPlace& place) {
  if (recent->serial != inst->serial) {
    recent->serial = inst->serial;
    recent->filled = 0;
    recent->next = 0;
    recent->run = nullptr;
  }
  recent->places[recent->next] = place;
  recent->next = (recent->next + 1) % RecentPlaces::kSize;
  if (recent->filled < RecentPlaces::kSize) ++recent->filled;
}

// Moves `last`, the document at `step` of the run of checkpoint `cp`, on
// to the document holding loc (at or past last's end) from the runs of
// that checkpoint or a later one; false, changing nothing, when the runs
// do not tell it. Places are FindDocument's.
[[gnu::always_inline]] inline bool ForwardInRuns(Qe4Instance* inst, const Qe4StepRun** run_at,
                                                 uint32_t* cp_at, size_t* step_at,
                                                 Qe4DocPlace* last, uint32_t loc) {
  // The last checkpoint at or below loc: this one or a later one.
  const std::vector<Qe4Checkpoint>& cps = inst->checkpoints;
  uint32_t n = *cp_at;
  size_t k = *step_at + 1;
  const Qe4StepRun* run = *run_at;
  if (n + 1 < cps.size() && cps[n + 1].cp.location <= loc) {
    const auto above =
        std::upper_bound(cps.begin() + n + 1, cps.end(), loc,
                         [](uint32_t l, const Qe4Checkpoint& c) { return l < c.cp.location; });
    n = static_cast<uint32_t>(above - cps.begin()) - 1;
    if (cps[n].cp.entry >= inst->data[cps[n].file].entries) return false;  // FindDocument faults
    run = &StepRun(inst, n);
    k = 0;
  }
  // Then the step after loc, a few steps on at most.
  const std::vector<uint32_t>& next = run->next;
  const size_t probe_end = std::min(next.size(), k + 8);
  while (k < probe_end && next[k] <= loc) ++k;
  if (k < next.size() && next[k] <= loc)
    k = static_cast<size_t>(
        std::upper_bound(next.begin() + static_cast<ptrdiff_t>(k), next.end(), loc) - next.begin());
  uint32_t end;
  if (k < next.size()) {
    end = next[k];
  } else {
    // Past the run's steps: a document before a 0 step ends at the next
    // checkpoint of its file.
    const Qe4DataFile& f = inst->data[cps[n].file];
    if (k > next.size() || !run->zero_step || n + 1 >= f.first_cp + f.cps) return false;
    end = cps[n + 1].cp.location;
    if (loc >= end) return false;
  }
  const DataCheckpoint& cp = cps[n].cp;
  last->file = cps[n].file;
  last->unit = k > 0 ? run->unit[k - 1] : cp.unit;
  last->day = k > 0 ? static_cast<uint16_t>(run->day[k - 1]) : cp.day;
  last->entry = cp.entry + static_cast<uint32_t>(k);
  last->first = k > 0 ? next[k - 1] : cp.location;
  last->end = end;
  *run_at = run;
  *cp_at = n;
  *step_at = k;
  return true;
}

}  // namespace

bool FindDocument(Qe4Instance* inst, uint32_t loc, Qe4DocPlace* place) {
  if (loc == 0 || loc == kNoLocation) return false;
  // The block's address is taken once: the compiler would otherwise ask
  // for it again on each path through here.
  RecentPlaces* recent_at = &t_recent;
  asm("" : "+r"(recent_at));
  RecentPlaces& recent = *recent_at;
  if (const Qe4DocPlace* hit = FindRecent(recent, inst, loc); hit != nullptr) {
    *place = *hit;
    return true;
  }
  if (recent.run != nullptr && recent.serial == inst->serial && loc >= recent.at.end &&
      ForwardInRuns(inst, &recent.run, &recent.cp, &recent.step, &recent.at, loc)) {
    *place = recent.at;
    KeepRecent(&recent, inst, *place);
    return true;
  }
  const std::vector<Qe4Checkpoint>& cps = Checkpoints(inst);
  const uint32_t total = static_cast<uint32_t>(cps.size());
  if (total == 0) return false;
  uint32_t lo = 0, hi = total;
  while (lo < hi) {
    uint32_t mid = lo + (hi - lo) / 2;
    if (cps[mid].cp.location <= loc)
      lo = mid + 1;
    else
      hi = mid;
  }
  if (lo == 0) return false;  // before the first document
  const uint32_t n = lo - 1;
  const DataCheckpoint& cp = cps[n].cp;
  const int file = cps[n].file;
  const Qe4DataFile& f = inst->data[file];
  if (cp.entry >= f.entries || cp.location > loc) QE4_ABORT(kFaultInternal, f.path.c_str());
  uint32_t unit = cp.unit, entry = cp.entry, start = cp.location;
  int day = cp.day;
  uint32_t next = 0;
  // The walk below stops at the first step whose next location is above
  // loc. Steps only add, so within the decoded prefix that step is found by
  // bisection; past the prefix the walk reads on from the file.
  const Qe4StepRun& run = StepRun(inst, n);
  const size_t k = static_cast<size_t>(std::upper_bound(run.next.begin(), run.next.end(), loc) -
                                       run.next.begin());
  if (k > 0) {
    start = run.next[k - 1];
    unit = run.unit[k - 1];
    day = run.day[k - 1];
    entry += static_cast<uint32_t>(k);
  }
  const bool found = k < run.next.size();
  if (found) next = run.next[k];
  constexpr uint32_t kBlock = 128;
  char buf[kBlock * kStepEntrySize];
  uint32_t block_first = entry, block_count = 0;
  while (!found) {
    uint32_t e = 0;
    if (entry < f.entries) {
      if (entry >= block_first + block_count) {
        block_first = entry;
        block_count = std::min(kBlock, f.entries - entry);
        ReadSteps(f, entry, block_count, buf);
      }
      e = StepAt(buf, entry - block_first);
    }
    if (e != 0) {
      next = start + (e & 0x3FFF);
      if (next > loc) break;
      unit += (e >> 14) & 31;
      day += static_cast<int>((e >> 19) & 31) - 16;
      ++entry;
      start = next;
      continue;
    }
    if (n + 1 < f.first_cp + f.cps) {
      next = cps[n + 1].cp.location;
    } else {
      next = 0;
      for (int i = file + 1; i < inst->used_data && next == 0; ++i)
        if (inst->data[i].cps > 0) next = cps[inst->data[i].first_cp].cp.location;
      if (next == 0) {
        uint32_t m = inst->maxloc;
        if (inst->map != nullptr && inst->mapped != kNoLocation) m = inst->map->map(m);
        next = m == kNoLocation ? kNoLocation : m + 1;
      }
    }
    break;
  }
  if (loc >= next) return false;
  place->file = file;
  place->unit = unit;
  place->day = static_cast<uint16_t>(day);
  place->entry = entry;
  place->first = start;
  place->end = next;
  KeepRecent(&recent, inst, *place);
  recent.run = found ? &run : nullptr;
  if (found) {
    recent.cp = n;
    recent.step = k;
    recent.at = *place;
  }
  return true;
}

bool Qe4DocCursor::Find(uint32_t loc, Qe4DocPlace* place) {
  if (has_last_ && loc >= last_.first && loc < last_.end) {
    *place = last_;
    return true;
  }
  if (run_ != nullptr && loc >= last_.end && Forward(loc)) {
    *place = last_;
    return true;
  }
  run_ = nullptr;
  has_last_ = FindDocument(inst_, loc, place);
  if (!has_last_) return false;
  last_ = *place;
  // The run this document lies in, when it is within the decoded prefix.
  const std::vector<Qe4Checkpoint>& cps = Checkpoints(inst_);
  const auto above =
      std::upper_bound(cps.begin(), cps.end(), loc,
                       [](uint32_t l, const Qe4Checkpoint& c) { return l < c.cp.location; });
  if (above == cps.begin()) return true;
  const uint32_t n = static_cast<uint32_t>(above - cps.begin()) - 1;
  const Qe4StepRun& run = StepRun(inst_, n);
  const size_t k = static_cast<size_t>(std::upper_bound(run.next.begin(), run.next.end(), loc) -
                                       run.next.begin());
  const uint32_t first = k > 0 ? run.next[k - 1] : cps[n].cp.location;
  if (k > run.next.size() || first != last_.first || cps[n].file != last_.file) return true;
  if (k < run.next.size()
          ? run.next[k] != last_.end
          : !run.zero_step || n + 1 >= cps.size() || cps[n + 1].cp.location != last_.end)
    return true;
  run_ = &run;
  cp_ = n;
  step_ = k;
  return true;
}

bool Qe4DocCursor::Forward(uint32_t loc) {
  return ForwardInRuns(inst_, &run_, &cp_, &step_, &last_, loc);
}

namespace {
// How much of a record a streamed file's head read takes along: most
// records are shorter, so that one read gives head and record.
constexpr uint32_t kMaxRecordAhead = 1024;

// The checked head of the record at `p`: its file's, faulting when the
// tables and the record disagree. With `ahead`, a streamed file's head is
// read together with up to `ahead_size` bytes of the record after it,
// into `ahead`; *ahead_got says how many (0 for a file held whole).
const Qe4DataFile& RecordAt(Qe4Instance* inst, const Qe4DocPlace& p, RecordHead* h,
                            char* ahead = nullptr, uint32_t ahead_size = 0,
                            uint32_t* ahead_got = nullptr) {
  if (p.file < 0 || p.file >= inst->used_data) QE4_ABORT(kFaultInternal, "qe4_doc_data");
  const Qe4DataFile& f = inst->data[p.file];
  const uint64_t at = uint64_t{p.unit} * kUnit;
  char head[kRecordHeadSize + kMaxRecordAhead];
  if (ahead_got != nullptr) *ahead_got = 0;
  const char* in = f.files[0]->View(at, kRecordHeadSize);
  if (in == nullptr) {
    // What the file holds past the head, up to what the caller takes.
    const uint64_t size = f.files[0]->size();
    const uint64_t past = size > at + kRecordHeadSize ? size - at - kRecordHeadSize : 0;
    const uint32_t more = static_cast<uint32_t>(
        std::min<uint64_t>({past, ahead != nullptr ? ahead_size : 0, kMaxRecordAhead}));
    if (!f.files[0]->ReadAt(at, head, kRecordHeadSize + more))
      QE4_ABORT(kFaultInternal, f.path.c_str());
    in = head;
    if (more > 0) {
      std::memcpy(ahead, head + kRecordHeadSize, more);
      *ahead_got = more;
    }
  }
  DecodeRecordHead(in, h);
  if (h->day != p.day || h->location != p.first) QE4_ABORT(kFaultInternal, f.path.c_str());
  return f;
}
}  // namespace

int32_t qe4_doc_data(Qe4Instance* inst, uint32_t location, uint32_t* offset, uint16_t* day,
                     Qe4DayFilter filter, void* arg, char* buffer, uint32_t size) {
  if (inst->map != nullptr && location >= inst->mapped_bound) location = inst->map->map(location);
  Qe4DocPlace p;
  if (!FindDocument(inst, location, &p)) return -1;
  if (p.file < 0 || p.file >= inst->used_data) QE4_ABORT(kFaultInternal, "qe4_doc_data");
  if (day != nullptr) *day = p.day;
  if (filter != nullptr && filter(arg, p.day) == 0) return -2;
  RecordHead h;
  const Qe4DataFile& f = RecordAt(inst, p, &h);
  if (offset != nullptr) *offset = location - p.first;
  uint32_t n = std::min<uint32_t>(h.length, size);
  if (n > 0 && !f.files[0]->ReadAt(uint64_t{p.unit} * kUnit + kRecordHeadSize, buffer, n))
    QE4_ABORT(kFaultRead, f.path.c_str());
  return h.length;
}

namespace {
// The n bytes at `at` of data file `file` through the block, read into it
// from `at` on when it does not hold them; null when they are not in the
// file.
const char* BlockBytes(Qe4Instance* inst, Qe4RecordBlock* block, int file, uint64_t at, size_t n) {
  if (block->file == file && at >= block->at && at - block->at <= block->size &&
      n <= block->size - (at - block->at))
    return block->bytes.get() + (at - block->at);
  const XFile& f = *inst->data[file].files[0];
  if (at > f.size() || n > f.size() - at || n > Qe4RecordBlock::kSize) return nullptr;
  if (block->bytes == nullptr) block->bytes.reset(new char[Qe4RecordBlock::kSize]);
  const size_t take = static_cast<size_t>(std::min<uint64_t>(Qe4RecordBlock::kSize, f.size() - at));
  block->file = -1;
  if (!f.ReadAt(at, block->bytes.get(), take)) QE4_ABORT(kFaultRead, f.path().c_str());
  block->file = file;
  block->at = at;
  block->size = take;
  return block->bytes.get();
}
}  // namespace

int32_t qe4_doc_record(Qe4Instance* inst, uint32_t location, const Qe4DocPlace* known,
                       std::string_view* bytes, char* buffer, uint32_t size,
                       Qe4RecordBlock* block) {
  Qe4DocPlace p;
  if (known != nullptr && known->file >= 0 &&
      (inst->map == nullptr || location < inst->mapped_bound) && location >= known->first &&
      location < known->end) {
    p = *known;
  } else {
    if (inst->map != nullptr && location >= inst->mapped_bound) location = inst->map->map(location);
    if (!FindDocument(inst, location, &p)) return -1;
  }
  if (block != nullptr && p.file >= 0 && p.file < inst->used_data) {
    const uint64_t at = uint64_t{p.unit} * kUnit;
    const XFile& f = *inst->data[p.file].files[0];
    if (f.View(at, kRecordHeadSize) == nullptr) {
      const char* in = BlockBytes(inst, block, p.file, at, kRecordHeadSize);
      if (in == nullptr) QE4_ABORT(kFaultInternal, inst->data[p.file].path.c_str());
      RecordHead h;
      DecodeRecordHead(in, &h);
      if (h.day != p.day || h.location != p.first)
        QE4_ABORT(kFaultInternal, inst->data[p.file].path.c_str());
      // The record as it lies in the block, or its first bytes read alone.
      if (const char* r = BlockBytes(inst, block, p.file, at + kRecordHeadSize, h.length);
          r != nullptr) {
        *bytes = std::string_view(r, h.length);
        return h.length;
      }
      const uint32_t n = std::min<uint32_t>(h.length, size);
      if (n > 0 && !f.ReadAt(at + kRecordHeadSize, buffer, n))
        QE4_ABORT(kFaultRead, inst->data[p.file].path.c_str());
      *bytes = std::string_view(buffer, n);
      return h.length;
    }
  }
  RecordHead h;
  uint32_t got = 0;
  const Qe4DataFile& f = RecordAt(inst, p, &h, buffer, size, &got);
  const uint64_t at = uint64_t{p.unit} * kUnit + kRecordHeadSize;
  if (const char* in = f.files[0]->View(at, h.length); in != nullptr) {
    *bytes = std::string_view(in, h.length);
    return h.length;
  }
  uint32_t n = std::min<uint32_t>(h.length, size);
  if (n > got && !f.files[0]->ReadAt(at, buffer, n)) QE4_ABORT(kFaultRead, f.path.c_str());
  *bytes = std::string_view(buffer, n);
  return h.length;
}

}  // namespace lumora::idx
