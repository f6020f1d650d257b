// ASummaryOptions: the summarizer's language, data folder and dictionary,
// and the five data file names derived from them:
//   client dictionary  directory + base name + ".dct"
//   phrase data        directory + language + ".drp"
//   summary data       directory + language + ".sum"
//   stemmer            directory + language + ".is"
//   tokenizer          directory + language + ".tok"
// A suffix is not added again to a name that already ends with it in any
// case.
#pragma once

#include <cstdint>

#include "platform/mfc/CString.h"

class ASummaryOptions {
 public:
  ASummaryOptions();

  bool IsReady() const { return ready_; }
  void SetDirectory(const char* path);

  const CString& Language() const { return language_; }
  const CString& Directory() const { return directory_; }
  uint32_t Flags() const { return flags_; }
  uint32_t LastOption() const { return last_option_; }
  const CString& DictionaryFile() const { return dictionary_file_; }
  const CString& PhraseFile() const { return phrase_file_; }
  const CString& SummaryFile() const { return summary_file_; }
  const CString& StemmerFile() const { return stemmer_file_; }
  const CString& TokenizerFile() const { return tokenizer_file_; }

 private:
  void DeriveLanguageNames();
  void DeriveDictionaryName();

  bool ready_ = false;
  CString language_ = "english";
  CString directory_ = "./";
  CString dictionary_base_ = "summary";
  uint32_t flags_ = 2;
  CString dictionary_file_;
  CString phrase_file_;
  CString summary_file_;
  CString stemmer_file_;
  CString tokenizer_file_;
  uint32_t last_option_ = 0;
};

// `name` followed by `suffix`, unless it already ends with it (any case).
CString AppendSuffix(const CString& name, const char* suffix);
