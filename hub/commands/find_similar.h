// The key words and phrases that find-similar builds its query from. The
// common-word table is the command's own, made and loaded from
// "<AppPath>/common_words.txt" on first use and kept (a missing file
// leaves it empty, and it is not read again). Phrases come from the
// summarize command.
#pragma once

#include <functional>
#include <memory>

#include "hub/commands/AWordCountTable.h"
#include "platform/mfc/CStringArray.h"
#include "platform/win_types.h"

// The summarize command's key phrases of a page file: the number placed.
using KeyPhraseFunction = std::function<int(const char* path, int wanted, CStringArray& phrases)>;

// Words and phrases of the page file. False, after showing why (510 and
// 511 for no file; 510 with the information icon when nothing was found).
// Null arrays are replaced by local ones; an empty `key_phrases` gives no
// phrases.
bool FindKeyWordsAndPhrases(HWND window, std::unique_ptr<AWordCountTable>& common,
                            const KeyPhraseFunction& key_phrases, const char* path,
                            int words_wanted, int phrases_wanted, CStringArray* words,
                            CStringArray* phrases);

// As above, with the numbers wanted from the bar's settings (flag set) or 5
// words and 1 phrase.
bool GetKeyWordsAndPhrases(HWND window, std::unique_ptr<AWordCountTable>& common,
                           const KeyPhraseFunction& key_phrases, const char* path,
                           bool from_settings, CStringArray* words, CStringArray* phrases);
