// The language library loader; see language_library.h.
#include "common/language_library.h"

#include <cctype>
#include <exception>

#include "common/install_folder.h"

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
  const std::string path = InstallLibraryPath(name);
  if (path.empty()) return std::nullopt;
  std::string error;
  return lumora::SharedLibrary::Open(path, &error);
}

void LoadModuleLanguage(lumora::StringTable& table, const std::string& module,
                        const std::string& language) {
  table.Attach(LoadLanguageLibrary(module, language), language);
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
