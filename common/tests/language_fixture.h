// Puts the tests' language library "DE" (TIV_LANGDE.so, built beside the
// test programs) into the install folder under a module's name, as the
// module's language library, or a file there that is no library at all;
// likewise the library "MK" (TIV_LANGMK.so) that marks every text, and the
// test of a text shown: whether it holds no words but marked ones.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

#include "common/common_library.h"
#include "common/language_library.h"
#include "platform/testing/test_root.h"

namespace tiv_cmn::testing {

inline constexpr char kTestLanguage[] = "DE";
inline constexpr char kMarkedLanguage[] = "MK";

// The install folder's file of `module`'s library for `language`.
inline std::string TestLanguagePath(const std::string& module,
                                    const std::string& language = kTestLanguage) {
  return CommonLibrary::InstallLibraryPath(LanguageLibraryName(module, language));
}

// Copies the built library `file` in as `module`'s library for `language`,
// under a new name renamed into place: a copy loaded before keeps its file.
inline void InstallLanguageFile(const std::string& module, const std::string& language,
                                const std::string& file) {
  const std::string path = TestLanguagePath(module, language);
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::filesystem::copy_file(lumora::testing::BinDir() + "/" + file, path + ".new",
                             std::filesystem::copy_options::overwrite_existing);
  std::filesystem::rename(path + ".new", path);
}

inline void InstallTestLanguage(const std::string& module) {
  InstallLanguageFile(module, kTestLanguage, "TIV_LANGDE.so");
}

inline void InstallMarkedLanguage(const std::string& module) {
  InstallLanguageFile(module, kMarkedLanguage, "TIV_LANGMK.so");
}

inline void InstallBrokenLanguage(const std::string& module) {
  const std::string path = TestLanguagePath(module);
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << "not a library";
}

// Whether `text` shows words of no string table: a letter outside the
// marks "«id»" of the library "MK". Digits, signs and blanks are data or
// layout and pass.
inline bool HasUnmarkedWords(const std::string& text) {
  bool inside = false;
  for (unsigned char c : text) {
    if (c == 0xAB) inside = true;
    if (c == 0xBB) inside = false;
    if (!inside && ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) return true;
  }
  return false;
}

}  // namespace tiv_cmn::testing
