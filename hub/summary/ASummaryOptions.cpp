// The summarizer's language, folders and data files; see ASummaryOptions.h.
#include "hub/summary/ASummaryOptions.h"

#include <cstring>

CString AppendSuffix(const CString& name, const char* suffix) {
  const int n = static_cast<int>(strlen(suffix));
  if (name.GetLength() >= n && name.Right(n).CompareNoCase(suffix) == 0) return name;
  return name + suffix;
}

ASummaryOptions::ASummaryOptions() {
  DeriveLanguageNames();
  DeriveDictionaryName();
  ready_ = !language_.IsEmpty() && !dictionary_base_.IsEmpty();
}

void ASummaryOptions::SetDirectory(const char* path) {
  directory_ = path != nullptr ? path : "";
  DeriveLanguageNames();
  DeriveDictionaryName();
}

void ASummaryOptions::DeriveLanguageNames() {
  const CString base = directory_ + language_;
  phrase_file_ = AppendSuffix(base, ".drp");
  summary_file_ = AppendSuffix(base, ".sum");
  stemmer_file_ = AppendSuffix(base, ".is");
  tokenizer_file_ = AppendSuffix(base, ".tok");
}

void ASummaryOptions::DeriveDictionaryName() {
  dictionary_file_ = AppendSuffix(directory_ + dictionary_base_, ".dct");
}
