// isrpf: the reader over a word file, optionally helped by its sub-index and
// showing former locations through a location map; and a word file written
// from a reader.
#include <cstring>
#include <iterator>
#include <memory>

#include "index/AIdxException.h"
#include "index/file/xstdio.h"
#include "index/format/location.h"
#include "index/format/posting_coding.h"
#include "index/format/word.h"
#include "index/format/word_file.h"
#include "index/readers/readers.h"

namespace lumora::idx {

int IsrClose(Isr* r) {
  if (r == nullptr) return 0;
  const int result = r->status();
  delete r;
  return result;
}

namespace {

// The first 0 byte in [p, limit), or null. The lists and word ends a
// scan looks for are mostly a few bytes away: a short loop finds them
// before memchr would have set up.
inline const char* ZeroIn(const char* p, const char* limit) {
  const char* const near = limit - p > 24 ? p + 24 : limit;
  for (; p != near; ++p)
    if (*p == 0) return p;
  if (p == limit) return nullptr;
  return static_cast<const char*>(std::memchr(p, 0, static_cast<size_t>(limit - p)));
}

// Where a reader's seek or run ended in its word's list: a location of the
// list, the one before it, and the stream position just past it.
struct Landing {
  uint32_t prev = kNoLocation;
  uint32_t cur = kNoLocation;
  int64_t offset = 0;
};

// Two readers of one word's list in one file, as a ranking term and the
// expression's keyword are, go to the same documents one after the other.
// Each leaves its last two landings here, and the one behind jumps to a
// landing of the other instead of decoding the same postings again. The
// file never changes, so a landing stays true after its reader closes.
struct Twins {
  Landing last[2][2];  // per reader, its two latest landings
};

class FileReader : public Isr {
 public:
  // Takes the stream, the sub-index reader and the map reference.
  FileReader(XFile* f, SubReader* sub, LocMap* map) : f_(f), sub_(sub), map_(map) {}

  // Pairs two readers standing on the same word of the same file.
  static void Link(FileReader* a, FileReader* b) {
    if (a->map_ != nullptr || b->map_ != nullptr || a->word != b->word) return;
    auto twins = std::make_shared<Twins>();
    a->twins_ = twins;
    a->side_ = 0;
    b->twins_ = std::move(twins);
    b->side_ = 1;
  }

  void Open(const std::string& target) {
    if (sub_ != nullptr) {
      sub_->Seek(target, 0);
      word = sub_->word;
      raw_ = sub_->value;
      if (sub_->offset == 0 || raw_ == kNoLocation) {
        raw_ = kNoLocation;
        word.clear();
        SeekFile(0);
      } else {
        SeekFile(sub_->offset);
      }
      Show();
      sub_->Next();
      started_ = true;
      ScanTo(target);
    } else {
      SeekFile(0);
      raw_ = kNoLocation;
      NextWord();
    }
  }

  // Stands on the first word not below `target` as Open(target) on new
  // streams would: reading on from here when the target lies ahead and no
  // checkpoint comes before it, else from the checkpoint before it.
  // REQUIRES: a sub-index.
  void Move(const std::string& target) {
    twins_.reset();
    const bool ahead = !ended_ && !word.empty() && word_compare(word, target) < 0 &&
                       (sub_->value == kNoLocation || word_compare(sub_->word, target) >= 0);
    if (ahead) {
      ScanTo(target);
      return;
    }
    ended_ = false;
    previous = kNoLocation;
    Open(target);
  }

  // Reads words until one is not below `target` (at least one), as
  // NextWord repeated would. Entries that lie whole in the stream's buffer
  // are taken in place, and the words below the target are not compared
  // whole: one that shares more bytes with the word before than that word
  // shares with the target differs from the target where that word does.
  // REQUIRES: word below target; the sub-index stands on a checkpoint not
  // below target, so that no word below it moves the sub-index.
  void ScanTo(const std::string& target) {
    size_t match = 0;  // bytes the word shares with the target
    while (match < word.size() && match < target.size() && word[match] == target[match]) ++match;
    for (;;) {
      int order;
      if (!InPlace(target, &match, &order)) {
        NextWord();
        if (ended_) return;
        match = 0;
        while (match < word.size() && match < target.size() && word[match] == target[match])
          ++match;
        order = word_compare(word, target);
      }
      if (order >= 0) break;
    }
    // As NextWord leaves the sub-index for the word it stops at.
    while (sub_ != nullptr && sub_->value != kNoLocation && word_compare(sub_->word, word) < 0)
      sub_->Next();
  }

  // NextWord for an entry that lies whole in the buffer, with the word's
  // order against the target in *order and *match kept; false, nothing
  // read, for any other entry (NextWord then reads it, faults included).
  bool InPlace(const std::string& target, size_t* match, int* order) {
    const char* const start = f_->ptr();
    const char* const limit = start + f_->avail();
    const char* p = start;
    if (raw_ != kNoLocation) {
      p = ZeroIn(p, limit);
      if (p == nullptr) return false;
      ++p;
    }
    uint32_t prefix;
    p = GetPostingPtr(p, limit, &prefix);
    if (p == nullptr || prefix == 0) return false;
    const size_t shared = prefix - 1;
    if (shared > word.size()) return false;
    const size_t room = std::min(static_cast<size_t>(limit - p), kMaxReaderWord - shared + 1);
    const char* const z = ZeroIn(p, p + room);
    if (z == nullptr) return false;
    const char* const rest = p;
    const size_t n = static_cast<size_t>(z - rest);
    uint32_t first;
    p = GetPostingPtr(rest + n + 1, limit, &first);
    if (p == nullptr || first == 0) return false;
    f_->Consume(static_cast<size_t>(p - start));
    word.resize(shared);
    word.append(rest, n);
    raw_ = first;
    previous = kNoLocation;
    if (shared > *match) {
      // Below the target, as the word before was.
      *order = -1;
    } else {
      size_t m = shared;
      while (m < word.size() && m < target.size() && word[m] == target[m]) ++m;
      *match = m;
      *order = m < word.size() && m < target.size()
                   ? (static_cast<uint8_t>(word[m]) < static_cast<uint8_t>(target[m]) ? -1 : 1)
                   : (word.size() < target.size()   ? -1
                      : word.size() > target.size() ? 1
                                                    : 0);
    }
    if (*order >= 0) Show();
    return true;
  }

  // A read error met so far.
  bool Failed() const {
    return f_->error() || (sub_ != nullptr && sub_->Failed()) ||
           (map_ != nullptr && map_->read_error());
  }
  int status() const override { return Failed() ? -1 : 0; }

  void NextWord() override {
    twins_.reset();  // landings are for one word
    if (ended_) return;
    if (raw_ != kNoLocation) SkipList();
    previous = kNoLocation;
    uint32_t prefix;
    int64_t at = f_->Tell();
    if (!Posting(&prefix, true) || prefix == 0) {
      // A lone 0 byte is accepted only as the whole content of the file.
      if (!f_->eof() && prefix == 0 && !(at == 0 && f_->size() == 1))
        QE4_ABORT(kFaultRead, f_->path().c_str());
      End();
      return;
    }
    size_t shared = prefix - 1;
    if (shared > word.size()) QE4_ABORT(kFaultRead, f_->path().c_str());
    word.resize(shared);
    // The rest of the word in one piece when its end is in the buffer.
    const size_t room = kMaxReaderWord - shared + 1;
    const char* p = f_->ptr();
    const void* z = std::memchr(p, 0, std::min(f_->avail(), room));
    if (z != nullptr) {
      const size_t n = static_cast<size_t>(static_cast<const char*>(z) - p);
      word.append(p, n);
      f_->Consume(n + 1);
    }
    while (z == nullptr) {
      int c = f_->getc();
      if (c < 0) QE4_ABORT(kFaultRead, f_->path().c_str());
      if (c == 0) break;
      if (word.size() >= kMaxReaderWord) QE4_ABORT(kFaultRead, f_->path().c_str());
      word.push_back(static_cast<char>(c));
    }
    uint32_t first;
    if (!Posting(&first, false) || first == 0) QE4_ABORT(kFaultRead, f_->path().c_str());
    raw_ = first;
    Show();
    // Bring the sub-index up to this word.
    while (sub_ != nullptr && sub_->value != kNoLocation && word_compare(sub_->word, word) < 0)
      sub_->Next();
  }

  int Seek(uint32_t target, uint32_t limit) override {
    if (target <= current || current == kNoLocation) return 1;
    if (twins_ != nullptr) {
      JoinTwin(target);
      if (target <= current) return 1;
    }
    uint32_t raw_target = map_ != nullptr ? map_->to_compacted(target) : target;
    if (sub_ != nullptr) {
      bool jump = false;
      uint32_t jv = 0;
      uint64_t joff = 0;
      while (sub_->value < raw_target && sub_->value != kNoLocation && sub_->word == word) {
        if (sub_->value > raw_) {
          jump = true;
          jv = sub_->value;
          joff = sub_->offset;
        }
        sub_->Next();
      }
      if (jump) {
        SeekFile(joff);
        raw_ = jv;
        previous = kNoLocation;
        Show();
      }
    }
    StepTo(raw_target);
    // A map may show a raw location below the target when the target lies
    // in a run of deleted documents.
    while (current != kNoLocation && current < target) Step();
    if (twins_ != nullptr) Land();
    return 1;
  }

  void Advance() override {
    if (current == kNoLocation) return;
    Step();
  }

  size_t Take(uint32_t* out, size_t max, uint32_t below) override {
    if (map_ != nullptr) return Isr::Take(out, max, below);
    size_t n = 0;
    while (n < max && current < below) {
      out[n++] = current;
      const size_t avail = f_->avail();
      if (avail < static_cast<size_t>(kMaxPostingLength)) {
        Step();
        continue;
      }
      // As in StepTo: whole postings straight from the buffer.
      const char* const p = f_->ptr();
      const char* const limit = p + avail;
      const char* const whole = limit - kMaxPostingLength;
      const char* q = p;
      uint32_t raw = raw_;
      bool ended = false;
      // As in StepTo: below such a bound, postings of one or two bytes
      // skip the general decoder and its checks.
      const bool short_safe = below <= kNoLocation - (1u << 14);
      for (;;) {
        if (short_safe) {
          // As in StepTo: the next `k` short postings all start at or
          // before `whole`; only the one that ends the block can pass it.
          bool other = false, stop = false;
          for (auto k = static_cast<size_t>(whole - q) / 2 + 1; k != 0; --k) {
            uint32_t delta;
            if (!GetShortPosting(&q, &delta)) {
              other = true;
              break;
            }
            raw += delta;
            if (n == max || raw >= below) {
              stop = true;
              break;
            }
            out[n++] = raw;
          }
          if (stop) break;
          if (!other) {
            if (q <= whole) continue;
            // The last one read stands as the current posting, untaken.
            --n;
            break;
          }
        }
        uint32_t delta;
        q = GetPostingPtr(q, limit, &delta);
        if (q == nullptr) QE4_ABORT(kFaultRead, f_->path().c_str());
        if (delta == 0) {
          ended = true;
          break;
        }
        if (uint64_t{raw} + delta >= kNoLocation) QE4_ABORT(kFaultRead, f_->path().c_str());
        raw += delta;
        if (n == max || q > whole || raw >= below) break;
        out[n++] = raw;
      }
      f_->Consume(static_cast<size_t>(q - p));
      previous = out[n - 1];
      raw_ = current = ended ? kNoLocation : raw;
    }
    if (twins_ != nullptr) Land();
    return n;
  }

  std::string Description() const override { return "file(" + word + ")"; }

  // A second reader of the current word from where this one stands: the
  // stream and the sub-index are duplicated, the map shared.
  std::unique_ptr<FileReader> Fork() const {
    XFilePtr f(f_->DupHere());
    if (f == nullptr) QE4_ABORT(kFaultSeek, f_->path().c_str());
    std::unique_ptr<SubReader> sub(sub_ != nullptr ? sub_->Fork() : nullptr);
    auto r = std::make_unique<FileReader>(f.release(), sub.release(),
                                          map_ != nullptr ? map_->add_reference() : nullptr);
    r->word = word;
    r->current = current;
    r->previous = previous;
    r->raw_ = raw_;
    r->ended_ = ended_;
    r->started_ = started_;
    return r;
  }

 private:
  // Records where this reader stands, when the location before it is
  // known.
  void Land() {
    if (current == kNoLocation || previous == kNoLocation || previous >= current) return;
    Landing* mine = twins_->last[side_];
    if (mine[1].cur == current) return;
    mine[0] = mine[1];
    mine[1] = {previous, current, f_->Tell()};
  }
  // Moves to the furthest landing of the twin that lies ahead of current
  // and skips no location at or above `target`: the stream then stands as
  // if this reader had stepped there itself.
  void JoinTwin(uint32_t target) {
    const Landing* other = twins_->last[1 - side_];
    // A reader only goes forward, so its landings ascend: when the latest
    // is not ahead, neither is the one before.
    if (other[1].cur == kNoLocation || other[1].cur <= current) return;
    const Landing* best = nullptr;
    for (const Landing& l : twins_->last[1 - side_])
      if (l.cur != kNoLocation && l.cur > current && l.prev < target &&
          (best == nullptr || l.cur > best->cur))
        best = &l;
    if (best == nullptr) return;
    SeekFile(static_cast<uint64_t>(best->offset));
    previous = best->prev;
    raw_ = current = best->cur;
  }
  void SeekFile(uint64_t off) {
    if (f_->Seek(static_cast<int64_t>(off), 0) != 0) QE4_ABORT(kFaultSeek, f_->path().c_str());
  }
  void Show() { current = raw_ == kNoLocation || map_ == nullptr ? raw_ : map_->map(raw_); }
  void End() {
    ended_ = true;
    word.clear();
    raw_ = current = kNoLocation;
  }
  // Reads a posting; false at the end of the file (allowed only where
  // `end_ok`) or at a 0 byte that ends the list.
  bool Posting(uint32_t* v, bool end_ok) {
    if (f_->avail() >= kMaxPostingLength) {
      const char* p = f_->ptr();
      const char* q = GetPostingPtr(p, p + f_->avail(), v);
      if (q == nullptr) QE4_ABORT(kFaultRead, f_->path().c_str());
      f_->Consume(static_cast<size_t>(q - p));
      return *v != 0;
    }
    const int r = DecodePosting([this] { return f_->getc(); }, v);
    if (r < 0 || (r == 0 && (f_->error() || !end_ok))) QE4_ABORT(kFaultRead, f_->path().c_str());
    if (r == 0) {
      *v = 0;
      return false;
    }
    return *v != 0;
  }
  void Step() {
    previous = current;
    uint32_t delta;
    if (!Posting(&delta, false)) {
      raw_ = current = kNoLocation;
      return;
    }
    if (uint64_t{raw_} + delta >= kNoLocation) QE4_ABORT(kFaultRead, f_->path().c_str());
    raw_ += delta;
    Show();
  }
  // Steps until raw_ reaches raw_target or the list ends. Without a map,
  // postings are decoded straight from the stream's buffer while a whole
  // one is there; the result is that of Step() repeated.
  void StepTo(uint32_t raw_target) {
    while (raw_ != kNoLocation && raw_ < raw_target) {
      const size_t n = f_->avail();
      if (map_ != nullptr || n < static_cast<size_t>(kMaxPostingLength)) {
        Step();
        continue;
      }
      const char* const p = f_->ptr();
      const char* const limit = p + n;
      // A posting that starts at or before `whole` lies in the buffer.
      const char* const whole = limit - kMaxPostingLength;
      const char* q = p;
      uint32_t raw = raw_, before = current;
      bool ended = false;
      // Below such a target a delta under 2^14 cannot carry past
      // kNoLocation, so postings of one or two bytes skip the general
      // decoder and its checks; a 0 byte, a 0 second byte and longer
      // postings take it.
      const bool short_safe = raw_target <= kNoLocation - (1u << 14);
      while (q <= whole && raw < raw_target) {
        if (short_safe) {
          // A short posting takes one or two bytes, so the next `k` all
          // start at or before `whole`: only the target is checked among
          // them. A short delta is never 0.
          bool other = false;  // a posting the short path does not take
          uint32_t delta = 0;
          for (auto k = static_cast<size_t>(whole - q) / 2 + 1; k != 0; --k) {
            uint32_t d;
            if (!GetShortPosting(&q, &d)) {
              other = true;
              break;
            }
            delta = d;
            raw += delta;
            if (raw >= raw_target) break;
          }
          if (delta != 0) before = raw - delta;
          if (!other) continue;
        }
        uint32_t delta;
        q = GetPostingPtr(q, limit, &delta);
        if (q == nullptr) QE4_ABORT(kFaultRead, f_->path().c_str());
        before = raw;
        if (delta == 0) {
          ended = true;
          break;
        }
        if (uint64_t{raw} + delta >= kNoLocation) QE4_ABORT(kFaultRead, f_->path().c_str());
        raw += delta;
      }
      f_->Consume(static_cast<size_t>(q - p));
      previous = before;
      raw_ = current = ended ? kNoLocation : raw;
    }
  }
  // Skips to just after the 0 byte that ends the current list.
  void SkipList() {
    for (;;) {
      size_t n = f_->avail();
      if (n > 0) {
        const char* p = f_->ptr();
        const void* z = std::memchr(p, 0, n);
        if (z != nullptr) {
          f_->Consume(static_cast<size_t>(static_cast<const char*>(z) - p) + 1);
          return;
        }
        f_->Consume(n);
      }
      int c = f_->getc();
      if (c < 0) QE4_ABORT(kFaultRead, f_->path().c_str());
      if (c == 0) return;
    }
  }

  XFilePtr f_;
  std::unique_ptr<SubReader> sub_;
  LocMapRef map_;
  uint32_t raw_ = kNoLocation;  // current in file numbering
  bool ended_ = false, started_ = false;
  std::shared_ptr<Twins> twins_;  // set only without a map
  int side_ = 0;                  // this reader's index in twins_
};

// Forwards to a kept file reader without owning it: deleting it hands the
// reader back to `slot`, marked faulted when a call on it was cut short by
// a fault or its streams met a read error.
class Lent : public Isr {
 public:
  Lent(FileReader* inner, LentSlot* slot) : inner_(inner), slot_(slot) {
    slot_->lent = true;
    Sync();
  }
  void NextWord() override {
    busy_ = true;
    inner_->NextWord();
    Done();
  }
  int Seek(uint32_t target, uint32_t limit) override {
    busy_ = true;
    const int r = inner_->Seek(target, limit);
    Done();
    return r;
  }
  void Advance() override {
    busy_ = true;
    inner_->Advance();
    Done();
  }
  size_t Take(uint32_t* out, size_t max, uint32_t below) override {
    busy_ = true;
    const size_t n = inner_->Take(out, max, below);
    Done();
    return n;
  }
  uint32_t Information() const override { return inner_->Information(); }
  std::string Description() const override { return inner_->Description(); }

  int status() const override { return inner_->status(); }

  ~Lent() override {
    slot_->lent = false;
    if (busy_ || inner_->Failed()) slot_->faulted = true;
  }

 private:
  void Sync() {
    word = inner_->word;
    current = inner_->current;
    previous = inner_->previous;
  }
  void Done() {
    busy_ = false;
    Sync();
  }

  FileReader* inner_;
  LentSlot* slot_;
  bool busy_ = false;
};

}  // namespace

std::vector<IsrPtr> OpenFileReaders(XFile* stream, SubReader* sub,
                                    const std::vector<std::string>& words, LocMap* map,
                                    std::vector<IsrPtr>* second) {
  std::vector<IsrPtr> out(words.size());
  std::vector<IsrPtr> twins(words.size());  // empty without `second`
  if (words.empty()) {
    // Nothing to read: what was handed over goes back with the reader.
    FileReader given(stream, sub, map);
    if (second != nullptr) *second = std::move(twins);
    return out;
  }
  IsrPtr walker = OpenFileReader(stream, sub, words[0], map);
  auto* walk = static_cast<FileReader*>(walker.get());
  for (size_t i = 0; i < words.size(); ++i) {
    while (!walk->word.empty() && word_compare(walk->word, words[i]) < 0) walk->NextWord();
    if (walk->word.empty()) break;
    if (walk->word != words[i]) continue;
    std::unique_ptr<FileReader> twin = second != nullptr ? walk->Fork() : nullptr;
    if (i + 1 == words.size()) {
      // The last word takes the walker itself.
      if (twin != nullptr) FileReader::Link(walk, twin.get());
      out[i] = std::move(walker);
      twins[i] = std::move(twin);
      break;
    }
    std::unique_ptr<FileReader> mine = walk->Fork();
    if (twin != nullptr) FileReader::Link(mine.get(), twin.get());
    out[i] = std::move(mine);
    twins[i] = std::move(twin);
  }
  // A read error of the walk is one of the readers it left behind.
  if (walker != nullptr && walker->status() != 0) QE4_ABORT(kFaultRead, words[0].c_str());
  if (second != nullptr) *second = std::move(twins);
  return out;
}

IsrPtr OpenFileReader(XFile* stream, SubReader* sub, const std::string& word, LocMap* map) {
  auto r = std::make_unique<FileReader>(stream, sub, map);
  r->Open(word);
  return r;
}

void MoveFileReader(Isr* r, const std::string& word) { static_cast<FileReader*>(r)->Move(word); }

IsrPtr LendFileReader(Isr* r, LentSlot* slot) {
  return std::make_unique<Lent>(static_cast<FileReader*>(r), slot);
}

void WriteFileSet(Isr* reader, WordWriter* base, const std::string& path1, const std::string& path2,
                  const std::string& path3, int budget) {
  FileSetWriter out(base, path1, path2, path3, budget);
  for (; !reader->word.empty(); reader->NextWord()) {
    if (reader->current == kNoLocation) continue;
    const std::string word = reader->word;
    uint32_t run[256];
    bool begun = false;
    for (size_t got; (got = reader->Take(run, std::size(run))) > 0;) {
      size_t i = 0;
      if (!begun) {
        out.Begin(word, run[0]);
        begun = true;
        i = 1;
      }
      out.AppendValues(word, run + i, got - i);
    }
    out.End(word);
  }
  out.Close();
}

}  // namespace lumora::idx
