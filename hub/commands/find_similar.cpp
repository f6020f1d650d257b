// The key words and phrases of a find-similar query; see find_similar.h.
#include "hub/commands/find_similar.h"

#include "hub/commands/CommandHost.h"
#include "hub/commands/command_strings.h"
#include "hub/commands/key_words.h"
#include "platform/controls/message_box.h"

bool FindKeyWordsAndPhrases(HWND window, std::unique_ptr<AWordCountTable>& common,
                            const KeyPhraseFunction& key_phrases, const char* path,
                            int words_wanted, int phrases_wanted, CStringArray* words,
                            CStringArray* phrases) {
  if (path == nullptr || *path == '\0') {
    MessageBox(window, JoinCommandStrings(IDS_NO_SIMILAR, IDS_TEXT_NOT_ACCESSED), nullptr, MB_OK);
    return false;
  }
  CStringArray local_words, local_phrases;
  if (words == nullptr) words = &local_words;
  if (phrases == nullptr) phrases = &local_phrases;
  words->RemoveAll();
  phrases->RemoveAll();
  if (common == nullptr) {
    common = std::make_unique<AWordCountTable>();
    CString app;
    CommandsHost().GetAppPath(app);
    LoadCommonWords(*common, app + "/common_words.txt", false);
  }
  int phrase_count = 0;
  if (phrases_wanted > 0 && key_phrases) {
    phrase_count = key_phrases(path, phrases_wanted, *phrases);
  }
  int word_count = 0;
  if (words_wanted > 0) word_count = GetKeyWords(common.get(), path, words_wanted, *words);
  if (word_count == 0 && phrase_count == 0) {
    MessageBox(window, CommandString(IDS_NO_SIMILAR), nullptr, MB_OK | MB_ICONINFORMATION);
    return false;
  }
  return true;
}

bool GetKeyWordsAndPhrases(HWND window, std::unique_ptr<AWordCountTable>& common,
                           const KeyPhraseFunction& key_phrases, const char* path,
                           bool from_settings, CStringArray* words, CStringArray* phrases) {
  int words_wanted = 5, phrases_wanted = 1;
  if (from_settings) ReadFindSimilarCounts(words_wanted, phrases_wanted);
  return FindKeyWordsAndPhrases(window, common, key_phrases, path, words_wanted, phrases_wanted,
                                words, phrases);
}
