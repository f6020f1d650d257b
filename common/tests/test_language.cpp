// A language library for the tests ("TIV_CMNxx.so"): it keeps the code page
// 1252 tables and English procedures but separates words with '_'.
#include "common/word_enum.h"

namespace {

int UnderscoreSpace() { return '_'; }

}  // namespace

extern "C" __attribute__((visibility("default"))) int GetLangPointers(LANG_POINTERS* out) {
  out->ctype = Cp1252Tables();
  out->words = EnglishWordProcs();
  out->words.SpaceChar = UnderscoreSpace;
  return 1;
}
