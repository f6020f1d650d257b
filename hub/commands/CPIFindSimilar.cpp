// The find-similar command; see CPIFindSimilar.h.
#include "hub/commands/CPIFindSimilar.h"

#include "applib/CCgiText.h"
#include "hub/commands/CommandHost.h"
#include "hub/commands/KeyPhraseSource.h"
#include "hub/commands/command_strings.h"
#include "hub/commands/find_similar.h"
#include "hub/commands/key_words.h"
#include "platform/controls/message_box.h"

namespace {

// The summarize command's key phrases; none when that slot holds no such
// command.
int SlotKeyPhrases(const char* path, int wanted, CStringArray& phrases) {
  auto* source =
      dynamic_cast<KeyPhraseSource*>(CommandsHost().GetPlugIn(CPIFindSimilar::kKeyPhraseSlot));
  return source != nullptr ? source->GetKeyPhrases(path, wanted, phrases) : 0;
}

}  // namespace

bool CPIFindSimilar::GetKeyWordsAndPhrases(const char* path, bool from_settings,
                                           CStringArray* words, CStringArray* phrases) {
  return ::GetKeyWordsAndPhrases(window_, common_, SlotKeyPhrases, path, from_settings, words,
                                 phrases);
}

bool CPIFindSimilar::FindKeyWordsAndPhrases(const char* path, int words_wanted, int phrases_wanted,
                                            CStringArray* words, CStringArray* phrases) {
  return ::FindKeyWordsAndPhrases(window_, common_, SlotKeyPhrases, path, words_wanted,
                                  phrases_wanted, words, phrases);
}

bool CPIFindSimilar::Go(HWND window) {
  CPCPlugIn::Go(window);
  CString file;
  if (!GetPageFile(file)) {
    MessageBox(window, CommandString(IDS_NO_SIMILAR), nullptr, MB_OK);
    return false;
  }
  CStringArray words, phrases;
  // Nothing found: the message is already shown.
  if (!GetKeyWordsAndPhrases(file, true, &words, &phrases)) return false;
  const CString query = BuildFindSimilarQuery(phrases, words);
  if (query.IsEmpty() || !OpenQuery(CCgiText::GetEncodedText(query, 0), true, false)) {
    MessageBox(window, CommandString(IDS_NO_SIMILAR), nullptr, MB_OK);
    return false;
  }
  if (bar_ != nullptr) bar_->ShowQuery(query);
  return true;
}
