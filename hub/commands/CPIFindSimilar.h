// CPIFindSimilar: searches for pages like the current one, with a query of
// the page's key phrases (from the command in the summarize slot) and key
// words, and shows that query in the bar. The common-word table is made on
// first use and kept for the object's life.
#pragma once

#include <memory>

#include "hub/commands/AWordCountTable.h"
#include "hub/commands/CPCPlugIn.h"
#include "hub/commands/CommandBar.h"
#include "platform/mfc/CStringArray.h"

class CPIFindSimilar : public CPCPlugIn {
 public:
  // The application's slot that holds the command giving key phrases.
  static constexpr int kKeyPhraseSlot = 5;

  // False, after saying why, when the page has no local file, gives no
  // key words or phrases, or the search could not be opened.
  bool Go(HWND window) override;

  // With `from_settings` the numbers wanted are the bar's settings, else 5
  // words and 1 phrase.
  bool GetKeyWordsAndPhrases(const char* path, bool from_settings, CStringArray* words,
                             CStringArray* phrases);
  bool FindKeyWordsAndPhrases(const char* path, int words_wanted, int phrases_wanted,
                              CStringArray* words, CStringArray* phrases);

  // The bar that shows the query built; may be null.
  void SetCommandBar(CommandBar* bar) { bar_ = bar; }

 private:
  std::unique_ptr<AWordCountTable> common_;
  CommandBar* bar_ = nullptr;
};
