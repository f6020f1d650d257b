// Key words of a page for finding similar pages: the page's words counted
// in a word-count table (ASCII letters and digits; any other byte, accented
// letters included, ends a word), short, common and digit-first words left
// out, then ranked by count.
#pragma once

#include "hub/commands/AWordCountTable.h"
#include "hub/commands/CSource.h"
#include "platform/mfc/CString.h"
#include "platform/mfc/CStringArray.h"

// Longest word the common-word reader takes; a longer one is cut into
// pieces of this length.
inline constexpr int kCommonWordMax = 559;

// Reads white-space separated words, lower-cased, each with count 1.
// False when the file cannot be opened.
bool LoadCommonWords(AWordCountTable& table, const char* path, bool reset);

// Adds the source's words (at least 3 characters, not starting with a
// digit, not in `common`, which may be null) to `counts`.
bool CountWords(CSource& source, const AWordCountTable* common, AWordCountTable& counts);

// Most key words asked for at once: the number comes from the settings
// and sizes the output.
inline constexpr int kMaxKeyWords = 1000;

// Up to `wanted` (at least 1, at most kMaxKeyWords) words into `words`: every repeated word in
// count order, and words met once while fewer than half the wanted number
// of repeated words were found. The number placed, or -1 when the file
// cannot be read. When the words run out first `words` keeps the wanted
// number of slots, the rest empty.
int GetKeyWords(const AWordCountTable* common, const char* path, int wanted, CStringArray& words);

// The numbers of key words and phrases find-similar asks for, from the
// bar's settings ("FindSimWords", "FindSimPhrases"); a missing value is 0.
// The bar's key is made when missing.
void ReadFindSimilarCounts(int& words, int& phrases);

// The find-similar query: quoted phrases, then words, each followed by a
// blank (empty items skipped), while the encoded query stays within the search URL's room
// (encoded query + encoded item + 48 <= 235); the trailing blank dropped.
// Empty when nothing fits.
CString BuildFindSimilarQuery(const CStringArray& phrases, const CStringArray& words);
