// Propagation and compaction: a pass merges the upper tiers down into a
// lower one bucket by bucket (index phase) and, when the index's mode is 0
// and documents were deleted, squeezes the deleted documents out of the
// postings and then out of the data files, renumbering later locations
// (data phase). Each step writes only files the current generation does not
// use and ends with the dataset switch, so an interrupted step leaves the
// previous generation whole.
//
// Pass state in the dataset parameters:
//   "propagate"  0 idle; 1..NB-1 next bucket of the index phase; NB data
//                phase
//   "proptier"   lowest tier of the pass
//   "mapped"     "$" outside the data phase; during it, the former location
//                from which data files still wait to be rewritten
//   locmap line  bucket 0 while a compacting pass runs, else -1
#pragma once

#include <cstdint>

#include "index/export.h"

namespace lumora::idx {

struct Qe4Handle;
struct Qe4Instance;

// One step of a pass (starting one when none runs) and the dataset switch.
// 1 while the pass continues, 0 when none is in progress afterwards, -1
// when the dataset cannot be read. Faults end it otherwise. The caller
// reopens. Pending batches and deletions are committed first.
TIV_IDX_EXPORT int qe4_propagate_step(Qe4Handle* h, uint32_t* version);
// Replaces the non-empty files of free slots and free data files by empty
// ones, after freeing the handle's older instance (waiting for its last
// reader), which may still read them. A crash in between is harmless: the
// dataset names none of them.
TIV_IDX_EXPORT void qe4_empty_free_files(Qe4Handle* h);
// True while a pass is in progress.
TIV_IDX_EXPORT bool qe4_propagation_running(Qe4Handle* h);
// Writes the location-map file of the instance from its deletion marks,
// which a compacting pass starts from: 1 written, 0 nothing deleted, -1
// failure.
int lms_WriteDeletedMap(Qe4Instance* inst);

}  // namespace lumora::idx
