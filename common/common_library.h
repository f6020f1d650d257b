// The common library's per-process state and the exported calls that read
// it: the language code, the help file path, the current character tables
// and word procedures, the agent loader's debug switch, and the process's
// log. The state is made on first use (once for the process's root,
// thread-safe) and torn down at process exit, when the log writes its
// footer.
//
// Initialisation: read ROOT "Language"; open the log (keep flag 1); install
// the code page 1252 tables and English word procedures; when the language
// is not exactly "EN", try the language library "TIV_CMN<code>.so" in the
// install folder and take its GetLangPointers set when it gives one (a
// missing or broken library leaves English in force, silently); compute the
// help file path from ROOT "AppPath".
#pragma once

#include <atomic>
#include <memory>
#include <optional>
#include <string>

#include "common/ALogFile.h"
#include "common/export.h"
#include "common/word_enum.h"
#include "platform/controls/string_table.h"
#include "platform/kernel/shared_library.h"
#include "platform/mfc/CString.h"

// The language code: ROOT "Language", empty when missing.
TIV_CMN_EXPORT const char* GetLanguage();
// AppPath + "/TIV_BRINDO" + (language code unless "EN") + ".hlp".
TIV_CMN_EXPORT const char* GetHelpFilePath();
// Copy the current procedures (tables); 0 and nothing copied when any of the
// four is null.
TIV_CMN_EXPORT int GetWordEnumPointers(WORDENUM_VECTORS* out);
TIV_CMN_EXPORT int GetCtype8Pointers(CTYPE8_VECTORS* out);
// The agent loader's logging switch, initially off.
TIV_CMN_EXPORT void CommonSetDebug(int on);
TIV_CMN_EXPORT int CommonGetDebug();
// The text for a Win32 error code, ended by CR LF; returns 0. For a code
// without a text, empties *text and returns ERROR_MR_MID_NOT_FOUND (317).
TIV_CMN_EXPORT int GetSystemErrorString(int code, CString* text);

namespace tiv_cmn {

class CommonLibrary {
 public:
  static CommonLibrary& Get();

  const CString& language() const { return language_; }
  const CString& help_path() const { return help_path_; }
  const CTYPE8_VECTORS& ctype() const { return ctype_; }
  const WORDENUM_VECTORS& words() const { return words_; }
  ALogFile& log() { return *log_; }
  std::atomic<int>& debug() { return debug_; }
  // Installs a language library's set, as initialisation does; public for
  // tests. Returns false and changes nothing when `get` does not give one.
  bool InstallLanguagePointers(GetLangPointersProc get);

  ~CommonLibrary();

 private:
  CommonLibrary();

  CString language_;
  CString help_path_;
  CTYPE8_VECTORS ctype_;
  WORDENUM_VECTORS words_;
  std::atomic<int> debug_{0};
  std::unique_ptr<ALogFile> log_;
  std::optional<lumora::SharedLibrary> language_library_;
};

// For a module without a start of its own: attaches the library of the
// common library's current language (GetLanguage) unless the table was
// last attached for that language (and the same root's settings).
TIV_CMN_EXPORT void FollowLanguage(lumora::StringTable& table, const std::string& module);

}  // namespace tiv_cmn
