#include "common/common_library.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "common/language_library.h"
#include "common/reg_helpers.h"
#include "platform/controls/string_ids.h"
#include "platform/files/paths.h"
#include "platform/win_types.h"

namespace tiv_cmn {

constexpr char kHelpBase[] = "TIV_BRINDO";
constexpr char kLanguageLibraryBase[] = "TIV_CMN";
constexpr int kNoMessageText = 317;  // ERROR_MR_MID_NOT_FOUND

namespace {

// The library read from the settings of one root. In the product the root
// never changes; a process whose root changes (each test of a test program
// has its own) reads the new root's settings and logs into its folders.
struct Current {
  std::mutex mu;
  uint64_t generation = 0;                 // guarded by mu: the root's
  std::unique_ptr<CommonLibrary> library;  // guarded by mu
};

}  // namespace

CommonLibrary& CommonLibrary::Get() {
  static Current current;
  // Libraries left behind by a change of root stay alive, never destroyed:
  // references handed out stay valid, and their logs' folders may be gone.
  static auto* left_behind = new std::vector<std::unique_ptr<CommonLibrary>>;
  const uint64_t generation = lumora::RootGeneration();
  std::lock_guard<std::mutex> lock(current.mu);
  if (current.library != nullptr && current.generation == generation) return *current.library;
  if (current.library != nullptr) left_behind->push_back(std::move(current.library));
  current.library.reset(new CommonLibrary());
  current.generation = generation;
  return *current.library;
}

CommonLibrary::CommonLibrary() : ctype_(Cp1252Tables()), words_(EnglishWordProcs()) {
  if (!GetRegValue(kProductRoot, "Language", language_)) language_.Empty();
  log_ = std::make_unique<ALogFile>(std::string(), 1);
  language_library_ = LoadLanguageLibrary(kLanguageLibraryBase, language_.str());
  if (language_library_) {
    auto get = language_library_->Function<GetLangPointersProc>("GetLangPointers");
    if (get != nullptr) InstallLanguagePointers(get);
  }
  CString app;
  if (!GetRegValue(kProductRoot, "AppPath", app)) app.Empty();
  help_path_ = app + "/" + kHelpBase + (language_ == "EN" ? CString() : language_) + ".hlp";
}

CommonLibrary::~CommonLibrary() = default;

bool CommonLibrary::InstallLanguagePointers(GetLangPointersProc get) {
  LANG_POINTERS given{};
  if (get(&given) != 1) return false;
  ctype_ = given.ctype;
  words_ = given.words;
  return true;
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

using tiv_cmn::CommonLibrary;

const char* GetLanguage() { return CommonLibrary::Get().language(); }

const char* GetHelpFilePath() { return CommonLibrary::Get().help_path(); }

int GetWordEnumPointers(WORDENUM_VECTORS* out) {
  const WORDENUM_VECTORS& w = CommonLibrary::Get().words();
  if (w.SpaceChar == nullptr || w.NextWord == nullptr || w.RemoveWhiteSpace == nullptr ||
      w.IsAttrChar == nullptr)
    return 0;
  *out = w;
  return 1;
}

int GetCtype8Pointers(CTYPE8_VECTORS* out) {
  const CTYPE8_VECTORS& c = CommonLibrary::Get().ctype();
  if (c.toUpper == nullptr || c.toLower == nullptr || c.charClass == nullptr ||
      c.stringToAscii == nullptr)
    return 0;
  *out = c;
  return 1;
}

void CommonSetDebug(int on) { CommonLibrary::Get().debug() = on; }

int CommonGetDebug() { return CommonLibrary::Get().debug(); }

int GetSystemErrorString(int code, CString* text) {
  struct Entry {
    int id;  // the system error code
    const char* text;
  };
  static constexpr Entry kTexts[] = {
      {ERROR_SUCCESS, "The operation completed successfully."},
      {ERROR_FILE_NOT_FOUND, "The file or key was not found."},
      {ERROR_ACCESS_DENIED, "Access is denied."},
      {ERROR_INVALID_HANDLE, "The handle is invalid."},
      {ERROR_NOT_ENOUGH_MEMORY, "Not enough memory is available for this operation."},
      {ERROR_NO_MORE_FILES, "There are no more files."},
      {ERROR_INVALID_PARAMETER, "A parameter is incorrect."},
      {ERROR_INSUFFICIENT_BUFFER, "The data area passed is too small."},
      {126, "The library or one of the libraries it needs could not be found."},
      {127, "The library does not export the procedure."},
      {ERROR_ALREADY_EXISTS, "The object already exists."},
      {ERROR_MORE_DATA, "More data is available."},
      {ERROR_NO_MORE_ITEMS, "No more data is available."},
  };
  static_assert(lumora::RepeatedId(kTexts) == lumora::kNoRepeatedId, "two texts share an id");
  for (const Entry& e : kTexts) {
    if (e.id == code) {
      *text = CString(e.text) + "\r\n";
      return 0;
    }
  }
  text->Empty();
  return tiv_cmn::kNoMessageText;
}
