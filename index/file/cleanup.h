// Cleanup: what a scope gives back on every way out, faults included, in
// place of catching a fault only to clean up and throw it again.
//
// On a normal way out the cleanup runs as ordinary code: a fault it raises
// passes on. While a fault is already passing through the scope, a fault
// that the cleanup raises is dropped, so that the first one is reported
// (and no second exception ends the process).
#pragma once

#include <exception>
#include <utility>

#include "index/AIdxException.h"

namespace lumora::idx {

template <typename F>
class Cleanup {
 public:
  explicit Cleanup(F f) : f_(std::move(f)), passing_(std::uncaught_exceptions()) {}
  ~Cleanup() noexcept(false) {
    if (!armed_) return;
    if (std::uncaught_exceptions() == passing_) {
      f_();
      return;
    }
    try {
      f_();
    } catch (AIdxException*) {
      // The fault already under way is the one reported.
    }
  }
  Cleanup(const Cleanup&) = delete;
  Cleanup& operator=(const Cleanup&) = delete;

  // The scope handed what it holds on: nothing to give back.
  void Dismiss() { armed_ = false; }

 private:
  F f_;
  int passing_;
  bool armed_ = true;
};

}  // namespace lumora::idx
