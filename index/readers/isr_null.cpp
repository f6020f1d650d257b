// isrp_null: the empty, single-location and all-locations readers.
#include "index/readers/readers.h"

namespace lumora::idx {

namespace {

class Empty : public Isr {
 public:
  void NextWord() override {}
  int Seek(uint32_t, uint32_t) override { return 1; }
  void Advance() override {}
  uint32_t Information() const override { return 0; }
  std::string Description() const override { return "empty"; }
};

class Single : public Isr {
 public:
  Single(const std::string& w, uint32_t loc) {
    word = w;
    current = loc;
  }
  void NextWord() override {
    word.clear();
    current = kNoLocation;
  }
  int Seek(uint32_t target, uint32_t) override {
    if (target > current) {
      previous = current;
      current = kNoLocation;
    }
    return 1;
  }
  void Advance() override {
    if (current == kNoLocation) return;
    previous = current;
    current = kNoLocation;
  }
  std::string Description() const override { return "single(" + word + ")"; }
};

class AllLocations : public Isr {
 public:
  explicit AllLocations(const std::string& w) {
    word = w;
    current = 1;
  }
  void NextWord() override {
    word.clear();
    current = kNoLocation;
  }
  int Seek(uint32_t target, uint32_t) override {
    if (target > current) current = target;
    return 1;
  }
  void Advance() override {
    if (current != kNoLocation) ++current;
  }
  uint32_t Information() const override { return word.empty() ? 0 : current - 1; }
  std::string Description() const override { return "all(" + word + ")"; }
};

}  // namespace

IsrPtr MakeEmpty() { return std::make_unique<Empty>(); }
IsrPtr MakeSingle(const std::string& word, uint32_t location) {
  return std::make_unique<Single>(word, location);
}
IsrPtr MakeAllLocations(const std::string& word) { return std::make_unique<AllLocations>(word); }

}  // namespace lumora::idx
