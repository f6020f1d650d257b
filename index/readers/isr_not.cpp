// isr_not: the complement of a reader, the locations 1, 2, 3 ... that the
// inner reader lacks, ending only at kNoLocation.
#include "index/readers/readers.h"

namespace lumora::idx {

namespace {

class Complement : public Isr {
 public:
  explicit Complement(IsrPtr inner) : inner_(std::move(inner)) {
    word = inner_->word;
    From(1);
  }
  void NextWord() override {
    inner_->NextWord();
    word = inner_->word;
    previous = kNoLocation;
    if (word.empty()) {
      current = kNoLocation;
      return;
    }
    From(1);
  }
  int Seek(uint32_t target, uint32_t limit) override {
    if (target <= current) return 1;
    int r = inner_->Seek(target, limit);
    previous = current;
    if (r == 0) {
      if (limit < target) return 0;
      current = target;  // the inner reader has nothing up to the limit
      return 1;
    }
    From(target);
    return 1;
  }
  void Advance() override {
    if (current == kNoLocation) return;
    previous = current;
    From(current + 1);
  }
  uint32_t Information() const override { return previous; }
  std::string Description() const override { return "not(" + inner_->Description() + ")"; }

 protected:
  int status() const override { return inner_->status(); }

 private:
  // The smallest location at or above `pos` that the inner reader lacks.
  void From(uint32_t pos) {
    if (inner_->current < pos) inner_->Seek(pos, kNoLocation);
    while (pos != kNoLocation && inner_->current == pos) {
      ++pos;
      inner_->Advance();
    }
    current = pos;
  }
  IsrPtr inner_;
};

}  // namespace

IsrPtr MakeComplement(IsrPtr inner) { return std::make_unique<Complement>(std::move(inner)); }

}  // namespace lumora::idx
