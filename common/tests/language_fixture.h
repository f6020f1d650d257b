// Puts the tests' language library "DE" (TIV_LANGDE.so, built beside the
// test programs) into the install folder under a module's name, as the
// module's language library, or a file there that is no library at all.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

#include "common/common_library.h"
#include "common/language_library.h"
#include "platform/testing/test_root.h"

namespace tiv_cmn::testing {

inline constexpr char kTestLanguage[] = "DE";

// The install folder's file of `module`'s "DE" library.
inline std::string TestLanguagePath(const std::string& module) {
  return CommonLibrary::InstallLibraryPath(LanguageLibraryName(module, kTestLanguage));
}

inline void InstallTestLanguage(const std::string& module) {
  const std::string path = TestLanguagePath(module);
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::filesystem::copy_file(lumora::testing::BinDir() + "/TIV_LANGDE.so", path,
                             std::filesystem::copy_options::overwrite_existing);
}

inline void InstallBrokenLanguage(const std::string& module) {
  const std::string path = TestLanguagePath(module);
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << "not a library";
}

}  // namespace tiv_cmn::testing
