#include "index/word_file.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <vector>

#include "index/AIdxException.h"
#include "index/isr.h"
#include "index/location.h"
#include "index/posting_coding.h"
#include "index/word.h"
#include "index/xstdio.h"

namespace lumora::idx {

namespace {

void PutPostingTo(WFile* f, uint32_t v) {
  char buf[kMaxPostingLength];
  f->Write(buf, static_cast<size_t>(EncodePosting(buf, v) - buf));
}

// Reads a posting from a stream; false at a clean end before its first byte,
// fault 4 when it is cut or overlong.
bool ReadPosting(XFile* f, uint32_t* v) {
  int b = f->getc();
  if (b < 0) return false;
  uint64_t value = static_cast<uint32_t>(b) >> 1;
  if (b & 1) {
    int shift = 7;
    for (;;) {
      int c = f->getc();
      if (c < 0 || shift > 28) QE4_ABORT(kFaultRead, f->path().c_str());
      value |= uint64_t{static_cast<uint32_t>(c) & 0x7Fu} << shift;
      shift += 7;
      if (c < 128) break;
    }
    if (value > UINT32_MAX) QE4_ABORT(kFaultRead, f->path().c_str());
  }
  *v = static_cast<uint32_t>(value);
  return true;
}

// A zero-terminated word of at most kMaxReaderWord bytes (fault 4 beyond).
bool ReadWordBytes(XFile* f, std::string* w) {
  for (;;) {
    int c = f->getc();
    if (c < 0) return false;
    if (c == 0) return true;
    if (w->size() >= kMaxReaderWord) QE4_ABORT(kFaultRead, f->path().c_str());
    w->push_back(static_cast<char>(c));
  }
}

}  // namespace

std::unique_ptr<WFile> CreateOrFault(const std::string& path, bool sync) {
  qe4_xnotopen(path);
  auto f = WFile::Create(path, true, sync);
  if (!f) QE4_ABORT(kFaultCreate, path.c_str());
  return f;
}

void WordWriter::Drain() {
  f_->Write(buf_, used_);
  used_ = 0;
}

void WordWriter::Emit(const char* p, size_t n) {
  if (used_ + n > sizeof buf_) {
    Drain();
    if (n > sizeof buf_) {
      f_->Write(p, n);
      return;
    }
  }
  std::memcpy(buf_ + used_, p, n);
  used_ += n;
}

void WordWriter::EmitPosting(uint32_t v) {
  if (used_ + kMaxPostingLength > sizeof buf_) Drain();
  used_ = static_cast<size_t>(EncodePosting(buf_ + used_, v) - buf_);
}

void WordWriter::WriteWord(const std::string& word, uint32_t first) {
  if (first == 0 || word.size() > kMaxWordLength || word.empty() ||
      (has_entry_ && word_compare(prev_, word) >= 0))
    QE4_ABORT(kFaultInternal, f_->path().c_str());
  static constexpr char kZero = 0;
  if (has_entry_) Emit(&kZero, 1);
  size_t shared = 0;
  if (has_entry_)
    while (shared < prev_.size() && shared < word.size() && prev_[shared] == word[shared]) ++shared;
  EmitPosting(static_cast<uint32_t>(shared + 1));
  Emit(word.data() + shared, word.size() - shared);
  Emit(&kZero, 1);
  EmitPosting(first);
  prev_ = word;
  last_ = first;
  has_entry_ = true;
}

void WordWriter::WriteValue(uint32_t value) {
  if (!has_entry_ || value <= last_) QE4_ABORT(kFaultInternal, f_->path().c_str());
  EmitPosting(value - last_);
  last_ = value;
}

void WordWriter::WriteValues(const uint32_t* values, size_t n) {
  if (!has_entry_) QE4_ABORT(kFaultInternal, f_->path().c_str());
  // Blocks of postings that fit the buffer whole, so that the loop checks
  // no space.
  constexpr size_t kPerBlock = sizeof buf_ / kMaxPostingLength / 2;
  uint32_t last = last_;
  while (n > 0) {
    const size_t take = std::min(n, kPerBlock);
    if (used_ + take * kMaxPostingLength > sizeof buf_) Drain();
    char* out = buf_ + used_;
    for (size_t i = 0; i < take; ++i) {
      const uint32_t v = values[i];
      if (v <= last) {
        used_ = static_cast<size_t>(out - buf_);
        last_ = last;
        QE4_ABORT(kFaultInternal, f_->path().c_str());
      }
      out = EncodePosting(out, v - last);
      last = v;
    }
    used_ = static_cast<size_t>(out - buf_);
    values += take;
    n -= take;
  }
  last_ = last;
}

int WordWriter::Close() {
  if (has_entry_) {
    static constexpr char kZero = 0;
    Emit(&kZero, 1);
  }
  has_entry_ = false;
  Drain();
  bool ok = f_->Close();
  (void)check_;  // WFile::Close always checks the flush and the sync
  return ok ? 0 : -1;
}

void SubWriter::WriteCheckpoint(const std::string& word, uint32_t value, uint64_t offset) {
  if (offset + 1 > UINT32_MAX) QE4_ABORT(kFaultInternal, f_->path().c_str());
  PutPostingTo(f_.get(), value);
  PutPostingTo(f_.get(), static_cast<uint32_t>(offset + 1));
  f_->Write(word.data(), word.size());
  f_->Put(0);
}

int SubWriter::Close() {
  (void)check_;
  return f_->Close() ? 0 : -1;
}

struct SubTable {
  struct Entry {
    std::string word;
    uint32_t value;
    uint64_t offset;
  };
  std::vector<Entry> entries;
};

namespace {

// The checkpoints of a whole sub-index file, or null when the file does not
// read or decode whole.
std::shared_ptr<const SubTable> DecodeSubTable(const XFile& f) {
  const uint64_t size = f.size();
  std::string bytes(static_cast<size_t>(size), '\0');
  if (!f.ReadAt(0, bytes.data(), bytes.size())) return nullptr;
  auto table = std::make_shared<SubTable>();
  const char* p = bytes.data();
  const char* const end = p + bytes.size();
  while (p < end) {
    uint32_t value, off1;
    p = GetPostingPtr(p, end, &value);
    if (p != nullptr) p = GetPostingPtr(p, end, &off1);
    if (p == nullptr || off1 == 0) return nullptr;
    const void* z = std::memchr(p, 0, static_cast<size_t>(end - p));
    if (z == nullptr) return nullptr;
    const size_t n = static_cast<size_t>(static_cast<const char*>(z) - p);
    if (n > kMaxReaderWord) return nullptr;
    table->entries.push_back({std::string(p, n), value, uint64_t{off1} - 1});
    p += n + 1;
  }
  return table;
}

}  // namespace

SubReader::SubReader(XFile* stream) : f_(stream) {
  // A constructor that throws runs no destructor: close the stream here.
  try {
    table_ = std::static_pointer_cast<const SubTable>(f_->Decoded(
        [](const XFile& f) -> std::shared_ptr<const void> { return DecodeSubTable(f); }));
    if (table_ != nullptr) {
      f_->Close();
      f_ = nullptr;
      Next();
    } else if (f_->size() > 0) {
      Next();
    }
  } catch (AIdxException*) {
    if (f_ != nullptr) f_->Close();
    throw;
  }
}

SubReader* SubReader::Fork() const {
  if (table_ != nullptr) {
    auto* s = new SubReader(nullptr, Unread{});
    s->table_ = table_;
    s->next_ = next_;
    s->word = word;
    s->value = value;
    s->offset = offset;
    return s;
  }
  XFile* f = f_->Dup();
  if (f->Seek(f_->Tell(), 0) != 0) {
    f->Close();
    QE4_ABORT(kFaultSeek, f_->path().c_str());
  }
  auto* s = new SubReader(f, Unread{});
  s->word = word;
  s->value = value;
  s->offset = offset;
  s->read_error_ = read_error_;
  return s;
}

// Makes entry i current, or none past the end.
void SubReader::Take(size_t i) {
  if (i < table_->entries.size()) {
    const SubTable::Entry& e = table_->entries[i];
    word = e.word;
    value = e.value;
    offset = e.offset;
  } else {
    word.clear();
    value = kNoLocation;
    offset = 0;
  }
}

SubReader::~SubReader() {
  if (f_ != nullptr) f_->Close();
}

bool SubReader::ReadAt(std::string* w, uint32_t* v, uint64_t* off) {
  uint32_t value, off1;
  if (!ReadPosting(f_, &value)) return false;
  if (!ReadPosting(f_, &off1) || off1 == 0) QE4_ABORT(kFaultRead, f_->path().c_str());
  w->clear();
  if (!ReadWordBytes(f_, w)) QE4_ABORT(kFaultRead, f_->path().c_str());
  *v = value;
  *off = off1 - 1;
  return true;
}

void SubReader::Next() {
  if (table_ != nullptr) {
    Take(next_);
    if (next_ < table_->entries.size()) ++next_;
    return;
  }
  if (!ReadAt(&word, &value, &offset)) {
    word.clear();
    value = kNoLocation;
    offset = 0;
  }
  if (f_->error()) read_error_ = true;
}

void SubReader::Seek(const std::string& target_word, uint32_t target_value) {
  auto below = [&](const std::string& w, uint32_t v) {
    int c = word_compare(w, target_word);
    return c < 0 || (c == 0 && v < target_value);
  };
  if (table_ != nullptr) {
    const auto& all = table_->entries;
    next_ = static_cast<size_t>(
        std::partition_point(all.begin(), all.end(),
                             [&](const SubTable::Entry& e) { return below(e.word, e.value); }) -
        all.begin());
    Take(next_ == 0 ? all.size() : next_ - 1);
    return;
  }
  // Bisect the byte range: every checkpoint at or after `hi` is not below
  // the target; the one at `lo` (when lo_known) is.
  uint64_t lo = 0, hi = f_->size();
  bool lo_known = false;
  std::string w;
  uint32_t v;
  uint64_t off;
  while (hi - lo > 64) {
    uint64_t mid = lo + (hi - lo) / 2;
    // The first checkpoint that starts at or after mid.
    if (f_->Seek(static_cast<int64_t>(mid - 1), 0) != 0) QE4_ABORT(kFaultSeek, f_->path().c_str());
    int c;
    while ((c = f_->getc()) > 0) {
    }
    uint64_t s = static_cast<uint64_t>(f_->Tell());
    if (c < 0 || s >= hi) {
      hi = mid;
      continue;
    }
    if (!ReadAt(&w, &v, &off)) {
      hi = mid;
      continue;
    }
    if (below(w, v)) {
      lo = s;
      lo_known = true;
    } else {
      hi = s;
    }
  }
  // Read forward from lo.
  if (f_->Seek(static_cast<int64_t>(lo), 0) != 0) QE4_ABORT(kFaultSeek, f_->path().c_str());
  word.clear();
  value = kNoLocation;
  offset = 0;
  (void)lo_known;
  for (;;) {
    int64_t at = f_->Tell();
    if (!ReadAt(&w, &v, &off)) break;
    if (!below(w, v)) {
      f_->Seek(at, 0);  // Next() reads this one again
      break;
    }
    word = w;
    value = v;
    offset = off;
  }
  if (f_->error()) read_error_ = true;
}

int SubReader::Close() {
  if (f_ == nullptr) return 0;
  int r = read_error_ || f_->error() ? -1 : 0;
  if (f_->Close() != 0) {
    f_ = nullptr;
    QE4_ABORT(kFaultRead, "subisrf");
  }
  f_ = nullptr;
  return r;
}

void WriteFileSet(Isr* reader, WordWriter* base, const std::string& path1, const std::string& path2,
                  const std::string& path3, int budget) {
  SubWriter sub1(CreateOrFault(path1), true);
  WordWriter counts(CreateOrFault(path2), true);
  SubWriter sub3(CreateOrFault(path3), true);
  int left = budget;
  int count_left = kCheckpointBudget;
  for (; !reader->word.empty(); reader->NextWord()) {
    if (reader->current == kNoLocation) continue;
    const std::string word = reader->word;
    uint32_t n = 0;
    uint32_t run[256];
    for (size_t got; (got = reader->Take(run, std::size(run))) > 0;) {
      size_t i = 0;
      if (n == 0) {
        base->WriteWord(word, run[0]);
        left -= kWordCost;
        ++n;
        ++i;
        if (left <= 0) {
          sub1.WriteCheckpoint(word, run[0], base->Tell());
          left = budget;
        }
      }
      // Values in pieces that end where the budget runs out: a checkpoint
      // follows the last value of such a piece.
      while (i < got) {
        const size_t piece = std::min(got - i, static_cast<size_t>(left));
        base->WriteValues(run + i, piece);
        i += piece;
        n += static_cast<uint32_t>(piece);
        left -= static_cast<int>(piece);
        if (left <= 0) {
          sub1.WriteCheckpoint(word, run[i - 1], base->Tell());
          left = budget;
        }
      }
    }
    counts.WriteWord(word, n);
    count_left -= kWordCost;
    if (count_left <= 0) {
      sub3.WriteCheckpoint(word, n, counts.Tell());
      count_left = kCheckpointBudget;
    }
  }
  if (sub1.Close() != 0) QE4_ABORT(kFaultWrite, path1.c_str());
  if (counts.Close() != 0) QE4_ABORT(kFaultWrite, path2.c_str());
  if (sub3.Close() != 0) QE4_ABORT(kFaultWrite, path3.c_str());
}

}  // namespace lumora::idx
