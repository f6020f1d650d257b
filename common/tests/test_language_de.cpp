// A language library for the tests with the language code "DE". The tests
// copy it into the install folder under each module's name (TIV_CMNDE.so,
// TIV_FILEDE.so, DispatcherDE.so, ...): it holds a few translated texts of
// several modules, whose string numbers do not overlap, and the common
// library's language pointers (the English defaults).
#include "common/word_enum.h"
#include "platform/controls/string_ids.h"

namespace {

struct Translation {
  unsigned id;
  const char* text;
};

constexpr Translation kTexts[] = {
    {1, "Zenta-Leiste"},                                                   // bar agent
    {3, "Diese Anwendung kann nicht von Ihnen gestartet werden."},         // launcher
    {25, "Eudora-Post"},                                                   // mail-file agent
    {50, "Dokumente"},                                                     // file agent
    {140, "Dem Lumora Trovix Indexer fehlt Speicher."},                    // indexer
    {412, "Der Webbrowser verwendet derzeit keinen Proxy"},                // dispatcher
    {1039, "Outlook 98 Post/Exchange"},                                    // MAPI agent
    {59143, "Wollen Sie die Anwendung wirklich vollstaendig entfernen?"},  // uninstaller
};
static_assert(lumora::RepeatedId(kTexts) == lumora::kNoRepeatedId, "two texts share an id");

}  // namespace

extern "C" __attribute__((visibility("default"))) const char* GetResourceString(unsigned id) {
  for (const Translation& t : kTexts) {
    if (t.id == id) return t.text;
  }
  return nullptr;
}

extern "C" __attribute__((visibility("default"))) int GetLangPointers(LANG_POINTERS* out) {
  out->ctype = Cp1252Tables();
  out->words = EnglishWordProcs();
  return 1;
}
