// The language library loader; see language_library.h.
#include "common/language_library.h"

#include <cctype>
#include <cstdio>
#include <exception>
#include <mutex>

#include "common/common_library.h"

namespace tiv_cmn {

namespace {

// A language code names a file in the install folder, nothing else.
bool UsableLanguageCode(const std::string& code) {
  if (code.empty()) return false;
  for (unsigned char c : code) {
    if (!std::isalnum(c) && c != '-' && c != '_') return false;
  }
  return true;
}

}  // namespace

std::string LanguageLibraryName(const std::string& module, const std::string& language) {
  if (language == "EN" || !UsableLanguageCode(language)) return std::string();
  return module + language + ".so";
}

std::optional<lumora::SharedLibrary> LoadLanguageLibrary(const std::string& module,
                                                         const std::string& language) {
  const std::string name = LanguageLibraryName(module, language);
  if (name.empty()) return std::nullopt;
  const std::string path = CommonLibrary::InstallLibraryPath(name);
  if (path.empty()) return std::nullopt;
  std::string error;
  return lumora::SharedLibrary::Open(path, &error);
}

void LoadModuleLanguage(lumora::StringTable& table, const std::string& module,
                        const std::string& language) {
  table.Attach(LoadLanguageLibrary(module, language), language);
}

void FollowLanguage(lumora::StringTable& table, const std::string& module) {
  static std::mutex mu;  // one change of library at a time
  // The common library's state for the process's root: a process whose root
  // changes (a test program) takes the new root's settings and library.
  // States are never destroyed, so an address names one root's state.
  const CommonLibrary& common = CommonLibrary::Get();
  const std::string language = common.language().str();
  char state[32];
  std::snprintf(state, sizeof state, "\n%p", static_cast<const void*>(&common));
  const std::string chosen_for = language + state;
  std::lock_guard<std::mutex> lock(mu);
  if (table.chosen_for() == chosen_for) return;
  table.Attach(LoadLanguageLibrary(module, language), chosen_for);
}

}  // namespace tiv_cmn

int AttachLanguageLibrary(void* table, const char* module, const char* language) {
  lumora::StringTable* found = lumora::FindStringTable(table);
  if (found == nullptr || module == nullptr || language == nullptr) return 0;
  try {
    tiv_cmn::LoadModuleLanguage(*found, module, language);
    return found->attached() ? 1 : 0;
  } catch (const std::exception&) {
    return 0;  // no exception crosses the C edge; the built-in texts stay
  }
}
