// The index core: an index in a folder made of tiers of bucket files (word
// postings, word_file.h) and data files (document records, data_file.h),
// described by the dataset file (dataset.h). An instance is an immutable
// view of one dataset generation; a commit writes the next generation into
// files that no current instance uses (new-tier slots, free slots, free data
// files, each written under a temporary name and renamed), fsyncs the folder
// and switches the dataset; a reopen then swaps instances.
//
// Across processes: a handle opened with qe4_open holds the folder's writer
// lock ("writer.lock", flock) until it is closed, so one process writes at a
// time; readers take no file lock. An instance opens all files of its
// generation when it is built and checks that the dataset did not change
// meanwhile, so it keeps reading its generation whatever writers do later.
//
// Within a process: a reader holds the read side of the instance it took
// (qe4_read_lock: the current one) and reads only that instance's files,
// all open since it was built, so a commit may run beside it: the commit
// writes only files that the current generation does not use. The reopen
// after it keeps the replaced instance as `previous` while readers hold
// it; before the writer writes any file again it frees that one, waiting
// for its last reader (qe4_release_previous), so that no file it replaces
// is open in the process (qe4_xnotopen).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "index/core/batch.h"
#include "index/export.h"
#include "index/file/env.h"
#include "index/file/locks.h"
#include "index/format/data_file.h"
#include "index/readers/readers.h"

namespace lumora::idx {

struct Dataset;
class FileLock;
class Isr;
class LocMap;
class XFile;

constexpr int kMaxTiers = 40;

struct Qe4Slot {
  std::string name;
  std::string path;  // base file; ".1", ".2", ".3" beside it
  int tier = 0;
  int bucket = -1;
  bool locmap = false;
  XFile* files[4] = {};  // base, .1, .2, .3; open while the slot is used
};

struct Qe4DataFile {
  std::string name;
  std::string path;
  int bucket = -1;
  XFile* files[3] = {};   // base, .1, .2; open while used
  uint32_t units = 0;     // 16-byte units in the base file
  uint32_t entries = 0;   // ".1" entries
  uint32_t first_cp = 0;  // global number of its first checkpoint
  uint32_t cps = 0;       // its checkpoints
};

// A data file checkpoint and the used data file (index into
// Qe4Instance::data) that holds it.
struct Qe4Checkpoint {
  DataCheckpoint cp;
  int file = 0;
};

// What a checkpoint's step entries say, decoded once: after step k from the
// checkpoint, the first location, unit and day of the document it leads to.
// It is a prefix of the walk over the entries, ending at an entry 0, at the
// end of the entries, at the next checkpoint of the file, or after
// kMaxStepRun steps; a walk that goes past it reads on from the file.
struct Qe4StepRun {
  static constexpr uint32_t kMaxStepRun = 512;
  std::vector<uint32_t> next;
  std::vector<uint32_t> unit;
  std::vector<int32_t> day;
  // The run stopped at a 0 step: its last document ends where the next
  // checkpoint (or data file) begins.
  bool zero_step = false;
};

struct Qe4Instance {
  Qe4Instance();
  ~Qe4Instance();

  // Unique over the process's life (never reused as an address may be):
  // names this generation's view in per-thread caches.
  const uint64_t serial;

  RwLock lock;
  std::string dir;
  std::unique_ptr<Dataset> dataset;
  // The dataset file this generation was read from, when it was checked
  // unchanged while the instance was built (readers); unset for writers.
  bool has_dataset_id = false;
  FileId dataset_id;
  uint32_t maxloc = 0;
  uint32_t mapped = 0;
  uint32_t mapped_bound = 0;
  int propagate = 0;
  uint32_t version = 0;
  int spaces = 0;
  int nb = 0;  // buckets in use per tier
  std::vector<Qe4Slot> tiers[kMaxTiers];
  int tier_count = 0;
  int nonempty = 0;
  int tierswanted = 2, tierswanted_open = 2;
  int mode = 0, mode_open = 0;
  std::vector<Qe4DataFile> data;
  int used_data = 0;
  LocMap* map = nullptr;
  std::string map_name;
  int map_bucket = -1;

  // Every checkpoint of the used data files in global order, read on the
  // first document look-up and immutable once checkpoints_ready is set
  // (written under checkpoints_mu before that).
  std::mutex checkpoints_mu;
  std::atomic<bool> checkpoints_ready{false};
  std::vector<Qe4Checkpoint> checkpoints;
  // One per checkpoint once checkpoints_ready; each decoded on first use,
  // owned by the instance.
  std::unique_ptr<std::atomic<Qe4StepRun*>[]> step_runs;

  std::mutex pending_mu;
  std::vector<Qe4BatchRef> batches;  // guarded by pending_mu
  std::vector<uint32_t> deleted;     // guarded by pending_mu
};

// The readers that document look-ups keep between calls. The
// end-of-document and deleted-documents readers, with the last target each
// was sought to: a look-up whose first target is not below them goes on
// with them instead of opening both lists again. One word-file reader per
// slot (tier * nb + bucket) of the instance `words_serial` names, which
// qe4_lookup_kept moves from word to word instead of opening the slot's
// files again. All read the files of the instance they name, which stays
// current while they are kept: qe4_reopen drops them once it has made
// another instance current, qe4_close before it frees any. Lock order: mu
// before the handle's mu and any instance's lock.
struct Qe4ListReaders {
  std::mutex mu;
  uint64_t serial = 0;          // guarded by mu
  Isr* end = nullptr;           // guarded by mu
  Isr* del = nullptr;           // guarded by mu
  uint32_t end_at = 0;          // guarded by mu
  uint32_t del_at = 0;          // guarded by mu
  uint64_t words_serial = 0;    // guarded by mu
  std::vector<LentSlot> words;  // guarded by mu
};

struct Qe4Handle {
  std::string dir;
  std::mutex mu;
  Qe4Instance* current = nullptr;    // guarded by mu
  Qe4Instance* previous = nullptr;   // guarded by mu
  std::unique_ptr<FileLock> writer;  // held while open for writing
  Qe4ListReaders lists;
};

TIV_IDX_EXPORT void qe4_init();
// Opens for writing (takes the writer lock; creates a missing index).
TIV_IDX_EXPORT Qe4Handle* qe4_open(const std::string& dir, uint32_t* version, int buckets,
                                   int tiers, int* created = nullptr);
// Opens an existing index for reading.
TIV_IDX_EXPORT Qe4Handle* qe4_open_existing(const std::string& dir, uint32_t* version);
TIV_IDX_EXPORT int qe4_reopen(Qe4Handle* h);
// Frees the instance that a reopen left to its readers, waiting for the
// last of them; nothing when there is none. A writer calls it before it
// writes any file.
TIV_IDX_EXPORT void qe4_release_previous(Qe4Handle* h);
// True while a replaced instance still waits for its readers.
TIV_IDX_EXPORT bool qe4_has_previous(Qe4Handle* h);
// True when the handle's current instance is the index's current
// generation: its dataset file is still the one it was read from. A
// handle opened for writing holds the writer lock, so its instance is.
TIV_IDX_EXPORT bool qe4_is_current(Qe4Handle* h);
TIV_IDX_EXPORT void qe4_close(Qe4Handle* h);
TIV_IDX_EXPORT int qe4_remove(Qe4Handle* h);
// 0 on success, -1 when the dataset cannot be read; faults end it otherwise.
TIV_IDX_EXPORT int qe4_commit(Qe4Handle* h, uint32_t* version);
TIV_IDX_EXPORT int qe4_propagation_wanted(Qe4Handle* h);
TIV_IDX_EXPORT int qe4_set_mode(Qe4Handle* h, int mode);
TIV_IDX_EXPORT int qe4_set_tierswanted(Qe4Handle* h, int n);
TIV_IDX_EXPORT void qe4_add_batch(Qe4Handle* h, Qe4BatchRef batch);
TIV_IDX_EXPORT void qe4_add_deleted(Qe4Handle* h, uint32_t location);
TIV_IDX_EXPORT Qe4Instance* qe4_read_lock(Qe4Handle* h);
TIV_IDX_EXPORT void qe4_read_unlock(Qe4Instance* inst);
// Closes the kept list readers (quietly: a look-up that used them has
// already reported its faults).
TIV_IDX_EXPORT void qe4_drop_list_readers(Qe4Handle* h);
// Holds the read side of the current instance from construction to
// destruction, faults included.
class ReadSnapshot {
 public:
  explicit ReadSnapshot(Qe4Handle* h) : inst_(qe4_read_lock(h)) {}
  ~ReadSnapshot() { qe4_read_unlock(inst_); }
  ReadSnapshot(const ReadSnapshot&) = delete;
  ReadSnapshot& operator=(const ReadSnapshot&) = delete;
  Qe4Instance* get() const { return inst_; }

 private:
  Qe4Instance* inst_;
};
TIV_IDX_EXPORT Isr* qe4_lookup(Qe4Instance* inst, const std::string& word);
// What qe4_lookup gives, from the word-file readers `kept` holds for this
// instance: each slot's kept reader is moved on to the word and lent to the
// reader returned, and stays kept when that one closes. A slot whose reader
// is lent already gets a new one for this look-up. REQUIRES: kept->mu held
// from the call until the returned reader is closed.
TIV_IDX_EXPORT Isr* qe4_lookup_kept(Qe4Instance* inst, Qe4ListReaders* kept,
                                    const std::string& word);
// What qe4_lookup gives for each word, opened together: one walk over each
// slot's word file instead of one search per word (for words near each
// other, as the words of one prefix). With `second`, it gets a second such
// reader for each word from the same walk.
TIV_IDX_EXPORT std::vector<IsrPtr> qe4_lookup_words(Qe4Instance* inst,
                                                    const std::vector<std::string>& words,
                                                    std::vector<IsrPtr>* second = nullptr);
TIV_IDX_EXPORT Isr* qe4_lookup_counts(Qe4Instance* inst, const std::string& prefix);
// The words under `prefix` with their counts, in word order: what walking
// qe4_lookup_counts gives while its words have the prefix, read slot by
// slot instead of merged word by word.
TIV_IDX_EXPORT std::vector<std::pair<std::string, uint32_t>> qe4_list_prefix(
    Qe4Instance* inst, const std::string& prefix);
TIV_IDX_EXPORT uint32_t qe4_word_count(Qe4Instance* inst, const std::string& word);
TIV_IDX_EXPORT uint32_t qe4_maxloc(Qe4Instance* inst);
TIV_IDX_EXPORT uint32_t qe4_version(Qe4Instance* inst);
using Qe4DayFilter = int (*)(void* arg, uint16_t day);
// Length of the record of the document holding `location` (its first
// min(length, size) bytes copied), -1 when none holds it, -2 when the
// filter rejects it.
TIV_IDX_EXPORT int32_t qe4_doc_data(Qe4Instance* inst, uint32_t location, uint32_t* offset,
                                    uint16_t* day, Qe4DayFilter filter, void* arg, char* buffer,
                                    uint32_t size);

// Waits of the writer lock (attempts x pause); tests shorten them.
TIV_IDX_EXPORT void qe4_set_writer_wait(int attempts, int retry_ms);

// Where the document holding a location lies (data_file.h tables).
struct Qe4DocPlace {
  int file = -1;  // index into Qe4Instance::data
  uint32_t unit = 0;
  uint16_t day = 0;
  uint32_t entry = 0;
  uint32_t first = 0;
  uint32_t end = 0;  // first location after the document
};
// qe4_doc_data's record without offset, day or filter, in place: `bytes`
// is the whole record when its file is held in memory, else its first
// min(length, size) bytes copied into `buffer`. `known`, when given, is
// FindDocument's place for `location`, as a search found it: it is taken
// without a look-up unless the location map applies.
// The bytes of a data file held in pieces that a walk through records in
// location order read last: one read serves the records that follow in
// it. It names a data file of one instance, and serves no other.
struct Qe4RecordBlock {
  static constexpr size_t kSize = 65536;
  int file = -1;  // index into Qe4Instance::data; -1: none held
  uint64_t at = 0;
  size_t size = 0;
  std::unique_ptr<char[]> bytes;
};
// With `block`, a record of a data file held in pieces is read through it:
// `bytes` may then point into the block, whole when it lies in it, until
// the next call with the same block.
TIV_IDX_EXPORT int32_t qe4_doc_record(Qe4Instance* inst, uint32_t location,
                                      const Qe4DocPlace* known, std::string_view* bytes,
                                      char* buffer, uint32_t size, Qe4RecordBlock* block = nullptr);
// False when no document holds the location.
bool FindDocument(Qe4Instance* inst, uint32_t location, Qe4DocPlace* place);

// FindDocument for one reader of an instance whose look-ups mostly go
// forward: the next document is then taken from the step run of the last
// one found, without the per-thread places. Places are FindDocument's.
class Qe4DocCursor {
 public:
  explicit Qe4DocCursor(Qe4Instance* inst) : inst_(inst) {}
  bool Find(uint32_t location, Qe4DocPlace* place);

 private:
  // Moves last_ on to the document holding `location`, from the runs of
  // this checkpoint or a later one; false when the runs do not tell it.
  bool Forward(uint32_t location);

  Qe4Instance* inst_;
  Qe4DocPlace last_;
  bool has_last_ = false;
  // When set, last_ is run_->next[step_ - 1] (or checkpoint cp_ itself)
  // up to run_->next[step_] in the run of checkpoint cp_.
  const Qe4StepRun* run_ = nullptr;
  uint32_t cp_ = 0;
  size_t step_ = 0;
};

// Builds an instance from a dataset (no locks, no checks of change). With
// `created`, missing component files are made empty.
Qe4Instance* BuildInstance(const std::string& dir, std::unique_ptr<Dataset> ds, bool created);
void FreeInstance(Qe4Instance* inst);

// Starts a commit or propagation step of the writer: frees the instance a
// reopen left behind (qe4_release_previous), drops "dataset.old" and reads
// the description, which must still be the current instance's generation
// (else another writer got in). Returns it with *current set, or null.
std::unique_ptr<Dataset> BeginWriterStep(Qe4Handle* h, Qe4Instance** current);

}  // namespace lumora::idx
