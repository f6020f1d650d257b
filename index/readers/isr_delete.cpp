// isr_delete: reads an inner reader in former numbering and shows compacted
// locations, leaving out those of deleted documents (a location map entry
// (c, f) ends a run of deleted documents: former locations from the end of
// the previous entry's range up to f were deleted).
#include "index/AIdxException.h"
#include "index/readers/readers.h"

namespace lumora::idx {

namespace {

class DeletionFilter : public Isr {
 public:
  DeletionFilter(IsrPtr inner, LocMap* map) : inner_(std::move(inner)), map_(map) {
    word = inner_->word;
    Settle();
    while (current == kNoLocation && !inner_->word.empty()) {
      inner_->NextWord();
      word = inner_->word;
      Settle();
    }
  }
  void NextWord() override {
    do {
      inner_->NextWord();
      word = inner_->word;
      previous = kNoLocation;
      Settle();
    } while (current == kNoLocation && !word.empty());
  }
  int Seek(uint32_t target, uint32_t limit) override {
    if (target <= current) return 1;
    previous = current;
    uint32_t c = target, f = 0;
    long i = map_->find_by_compacted(&c, &f);
    uint64_t former = uint64_t{target} + (i < 0 ? 0 : f - c);
    if (former >= kNoLocation) {
      current = kNoLocation;
      return 1;
    }
    inner_->Seek(static_cast<uint32_t>(former), kNoLocation);
    Settle();
    return 1;
  }
  void Advance() override {
    if (current == kNoLocation) return;
    previous = current;
    inner_->Advance();
    Settle();
  }
  std::string Description() const override { return "delete(" + inner_->Description() + ")"; }

 protected:
  int status() const override { return inner_->status() != 0 || map_->read_error() ? -1 : 0; }

 private:
  // Makes current the compacted form of the inner reader's first surviving
  // location.
  void Settle() {
    const auto& e = map_->entries();
    for (;;) {
      uint32_t x = inner_->current;
      if (x == kNoLocation) {
        current = kNoLocation;
        return;
      }
      uint32_t c = 0, f = x;
      long i = map_->find_by_former(&c, &f);
      uint32_t shift = f - c;  // (0, 0) when there is no entry
      size_t next = static_cast<size_t>(i + 1);
      if (next >= e.size()) {
        current = x - shift;
        return;
      }
      uint64_t end = uint64_t{e[next].c} + shift;  // former end of this range
      if (x < end) {
        current = x - shift;
        return;
      }
      if (e[next].f <= x) QE4_ABORT(kFaultInternal, "isr_delete");
      inner_->Seek(e[next].f, kNoLocation);
    }
  }
  IsrPtr inner_;
  LocMapRef map_;
};

}  // namespace

IsrPtr MakeDeletionFilter(IsrPtr inner, LocMap* map) {
  return std::make_unique<DeletionFilter>(std::move(inner), map->add_reference());
}

}  // namespace lumora::idx
