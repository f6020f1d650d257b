// Puts the tests' language library "DE" (TIV_LANGDE.so, built beside the
// test programs) into the install folder under a module's name, as the
// module's language library, or a file there that is no library at all;
// likewise the library "MK" (TIV_LANGMK.so) that marks every text, and the
// test of a text shown, or of a window and its controls: whether it holds
// no words but marked ones.
#pragma once

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "common/common_library.h"
#include "common/install_folder.h"
#include "common/language_library.h"
#include "platform/controls/controls.h"
#include "platform/testing/test_root.h"
#include "platform/windows/window.h"

namespace tiv_cmn::testing {

inline constexpr char kTestLanguage[] = "DE";
inline constexpr char kMarkedLanguage[] = "MK";

// The install folder's file of `module`'s library for `language`.
inline std::string TestLanguagePath(const std::string& module,
                                    const std::string& language = kTestLanguage) {
  return InstallLibraryPath(LanguageLibraryName(module, language));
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

// Window kinds whose texts are data, not the module's words: a user's
// values, lists of things (folders, files, file types, profiles, agents),
// an animation's clip, a static that shows a name or a date as it stands.
inline bool HoldsData(const lumora::WindowInfo& info) {
  const std::string& kind = info.class_name;
  return kind == "Edit" || kind == "SysTreeView32" || kind == "SysListView32" ||
         kind == "ListBox" || kind == kCheckListClass || kind == "SysAnimate32" ||
         (kind == "Static" && (info.style & SS_NOPREFIX) != 0);
}

// Every text of `window` and its descendants, shown or kept hidden for
// later, with words of no string table, each as "class id: text".
inline void SweepUnmarked(HWND window, std::vector<std::string>* unmarked) {
  const std::optional<lumora::WindowInfo> info = lumora::DescribeWindow(window);
  if (!info) return;
  if (!HoldsData(*info)) {
    std::vector<std::string> texts = info->items;
    texts.push_back(info->text);
    for (const std::string& text : texts) {
      if (HasUnmarkedWords(text)) {
        unmarked->push_back(info->class_name + " " + std::to_string(info->id) + ": " + text);
      }
    }
  }
  for (HWND child : lumora::ListWindows(window)) SweepUnmarked(child, unmarked);
}

}  // namespace tiv_cmn::testing
