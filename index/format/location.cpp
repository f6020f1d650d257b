#include "index/format/location.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "index/AIdxException.h"
#include "index/file/env.h"
#include "index/file/xstdio.h"
#include "platform/coding.h"

namespace lumora::idx {

std::string LocationToText(uint32_t loc) {
  if (loc == kNoLocation) return "$";
  return std::to_string(loc);
}

uint32_t TextToLocation(const char** cursor) {
  const char* p = *cursor;
  if (*p == '$') {
    *cursor = p + 1;
    return kNoLocation;
  }
  uint32_t v = 0;
  while (std::isdigit(static_cast<unsigned char>(*p)))
    v = v * 10 + static_cast<uint32_t>(*p++ - '0');
  *cursor = p;
  return v;
}

uint32_t TextToLocation(const std::string& text) {
  const char* p = text.c_str();
  return TextToLocation(&p);
}

uint32_t ReadLocationField(XFile* f) {
  if (f->avail() > kLocationFieldSize) {
    uint32_t v = DecodeFixed32(f->ptr());
    f->Consume(kLocationFieldSize);
    return v;
  }
  char b[kLocationFieldSize];
  if (!f->Read(b, sizeof b)) return kNoLocation;
  return DecodeFixed32(b);
}

void PutLocationField(std::string* dst, uint32_t loc) { PutFixed64(dst, loc); }

void WriteLocationField(WFile* f, uint32_t loc) {
  char b[kLocationFieldSize];
  EncodeFixed64(b, loc);
  f->Write(b, sizeof b);
}

void WriteMapEntry(WFile* f, uint32_t compacted, uint32_t former) {
  WriteLocationField(f, compacted);
  WriteLocationField(f, former);
}

LocMap* LocMap::Load(XFile* stream) {
  if (stream->Seek(0, 2) != 0) QE4_ABORT(kFaultInternal, stream->path().c_str());
  int64_t size = stream->Tell();
  if (size < 0 || size % kMapEntrySize != 0) {
    stream->Close();
    QE4_ABORT(kFaultInternal, "locmap");
  }
  if (stream->Seek(0, 0) != 0) QE4_ABORT(kFaultSeek, "locmap");
  auto* m = new LocMap;
  size_t n = static_cast<size_t>(size) / kMapEntrySize;
  m->entries_.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    Entry e;
    e.c = ReadLocationField(stream);
    e.f = ReadLocationField(stream);
    m->entries_.push_back(e);
  }
  m->read_error_ = stream->error();
  if (stream->Close() != 0) {
    delete m;
    QE4_ABORT(kFaultRead, "locmap");
  }
  // Both columns must ascend, or mapped locations would go down.
  for (size_t i = 1; i < m->entries_.size(); ++i) {
    if (m->entries_[i].c <= m->entries_[i - 1].c || m->entries_[i].f <= m->entries_[i - 1].f) {
      delete m;
      QE4_ABORT(kFaultInternal, "locmap");
    }
  }
  return m;
}

LocMap* LocMap::FromEntries(std::vector<Entry> entries) {
  auto* m = new LocMap;
  m->entries_ = std::move(entries);
  return m;
}

uint32_t LocMap::map(uint32_t x) const {
  auto it = std::upper_bound(entries_.begin(), entries_.end(), x,
                             [](uint32_t v, const Entry& e) { return v < e.c; });
  if (it == entries_.begin()) return x;
  --it;
  return x + (it->f - it->c);
}

int LocMap::entry(size_t i, uint32_t* c, uint32_t* f) const {
  if (i >= entries_.size()) {
    *c = *f = kNoLocation;
    return 0;
  }
  *c = entries_[i].c;
  *f = entries_[i].f;
  return 1;
}

long LocMap::find_by_compacted(uint32_t* c, uint32_t* f) const {
  auto it = std::upper_bound(entries_.begin(), entries_.end(), *c,
                             [](uint32_t v, const Entry& e) { return v < e.c; });
  if (it == entries_.begin()) {
    *c = *f = 0;
    return -1;
  }
  --it;
  *c = it->c;
  *f = it->f;
  return it - entries_.begin();
}

long LocMap::find_by_former(uint32_t* c, uint32_t* f) const {
  auto it = std::upper_bound(entries_.begin(), entries_.end(), *f,
                             [](uint32_t v, const Entry& e) { return v < e.f; });
  if (it == entries_.begin()) {
    *c = *f = 0;
    return -1;
  }
  --it;
  *c = it->c;
  *f = it->f;
  return it - entries_.begin();
}

uint32_t LocMap::to_compacted(uint32_t x) const {
  uint32_t c = 0, f = x;
  long i = find_by_former(&c, &f);
  // Before the first entry the numbering is the former one, up to that
  // entry's compacted start: what lies between was deleted.
  if (i < 0) return entries_.empty() ? x : std::min(x, entries_[0].c);
  uint32_t t = x - (f - c);
  if (static_cast<size_t>(i) + 1 < entries_.size() && t > entries_[i + 1].c) t = entries_[i + 1].c;
  return t;
}

int LocMap::release() {
  int result = read_error_ ? -1 : 0;
  int left;
  {
    std::lock_guard<std::mutex> l(mu_);
    left = --refs_;
  }
  if (left < 0) QE4_ABORT(kFaultInternal, "locmap");
  if (left == 0) delete this;
  return result;
}

LocMap* LocMap::add_reference() {
  std::lock_guard<std::mutex> l(mu_);
  ++refs_;
  return this;
}

}  // namespace lumora::idx
