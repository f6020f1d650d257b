// A page's key words and the common-words list; see key_words.h.
#include "hub/commands/key_words.h"

#include <cstdio>

#include "applib/CCgiText.h"
#include "common/reg_helpers.h"
#include "hub/commands/AHtmlTokenReader.h"
#include "hub/commands/CFileSource.h"
#include "platform/files/stdio_file.h"
#include "toolbar/settings/AZBConfigInfoData.h"

namespace {

bool IsWordChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

class WordBuilder {
 public:
  WordBuilder(const AWordCountTable* common, AWordCountTable& counts)
      : common_(common), counts_(counts) {}

  void Feed(char c) {
    if (IsWordChar(c)) {
      word_ += c;
      return;
    }
    if (word_.IsEmpty()) return;
    word_.MakeLower();
    if (word_.GetLength() >= 3 && !(word_[0] >= '0' && word_[0] <= '9') &&
        (common_ == nullptr || common_->Find(word_) == 0)) {
      counts_.Add(word_, 1);
    }
    word_.Empty();
  }

 private:
  const AWordCountTable* common_;
  AWordCountTable& counts_;
  CString word_;
};

}  // namespace

bool LoadCommonWords(AWordCountTable& table, const char* path, bool reset) {
  if (reset) table.Clear();
  const lumora::UniqueFile f = lumora::OpenFile(path, "r");
  if (!f) return false;
  char word[kCommonWordMax + 1];
  while (fscanf(f.get(), "%559s", word) == 1) {
    CString w(word);
    if (w.IsEmpty()) continue;
    w.MakeLower();
    if (!table.Add(w, 1)) break;
  }
  return true;
}

bool CountWords(CSource& source, const AWordCountTable* common, AWordCountTable& counts) {
  AHtmlTokenReader reader(&source);
  WordBuilder builder(common, counts);
  CString token;
  for (int kind; (kind = reader.NextToken(token)) != AHtmlTokenReader::kEnd;) {
    if (kind == AHtmlTokenReader::kText) {
      for (int i = 0; i < token.GetLength(); ++i) builder.Feed(token[i]);
    }
    builder.Feed(' ');
  }
  builder.Feed(' ');
  return true;
}

int GetKeyWords(const AWordCountTable* common, const char* path, int wanted, CStringArray& words) {
  CFileSource source;
  if (!source.Open(path)) return -1;
  AWordCountTable counts;
  if (!CountWords(source, common, counts)) return -1;
  const int n = wanted < 1 ? 1 : (wanted > kMaxKeyWords ? kMaxKeyWords : wanted);
  if (words.GetSize() < n) words.SetSize(n);
  int placed = 0;
  int repeated_mark = 0;
  for (AWordCountTable::Entry* e = counts.SortedByCount(); e != nullptr && placed < n;
       e = e->list) {
    if (e->count > 1 || repeated_mark < n / 2) {
      CString word = e->word;
      word.MakeLower();
      words[placed++] = word;
      if (e->count > 1) repeated_mark = placed;
    } else {
      words.SetSize(placed);
      break;
    }
  }
  return placed;
}

void ReadFindSimilarCounts(int& words, int& phrases) {
  words = phrases = 0;
  uint32_t value = 0;
  if (GetRegValue(kZentabarKey, "FindSimWords", &value)) words = static_cast<int>(value);
  value = 0;
  if (GetRegValue(kZentabarKey, "FindSimPhrases", &value)) phrases = static_cast<int>(value);
  if (!RegKeyExists(kZentabarKey)) {
    HKEY key = nullptr;
    if (RegCreateKeyEx(HKEY_LOCAL_MACHINE, kZentabarKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                       &key, nullptr) == ERROR_SUCCESS) {
      RegCloseKey(key);
    }
  }
}

CString BuildFindSimilarQuery(const CStringArray& phrases, const CStringArray& words) {
  constexpr int kRoom = 235;
  constexpr int kUrlAround = 48;
  CString query;
  int encoded_length = 0;
  auto add_list = [&](const CStringArray& items, bool quoted) {
    for (int i = 0; i < items.GetSize(); ++i) {
      // Key words that ran out leave empty slots; they add no blanks.
      if (items[i].IsEmpty()) continue;
      CString item;
      item.Format(quoted ? "\"%s\" " : "%s ", static_cast<const char*>(items[i]));
      const int item_length = CCgiText::GetEncodedText(item).GetLength();
      if (encoded_length + item_length + kUrlAround > kRoom) return;
      query += item;
      encoded_length += item_length;
    }
  };
  add_list(phrases, true);
  add_list(words, false);
  if (!query.IsEmpty()) query = query.Left(query.GetLength() - 1);
  return query;
}
