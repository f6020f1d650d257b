#include "index/format/data_file.h"

#include <cstring>

#include "index/AIdxException.h"
#include "index/file/xstdio.h"
#include "index/format/location.h"
#include "index/format/word_file.h"
#include "platform/coding.h"

namespace lumora::idx {

DocWriter::DocWriter(const std::string& target, const std::string& source, uint32_t units,
                     uint32_t entries, uint32_t checkpoints)
    : entries_(entries), units_(units), checkpoints_(checkpoints) {
  base_ = CreateOrFault(target);
  steps_ = CreateOrFault(target + ".1");
  cps_ = CreateOrFault(target + ".2");
  if (!source.empty()) {
    if (units > 0) base_->CopyFrom(source, uint64_t{units} * kUnit);
    if (entries > 0) steps_->CopyFrom(source + ".1", uint64_t{entries} * kStepEntrySize);
    if (checkpoints > 0) cps_->CopyFrom(source + ".2", uint64_t{checkpoints} * kCheckpointSize);
    if (base_->error()) QE4_ABORT(kFaultCreate, target.c_str());
    if (steps_->error()) QE4_ABORT(kFaultCreate, (target + ".1").c_str());
    if (cps_->error()) QE4_ABORT(kFaultCreate, (target + ".2").c_str());
  }
}

void DocWriter::Write(const Qe4DocRecord* doc, bool force) {
  uint32_t doc_units = 0;
  if (!force) {
    if (doc->data.size() > 0xFFFF || doc->first == 0 || doc->first == kNoLocation)
      QE4_ABORT(kFaultInternal, base_->path().c_str());
    char head[kRecordHeadSize];
    EncodeFixed16(head, static_cast<uint16_t>(doc->data.size()));
    EncodeFixed16(head + 2, doc->day);
    EncodeFixed64(head + 4, doc->first);
    base_->Write(head, sizeof head);
    base_->Write(doc->data);
    doc_units = RecordUnits(static_cast<uint32_t>(doc->data.size()));
    size_t pad = doc_units * kUnit - kRecordHeadSize - doc->data.size();
    for (size_t i = 0; i < pad; ++i) base_->Put(0);
  }
  if (!started_) {
    if (force) return;
    started_ = true;
    countdown_ = 0;
  } else {
    if (countdown_ == 0) {
      char cp[kCheckpointSize];
      EncodeFixed32(cp, units_);
      EncodeFixed32(cp + 4, 0);
      EncodeFixed16(cp + 8, prev_day_);
      EncodeFixed32(cp + 10, entries_);
      EncodeFixed64(cp + 14, prev_first_);
      cps_->Write(cp, sizeof cp);
      ++checkpoints_;
      countdown_ = kCheckpointEvery;
    }
    uint32_t entry = 0;
    if (!force) {
      if (doc->first <= prev_first_) QE4_ABORT(kFaultInternal, base_->path().c_str());
      uint32_t step = doc->first - prev_first_;
      int day_step = static_cast<int>(doc->day) - static_cast<int>(prev_day_);
      if (prev_units_ < 32 && step < kLocationStepLimit && day_step >= -16 && day_step <= 15) {
        entry = PackStep(step, prev_units_, day_step);
        --countdown_;
      }
    }
    if (entry == 0) countdown_ = 0;
    char e[kStepEntrySize] = {static_cast<char>(entry), static_cast<char>(entry >> 8),
                              static_cast<char>(entry >> 16)};
    steps_->Write(e, sizeof e);
    if (uint64_t{units_} + prev_units_ > UINT32_MAX) QE4_ABORT(kFaultInternal, "data file");
    units_ += prev_units_;
    ++entries_;
  }
  if (!force) {
    prev_day_ = doc->day;
    prev_first_ = doc->first;
    prev_units_ = doc_units;
  } else {
    started_ = false;
  }
}

void DocWriter::Close() {
  if (!base_->Close()) QE4_ABORT(kFaultWrite, base_->path().c_str());
  if (!steps_->Close()) QE4_ABORT(kFaultWrite, steps_->path().c_str());
  if (!cps_->Close()) QE4_ABORT(kFaultWrite, cps_->path().c_str());
}

bool ReadRecordHead(XFile* f, RecordHead* h) {
  char b[kRecordHeadSize];
  if (f->avail() > kRecordHeadSize) {
    std::memcpy(b, f->ptr(), sizeof b);
    f->Consume(sizeof b);
  } else {
    int c = f->getc();
    if (c < 0) return false;
    b[0] = static_cast<char>(c);
    if (!f->Read(b + 1, sizeof b - 1)) QE4_ABORT(kFaultInternal, f->path().c_str());
  }
  DecodeRecordHead(b, h);
  return true;
}

void DecodeRecordHead(const char* b, RecordHead* h) {
  h->length = DecodeFixed16(b);
  h->day = DecodeFixed16(b + 2);
  h->location = DecodeFixed32(b + 4);
}

bool ReadCheckpoint(XFile* f, DataCheckpoint* cp) {
  char b[kCheckpointSize];
  if (!f->Read(b, sizeof b)) return false;
  DecodeCheckpoint(b, cp);
  return true;
}

void DecodeCheckpoint(const char* b, DataCheckpoint* cp) {
  cp->unit = DecodeFixed32(b);
  cp->day = DecodeFixed16(b + 8);
  cp->entry = DecodeFixed32(b + 10);
  cp->location = DecodeFixed32(b + 14);
}

}  // namespace lumora::idx
