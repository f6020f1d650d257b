// The key phrases of a page file, as the summarize command finds them; the
// find-similar command asks the command in the summarize slot for them.
#pragma once

#include "platform/mfc/CStringArray.h"

class KeyPhraseSource {
 public:
  virtual ~KeyPhraseSource() = default;

  // The number of phrases placed in `phrases` (0 on any failure).
  virtual int GetKeyPhrases(const char* path, int wanted, CStringArray& phrases) = 0;
};
