// One step of a walk of a store (an agent's find of its next object): the
// loads a thread makes while a LoadStep lives on it are one look at the
// store. A message loaded in a step is given again to that step's later
// loads without looking at its file again; a load in another step, or in
// none, looks at the file (its size and time) before it trusts what was
// loaded. A step's loads lie microseconds apart, in which a look would
// shorten the window of a change no more than the look itself leaves one.
#pragma once

#include <cstdint>

namespace mapi {

class LoadStep {
 public:
  // A step of its own, unless one already lives on this thread: then that
  // one goes on.
  LoadStep();
  ~LoadStep();
  LoadStep(const LoadStep&) = delete;
  LoadStep& operator=(const LoadStep&) = delete;

  // The step living on this thread; 0 when none.
  static uint64_t Current();

 private:
  bool outer_;
};

}  // namespace mapi
