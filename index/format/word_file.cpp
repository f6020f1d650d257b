#include "index/format/word_file.h"

#include <algorithm>
#include <bit>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <iterator>
#include <vector>

#include "index/AIdxException.h"
#include "index/file/xstdio.h"
#include "index/format/location.h"
#include "index/format/posting_coding.h"
#include "index/format/word.h"

namespace lumora::idx {

namespace {

void PutPostingTo(WFile* f, uint32_t v) {
  char buf[kMaxPostingLength];
  f->Write(buf, static_cast<size_t>(EncodePosting(buf, v) - buf));
}

// Reads a posting from a stream; false at a clean end before its first byte,
// fault 4 when it is cut or overlong.
bool ReadPosting(XFile* f, uint32_t* v) {
  const int r = DecodePosting([f] { return f->getc(); }, v);
  if (r < 0) QE4_ABORT(kFaultRead, f->path().c_str());
  return r == 1;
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
  if (used_ > 0) f_->Write(buf_, used_);
  used_ = 0;
}

void WordWriter::Emit(const char* p, size_t n) {
  // A long piece (a copied run) goes to the file as it stands rather than
  // through buf_ as well.
  constexpr size_t kDirect = 1024;
  if (used_ + n > sizeof buf_ || n >= kDirect) {
    Drain();
    if (n >= kDirect) {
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
  // The bytes shared with the previous word; past them the words must
  // differ, the new one sorting after (word_compare's order).
  size_t shared = 0;
  if (has_entry_) {
    const size_t n = std::min(prev_.size(), word.size());
    while (shared < n && prev_[shared] == word[shared]) ++shared;
  }
  const bool ascending =
      !has_entry_ || (shared < prev_.size() && shared < word.size()
                          ? static_cast<uint8_t>(prev_[shared]) < static_cast<uint8_t>(word[shared])
                          : prev_.size() < word.size());
  if (first == 0 || word.size() > kMaxWordLength || word.empty() || !ascending)
    QE4_ABORT(kFaultInternal, f_->path().c_str());
  const size_t rest = word.size() - shared;
  // end of the previous entry, prefix, the rest of the word, its 0, first
  if (used_ + rest + 2 + 2 * kMaxPostingLength > sizeof buf_) Drain();
  char* out = buf_ + used_;
  if (has_entry_) *out++ = 0;
  out = EncodePosting(out, static_cast<uint32_t>(shared + 1));
  std::memcpy(out, word.data() + shared, rest);
  out += rest;
  *out++ = 0;
  out = EncodePosting(out, first);
  used_ = static_cast<size_t>(out - buf_);
  prev_.replace(shared, std::string::npos, word, shared);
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

void WordWriter::WriteEncoded(const char* p, size_t n, uint32_t last) {
  if (!has_entry_ || (n > 0 && last <= last_)) QE4_ABORT(kFaultInternal, f_->path().c_str());
  Emit(p, n);
  if (n > 0) last_ = last;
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
  table_ = std::static_pointer_cast<const SubTable>(
      f_->Decoded([](const XFile& f) -> std::shared_ptr<const void> { return DecodeSubTable(f); }));
  if (table_ != nullptr) {
    f_.reset();
    Next();
  } else if (f_->size() > 0) {
    Next();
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
  XFilePtr f(f_->Dup());
  if (f->Seek(f_->Tell(), 0) != 0) QE4_ABORT(kFaultSeek, f_->path().c_str());
  auto* s = new SubReader(f.release(), Unread{});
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

SubReader::~SubReader() = default;

bool SubReader::ReadAt(std::string* w, uint32_t* v, uint64_t* off) {
  uint32_t value, off1;
  if (!ReadPosting(f_.get(), &value)) return false;
  if (!ReadPosting(f_.get(), &off1) || off1 == 0) QE4_ABORT(kFaultRead, f_->path().c_str());
  w->clear();
  if (!ReadWordBytes(f_.get(), w)) QE4_ABORT(kFaultRead, f_->path().c_str());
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

bool SubReader::Failed() const { return f_ != nullptr && (read_error_ || f_->error()); }

int SubReader::Close() {
  if (f_ == nullptr) return 0;
  const bool closed = f_.release()->Close() == 0;
  return read_error_ || !closed ? -1 : 0;
}

WholeFile ReadWholeFile(const XFile& f) {
  WholeFile w;
  w.size = static_cast<size_t>(f.size());
  // Not zeroed first: the read fills it.
  w.bytes.reset(new char[w.size == 0 ? 1 : w.size]);
  if (!f.ReadAt(0, w.bytes.get(), w.size)) return {};
  return w;
}

namespace {

#if defined(__SSE2__)
// Byte i all ones where bit i of m is set, i < 16.
inline __m128i ByteMask(uint32_t m) {
  __m128i x = _mm_cvtsi32_si128(static_cast<int>(m));
  x = _mm_unpacklo_epi8(x, x);
  x = _mm_unpacklo_epi16(x, x);
  x = _mm_unpacklo_epi32(x, x);  // bytes 0-7 hold m's low byte, 8-15 its high byte
  const __m128i bits = _mm_setr_epi8(1, 2, 4, 8, 16, 32, 64, -128, 1, 2, 4, 8, 16, 32, 64, -128);
  return _mm_cmpeq_epi8(_mm_and_si128(x, bits), bits);
}

// The sum of the two 64-bit lanes of a sad result.
inline uint64_t Lanes(__m128i s) {
  return static_cast<uint64_t>(_mm_cvtsi128_si32(s)) +
         static_cast<uint64_t>(_mm_extract_epi16(s, 4));
}

inline uint64_t PrefixXor(uint64_t x) {
  x ^= x << 1;
  x ^= x << 2;
  x ^= x << 4;
  x ^= x << 8;
  x ^= x << 16;
  return x ^ (x << 32);
}

// std::popcount is a library call without the processor's count
// instruction, which the build does not assume.
inline uint64_t Popcount(uint64_t x) {
  x -= (x >> 1) & 0x5555555555555555u;
  x = (x & 0x3333333333333333u) + ((x >> 2) & 0x3333333333333333u);
  x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0Fu;
  return (x * 0x0101010101010101u) >> 56;
}

// Where the postings of a block end, its byte 0 beginning one. Bit i of
// `low`/`high`: byte i has its lowest/highest bit set. A first byte goes on
// when its low bit is set, a later byte when its high bit is, so whether
// byte i + 1 begins a posting follows from byte i's flags alone where they
// agree (both clear: yes; both set: no), else is that of byte i kept (high
// set) or flipped (low set). Within the stretch after the last byte whose
// flags agree that is a parity: a prefix xor of the flips, started from
// that byte's answer, which a carry carries up to the next such byte.
// Returns bit i set when byte i ends a posting.
inline uint64_t PostingEnds(uint64_t low, uint64_t high) {
  const uint64_t yes = ~low & ~high, no = low & high;
  const uint64_t fixed = yes | no;
  const uint64_t flips = PrefixXor(low & ~high);
  // At a fixed byte, its answer less the flips before it.
  const uint64_t base = yes ^ flips;
  const uint64_t ones = fixed & base, not_zeros = ~(fixed & ~base);
  // Carry into bit i: the last fixed byte before i has base 1 (byte 0
  // begins a posting: a carry comes in below bit 0).
  const uint64_t carried = (not_zeros + ones + 1) ^ not_zeros ^ ones;
  return ((fixed & base) | (~fixed & carried)) ^ flips;
}

// Adds to *v the postings of [p, stop) in blocks of 16 * kLanes bytes
// while each block lies before stop and `room` allows for a block more; *k
// counts them. A block is taken up to a posting it cuts at its end and up
// to its first posting of four bytes or more; at the latter the function
// returns, left to the byte loop. Returns where it stopped, at the start of
// a posting. REQUIRES: p starts a posting; no 0 byte in [p, stop).
template <int kLanes>
const char* SumShortPostings(const char* p, const char* stop, size_t room, uint64_t* v, size_t* k) {
  constexpr int kBytes = 16 * kLanes;
  constexpr uint64_t kAll = kBytes == 64 ? ~uint64_t{0} : (uint64_t{1} << kBytes) - 1;
  uint64_t sum = *v;
  size_t taken = *k;
  while (room - taken >= kBytes && stop - p >= kBytes) {
    __m128i x[kLanes];
    uint64_t low = 0, high = 0;
    for (int i = 0; i < kLanes; ++i) {
      x[i] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p) + i);
      low |= static_cast<uint64_t>(_mm_movemask_epi8(_mm_slli_epi16(x[i], 7))) << (16 * i);
    }
    __m128i sad = _mm_setzero_si128();
    if (low == 0) {  // one-byte postings, each byte twice its value
      for (int i = 0; i < kLanes; ++i)
        sad = _mm_add_epi64(sad, _mm_sad_epu8(x[i], _mm_setzero_si128()));
      sum += Lanes(sad) >> 1;
      taken += kBytes;
      p += kBytes;
      continue;
    }
    for (int i = 0; i < kLanes; ++i)
      high |= static_cast<uint64_t>(_mm_movemask_epi8(x[i])) << (16 * i);
    const uint64_t ends = PostingEnds(low, high) & kAll;
    const uint64_t starts = ((ends << 1) | 1) & kAll;
    const uint64_t later = ~starts & kAll;
    // The bytes taken: [0, n).
    int n = (ends >> (kBytes - 1)) != 0 ? kBytes : 63 - std::countl_zero(starts);
    const uint64_t fourths = later & (later << 1) & (later << 2);
    const bool cut = fourths != 0 && std::countr_zero(fourths) - 3 < n;
    if (cut) n = std::countr_zero(fourths) - 3;
    if (n == 0) break;
    const uint64_t take = n == 64 ? ~uint64_t{0} : (uint64_t{1} << n) - 1;
    const uint64_t laters = later & take;
    __m128i later_sad = _mm_setzero_si128();
    for (int i = 0; i < kLanes; ++i) {
      const __m128i m = ByteMask(static_cast<uint32_t>(laters >> (16 * i)));
      const __m128i xi =
          cut ? _mm_and_si128(x[i], ByteMask(static_cast<uint32_t>(take >> (16 * i)))) : x[i];
      sad = _mm_add_epi64(sad, _mm_sad_epu8(xi, _mm_setzero_si128()));
      later_sad =
          _mm_add_epi64(later_sad, _mm_sad_epu8(_mm_and_si128(x[i], m), _mm_setzero_si128()));
    }
    uint64_t all = Lanes(sad);
    if (!cut)  // less the bytes of the posting left open at the end
      for (int i = n; i < kBytes; ++i) all -= static_cast<uint8_t>(p[i]);
    // Third bytes are few: summed one by one.
    uint64_t third_sum = 0, threes = 0;
    for (uint64_t t = later & (later << 1) & take; t != 0; t &= t - 1) {
      third_sum += static_cast<uint8_t>(p[std::countr_zero(t)]);
      ++threes;
    }
    const uint64_t later_sum = Lanes(later_sad);
    const uint64_t multi = Popcount(laters) - threes;
    // A first byte b adds b >> 1 (b is odd when more follow), a second
    // byte c adds (c & 0x7F) << 7 (c has 0x80 when a third follows), a
    // third byte d adds d << 14.
    const uint64_t second_sum = later_sum - third_sum;
    sum +=
        ((all - later_sum - multi) >> 1) + ((second_sum - 128 * threes) << 7) + (third_sum << 14);
    taken += static_cast<size_t>(n) - multi - threes;
    p += n;
    if (cut) break;
  }
  *v = sum;
  *k = taken;
  return p;
}
#endif

// Walks the entries of a whole word file held in memory, with the checks
// the word reader makes: fault 4 naming the file where one does not decode.
class EntryWalk {
 public:
  EntryWalk(std::string_view data, const std::string& path)
      : p_(data.data()), end_(data.data() + data.size()), path_(path) {
    // A lone 0 byte is an empty file.
    if (data.size() == 1 && data[0] == 0) p_ = end_;
    Next();
  }
  // Moves to the next entry; at the end `word` is empty.
  void Next() {
    if (p_ == end_) {
      word.clear();
      return;
    }
    uint32_t prefix;
    p_ = GetPostingPtr(p_, end_, &prefix);
    if (p_ == nullptr || prefix == 0 || prefix - 1 > word.size()) Fault();
    const size_t shared = prefix - 1;
    const char* z = Zero(p_);
    const size_t n = static_cast<size_t>(z - p_);
    if (shared + n > kMaxReaderWord || shared + n == 0) Fault();
    word.resize(shared);
    word.append(p_, n);
    p_ = GetPostingPtr(z + 1, end_, &first);
    if (p_ == nullptr || first == 0 || first >= kNoLocation) Fault();
    deltas = p_;
    stop = Zero(p_);
    p_ = stop + 1;
  }
  // Adds to *value the postings of [p, stop), at most max of them, and
  // returns the end of the last one taken; *taken gets their number.
  const char* Sum(const char* p, size_t max, uint32_t* value, size_t* taken) const {
    uint64_t v = *value;
    size_t k = 0;
    // In passes over at most as many bytes as postings may still be taken
    // (a posting has a byte or more), so that only the bytes are checked;
    // a pass counts its postings as its bytes less the extra bytes of the
    // longer ones.
    while (k < max && p < stop) {
#if defined(__SSE2__)
      p = SumShortPostings<4>(p, stop, max, &v, &k);
      p = SumShortPostings<1>(p, stop, max, &v, &k);
      if (k == max || p == stop) break;
#endif
      const char* const start = p;
      // A pass over a block SumShortPostings left, then blocks again.
      const size_t span = std::min<size_t>(max - k, 16);
      const char* const lim = static_cast<size_t>(stop - p) > span ? p + span : stop;
      size_t extra = 0;
      while (p < lim) {
        const auto b = static_cast<uint8_t>(*p);
        const auto c = static_cast<uint8_t>(p[1]);  // p[1] exists: *stop is 0
        if ((b & 1) == 0) {
          v += b >> 1;
          ++p;
        } else if (c < 128 && p + 1 < stop) {
          v += (b >> 1) | (uint32_t{c} << 7);
          p += 2;
          ++extra;
        } else if (c >= 128 && static_cast<uint8_t>(p[2]) < 128 && p + 2 < stop) {
          // c is not the end byte, so p[2] exists.
          v += (b >> 1) | (uint32_t{c & 0x7Fu} << 7) | (uint32_t{static_cast<uint8_t>(p[2])} << 14);
          p += 3;
          extra += 2;
        } else {
          uint32_t d;
          const char* q = GetPostingPtr(p, stop, &d);
          if (q == nullptr) Fault();
          v += d;
          extra += static_cast<size_t>(q - p) - 1;
          p = q;
        }
      }
      k += static_cast<size_t>(p - start) - extra;
    }
    // Each delta is below 2^32: the sum of a run cannot wrap 64 bits.
    if (v >= kNoLocation) Fault();
    *value = static_cast<uint32_t>(v);
    *taken = k;
    return p;
  }
  // The current entry's locations, appended to *out.
  void Values(std::vector<uint32_t>* out) const {
    uint32_t v = first;
    out->push_back(v);
    for (const char* p = deltas; p < stop;) {
      size_t k;
      p = Sum(p, 1, &v, &k);
      out->push_back(v);
    }
  }

  std::string word;
  uint32_t first = 0;
  const char* deltas = nullptr;  // the current entry's deltas, up to stop
  const char* stop = nullptr;    // the 0 byte that ends them

 private:
  const char* Zero(const char* p) const {
    const void* z = std::memchr(p, 0, static_cast<size_t>(end_ - p));
    if (z == nullptr) Fault();
    return static_cast<const char*>(z);
  }
  [[noreturn]] void Fault() const { QE4_ABORT(kFaultRead, path_.c_str()); }

  const char* p_;
  const char* const end_;
  const std::string& path_;
};

// Writes a word file's four files entry by entry, placing a checkpoint
// wherever the budget runs out.
class SetWriter {
 public:
  SetWriter(WordWriter* base, SubWriter* sub1, WordWriter* counts, SubWriter* sub3, int budget)
      : base_(base), sub1_(sub1), counts_(counts), sub3_(sub3), budget_(budget), left_(budget) {}

  void Begin(const std::string& word, uint32_t first) {
    base_->WriteWord(word, first);
    n_ = 1;
    last_ = first;
    left_ -= kWordCost;
    if (left_ <= 0) {
      sub1_->WriteCheckpoint(word, first, base_->Tell());
      left_ = budget_;
    }
  }
  // Where the deltas of a run go: the checkpoints that fall in it, its
  // last location and number of postings, the budget left after it.
  struct Cut {
    const char* at;  // just past the posting of `value`
    uint32_t value;
  };
  struct Plan {
    std::vector<Cut> cuts;
    const char* p = nullptr;
    const char* stop = nullptr;
    uint32_t last = 0;
    uint32_t count = 0;
    int left = 0;
  };
  // The budget left after a word's first location.
  int LeftAfterFirst() const { return left_ - kWordCost <= 0 ? budget_ : left_ - kWordCost; }
  // Plans the deltas [p, walk.stop) of `walk`'s entry, on from location
  // `value` with `left` of the budget.
  void MakePlan(const EntryWalk& walk, const char* p, uint32_t value, int left, Plan* plan) const {
    plan->cuts.clear();
    plan->p = p;
    plan->stop = walk.stop;
    plan->count = 0;
    while (p < walk.stop) {
      size_t k;
      p = walk.Sum(p, static_cast<size_t>(left), &value, &k);
      plan->count += static_cast<uint32_t>(k);
      left -= static_cast<int>(k);
      if (left <= 0) {
        plan->cuts.push_back({p, value});
        left = budget_;
      }
    }
    plan->last = value;
    plan->left = left;
  }
  // Writes a run planned from the budget as it stands, its bytes as they
  // are.
  void Write(const std::string& word, const Plan& plan) {
    const char* p = plan.p;
    for (const Cut& c : plan.cuts) {
      base_->WriteEncoded(p, static_cast<size_t>(c.at - p), c.value);
      sub1_->WriteCheckpoint(word, c.value, base_->Tell());
      p = c.at;
    }
    base_->WriteEncoded(p, static_cast<size_t>(plan.stop - p), plan.last);
    last_ = plan.last;
    n_ += plan.count;
    left_ = plan.left;
  }
  // Appends the deltas [p, walk.stop) of `walk`'s entry.
  void Append(const std::string& word, const EntryWalk& walk, const char* p) {
    MakePlan(walk, p, last_, left_, &plan_);
    Write(word, plan_);
  }
  // Appends locations above the last, ascending: in pieces that end where
  // the budget runs out, a checkpoint following the last location of such
  // a piece.
  void AppendValues(const std::string& word, const uint32_t* v, size_t n) {
    while (n > 0) {
      const size_t piece = std::min(n, static_cast<size_t>(left_));
      base_->WriteValues(v, piece);
      v += piece;
      n -= piece;
      last_ = v[-1];
      n_ += static_cast<uint32_t>(piece);
      left_ -= static_cast<int>(piece);
      if (left_ <= 0) {
        sub1_->WriteCheckpoint(word, last_, base_->Tell());
        left_ = budget_;
      }
    }
  }
  void AppendValue(const std::string& word, uint32_t v) { AppendValues(word, &v, 1); }
  void End(const std::string& word) {
    counts_->WriteWord(word, n_);
    count_left_ -= kWordCost;
    if (count_left_ <= 0) {
      sub3_->WriteCheckpoint(word, n_, counts_->Tell());
      count_left_ = kCheckpointBudget;
    }
  }

 private:
  WordWriter* base_;
  SubWriter* sub1_;
  WordWriter* counts_;
  SubWriter* sub3_;
  const int budget_;
  int left_;
  int count_left_ = kCheckpointBudget;
  uint32_t n_ = 0;
  uint32_t last_ = 0;
  Plan plan_;
};

// A word both files hold: the older list then the newer when they do not
// interleave (locations only grow), else their union, location by location.
void MergeEntry(SetWriter* out, SetWriter::Plan* plan, const EntryWalk& older,
                const EntryWalk& newer) {
  const std::string& word = older.word;
  out->MakePlan(older, older.deltas, older.first, out->LeftAfterFirst(), plan);
  if (plan->last < newer.first) {
    out->Begin(word, older.first);
    out->Write(word, *plan);
    out->AppendValue(word, newer.first);
    out->Append(word, newer, newer.deltas);
    return;
  }
  std::vector<uint32_t> a, b, all;
  older.Values(&a);
  newer.Values(&b);
  std::set_union(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(all));
  out->Begin(word, all[0]);
  for (size_t i = 1; i < all.size(); ++i) out->AppendValue(word, all[i]);
}

}  // namespace

struct FileSetParts {
  FileSetParts(WordWriter* base, const std::string& path1, const std::string& path2,
               const std::string& path3, int budget)
      : paths{path1, path2, path3},
        sub1(CreateOrFault(path1), true),
        counts(CreateOrFault(path2), true),
        sub3(CreateOrFault(path3), true),
        out(base, &sub1, &counts, &sub3, budget) {}
  void Close() {
    if (sub1.Close() != 0) QE4_ABORT(kFaultWrite, paths[0].c_str());
    if (counts.Close() != 0) QE4_ABORT(kFaultWrite, paths[1].c_str());
    if (sub3.Close() != 0) QE4_ABORT(kFaultWrite, paths[2].c_str());
  }

  const std::string paths[3];
  SubWriter sub1;
  WordWriter counts;
  SubWriter sub3;
  SetWriter out;
};

FileSetWriter::FileSetWriter(WordWriter* base, const std::string& path1, const std::string& path2,
                             const std::string& path3, int budget)
    : parts_(std::make_unique<FileSetParts>(base, path1, path2, path3, budget)) {}
FileSetWriter::~FileSetWriter() = default;

void FileSetWriter::Begin(const std::string& word, uint32_t first) {
  parts_->out.Begin(word, first);
}
void FileSetWriter::AppendValues(const std::string& word, const uint32_t* values, size_t n) {
  parts_->out.AppendValues(word, values, n);
}
void FileSetWriter::End(const std::string& word) { parts_->out.End(word); }
void FileSetWriter::Close() { parts_->Close(); }

void MergeFileSet(std::string_view older, const std::string& older_path, std::string_view newer,
                  const std::string& newer_path, WordWriter* base, const std::string& path1,
                  const std::string& path2, const std::string& path3, int budget) {
  FileSetParts parts(base, path1, path2, path3, budget);
  SetWriter& out = parts.out;
  EntryWalk o(older, older_path);
  EntryWalk n(newer, newer_path);
  SetWriter::Plan plan;
  while (!o.word.empty() || !n.word.empty()) {
    const int c = o.word.empty() ? 1 : n.word.empty() ? -1 : word_compare(o.word, n.word);
    EntryWalk* one = c < 0 ? &o : &n;
    if (c == 0) {
      MergeEntry(&out, &plan, o, n);
    } else {
      out.Begin(one->word, one->first);
      out.Append(one->word, *one, one->deltas);
    }
    out.End(one->word);
    if (c <= 0) o.Next();
    if (c >= 0) n.Next();
  }
  parts.Close();
}

}  // namespace lumora::idx
