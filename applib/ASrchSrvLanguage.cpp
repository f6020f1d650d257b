#include "applib/ASrchSrvLanguage.h"

#include <cstdint>
#include <mutex>
#include <string>

#include "applib/ARegEdit.h"
#include "common/reg_helpers.h"
#include "platform/files/paths.h"

namespace {

const CString kDispatcherKey = CString(kProductRoot) + "\\Dispatcher";
constexpr char kDefaultLanguageValue[] = "DefaultLanguage";

// m_DefaultLang is loaded once for the process's root: in the product the
// root never changes; a process whose root changes (each test of a test
// program has its own) loads the new root's setting.
std::mutex default_mu;
bool default_loaded = false;      // guarded by default_mu
uint64_t default_generation = 0;  // guarded by default_mu: the root's when loaded

ASrchSrvLanguage::LANGUAGES ReadDefault() {
  ARegEdit key(kDispatcherKey, HKEY_LOCAL_MACHINE, 1);
  DWORD type = REG_NONE;
  DWORD size = 0;
  if (!key.IsOpen() ||
      RegQueryValueEx(key.key, kDefaultLanguageValue, nullptr, &type, nullptr, &size) != 0 ||
      type != REG_DWORD) {
    return ASrchSrvLanguage::Default;
  }
  uint32_t value = key[kDefaultLanguageValue];
  return static_cast<ASrchSrvLanguage::LANGUAGES>(value);
}

void EnsureDefaultLoaded() {
  const uint64_t generation = lumora::RootGeneration();
  std::lock_guard<std::mutex> lock(default_mu);
  if (default_loaded && default_generation == generation) return;
  ARegEdit key(kDispatcherKey, HKEY_LOCAL_MACHINE, 1);
  key[kDefaultLanguageValue](static_cast<uint32_t>(ASrchSrvLanguage::All));
  ASrchSrvLanguage::m_DefaultLang = ReadDefault();
  default_loaded = true;
  default_generation = generation;
}

bool InRange(int L) { return L >= 0 && L < ASrchSrvLanguage::kCount; }

}  // namespace

const ALanguageMap ASrchSrvLanguage::LANGUAGE_CODES[kCount] = {
    {"ZZ", "Default"},   {"XX", "All"},       {"zh", "Chinese"},    {"cz", "Czech"},
    {"da", "Danish"},    {"nl", "Dutch"},     {"en", "English"},    {"et", "Estonian"},
    {"fi", "Finnish"},   {"fr", "French"},    {"de", "German"},     {"el", "Greek"},
    {"he", "Hebrew"},    {"hu", "Hungarian"}, {"is", "Icelandic"},  {"it", "Italian"},
    {"ja", "Japanese"},  {"ko", "Korean"},    {"lv", "Latvian"},    {"lt", "Lithuanian"},
    {"no", "Norwegian"}, {"pl", "Polish"},    {"pt", "Portuguese"}, {"ro", "Romanian"},
    {"ru", "Russian"},   {"es", "Spanish"},   {"sv", "Swedish"}};

ASrchSrvLanguage::LANGUAGES ASrchSrvLanguage::m_DefaultLang = ASrchSrvLanguage::Default;

ASrchSrvLanguage& ASrchSrvLanguage::CurrentLanguage(LANGUAGES L) {
  if (L == Default || (InRange(L) && BTEST(L))) current_ = L;
  return *this;
}

ASrchSrvLanguage::LANGUAGES ASrchSrvLanguage::CurrentUsedLanguage() const {
  if (current_ != Default) return current_;
  EnsureDefaultLoaded();
  return m_DefaultLang;
}

bool ASrchSrvLanguage::operator()(LANGUAGES L) const {
  if (L == Default) {
    EnsureDefaultLoaded();
    L = m_DefaultLang;
  }
  return InRange(L) && BTEST(L) != 0;
}

bool ASrchSrvLanguage::Supports(const char* code) const {
  if (code == nullptr || code[0] == '\0' || code[1] == '\0') return false;
  if (code[0] == 'Z' && code[1] == 'Z') return (*this)(Default);
  for (int L = All; L < kCount; ++L) {
    const CString& c = LANGUAGE_CODES[L].Code;
    if (c[0] == code[0] && c[1] == code[1]) return BTEST(L) != 0;
  }
  return false;
}

ASrchSrvLanguage::LANGUAGES ASrchSrvLanguage::DefaultLanguage(bool reread) {
  EnsureDefaultLoaded();
  if (reread) m_DefaultLang = ReadDefault();
  return m_DefaultLang;
}

ASrchSrvLanguage::LANGUAGES ASrchSrvLanguage::DefaultLanguage(LANGUAGES L) {
  EnsureDefaultLoaded();
  LANGUAGES previous = m_DefaultLang;
  m_DefaultLang = L == Default ? All : L;
  ARegEdit key(kDispatcherKey, HKEY_LOCAL_MACHINE, 1);
  key[kDefaultLanguageValue] = static_cast<uint32_t>(m_DefaultLang);
  return previous;
}

void ASrchSrvLanguage::Set(LANGUAGES L) {
  if (L != Default && InRange(L)) BSET(L);
}

void ASrchSrvLanguage::SetAll() {
  for (int L = All; L < kCount; ++L) BSET(L);
}
