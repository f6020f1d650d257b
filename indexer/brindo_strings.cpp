// The indexer program's built-in texts; see brindo_strings.h.
#include "indexer/brindo_strings.h"

#include "common/common_library.h"
#include "common/language_library.h"

namespace brindo {

namespace {

constexpr lumora::StringResource kStrings[] = {
    {kStrBlank, " "},
    {kStrOutOfMemory,
     "Lumora Trovix Indexer has run out of memory. Close other programs and start it again."},
    {kStrFatalFormat, "%1!s!\n\nClick on OK to exit %2!s!."},
};

}  // namespace

lumora::StringTable& IndexerStrings() {
  static lumora::StringTable table(kStrings);
  return table;
}

void LoadIndexerLanguage() {
  tiv_cmn::LoadModuleLanguage(IndexerStrings(), "TIV_BRINDO", GetLanguage());
}

void FreeIndexerLanguage() { IndexerStrings().Detach(); }

}  // namespace brindo
