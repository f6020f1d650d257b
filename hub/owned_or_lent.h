// OwnedOrLent<T>: a place of the application object that holds the object
// it made and owns, or one lent to it that stays its lender's (tests lend
// their own). get() is whichever it holds, or null.
//
// The owned object is deleted through a deleter fixed when it was handed
// over, so a holder of an incomplete type can be destroyed, and the
// application's object file needs none of the parts' definitions.
#pragma once

#include <memory>

template <typename T>
class OwnedOrLent {
 public:
  OwnedOrLent() = default;
  OwnedOrLent(const OwnedOrLent&) = delete;
  OwnedOrLent& operator=(const OwnedOrLent&) = delete;

  T* get() const { return current_; }
  // Deletes what it owned; then owns `object`.
  void Own(std::unique_ptr<T> object) {
    owned_ = Owned(object.release(), [](T* p) { delete p; });
    current_ = owned_.get();
  }
  // Deletes what it owned; then holds `object` without owning it.
  void Lend(T* object) {
    owned_.reset();
    current_ = object;
  }
  // Deletes what it owned and holds nothing.
  void reset() { Lend(nullptr); }

 private:
  using Owned = std::unique_ptr<T, void (*)(T*)>;
  Owned owned_{nullptr, [](T*) {}};
  T* current_ = nullptr;
};
