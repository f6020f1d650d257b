// The languages a search service offers: ALanguageMap (a two-letter code and
// an English name), the table LANGUAGE_CODES indexed by LANGUAGES, and
// ASrchSrvLanguage, a 27-bit set (bit n: language n offered) with the
// service's current language (0: the process-wide default, m_DefaultLang).
//
// m_DefaultLang mirrors the DWORD "DefaultLanguage" under the product root's
// Dispatcher key; it is read (and created as 1 when missing) on first use,
// so that the library reads no settings while it loads.
#pragma once

#include <cstdint>

#include "applib/export.h"
#include "foundry/ABitField.h"
#include "platform/mfc/CString.h"

class TIVLIB_EXPORT ALanguageMap {
 public:
  ALanguageMap(const char* code, const char* english_name)
      : Code(code), EnglishName(english_name) {}
  operator CString() const { return Code; }  // NOLINT: the code

  CString Code;
  CString EnglishName;
};

class TIVLIB_EXPORT ASrchSrvLanguage : public ABitField {
 public:
  enum LANGUAGES : int32_t {
    Default = 0,
    All,
    Chinese,
    Czech,
    Danish,
    Dutch,
    English,
    Estonian,
    Finnish,
    French,
    German,
    Greek,
    Hebrew,
    Hungarian,
    Icelandic,
    Italian,
    Japanese,
    Korean,
    Latvian,
    Lithuanian,
    Norwegian,
    Polish,
    Portuguese,
    Romanian,
    Russian,
    Spanish,
    Swedish,
    kCount
  };

  static const ALanguageMap LANGUAGE_CODES[kCount];
  static LANGUAGES m_DefaultLang;

  ASrchSrvLanguage() : ABitField(kCount) {}

  LANGUAGES CurrentLanguage() const { return current_; }
  // Takes L when it is 0 or offered; otherwise keeps the current one.
  ASrchSrvLanguage& CurrentLanguage(LANGUAGES L);
  ASrchSrvLanguage& operator=(LANGUAGES L) { return CurrentLanguage(L); }
  LANGUAGES CurrentUsedLanguage() const;

  explicit operator bool() const { return (*this)(CurrentUsedLanguage()); }
  // Whether L is offered; 0 means the default language.
  bool operator()(LANGUAGES L) const;
  operator LANGUAGES() const { return current_; }  // NOLINT

  static const ALanguageMap& Map(LANGUAGES L) { return LANGUAGE_CODES[L]; }
  const ALanguageMap& operator[](LANGUAGES L) const { return LANGUAGE_CODES[L]; }
  // Compares the first two characters; "ZZ" stands for the default language.
  bool Supports(const char* code) const;

  // With reread, reads m_DefaultLang again from the settings store first
  // (0 when missing or not a DWORD).
  static LANGUAGES DefaultLanguage(bool reread);
  // Stores L (0 becomes 1) and returns the previous default.
  static LANGUAGES DefaultLanguage(LANGUAGES L);

  // For the tree's builders and the archive.
  void Set(LANGUAGES L);
  void SetAll();
  void SetCurrentRaw(LANGUAGES L) { current_ = L; }

 private:
  LANGUAGES current_ = Default;
};
