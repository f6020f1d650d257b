// Protection rules (see the header).
#include "applib/AFixHangCause.h"

#include <cctype>
#include <memory>
#include <string>

#include "applib/ARegEdit.h"
#include "applib/CIEBrowser.h"
#include "applib/CNetscapeBrowser.h"
#include "common/reg_helpers.h"

namespace {

constexpr char kProductKey[] = "SOFTWARE\\Symantec\\Norton Utilities\\Norton Protection";

bool ProductInstalled() {
  ARegEdit key(kProductKey, HKEY_LOCAL_MACHINE, 0);
  std::unique_ptr<BYTE[]> version(static_cast<BYTE*>(key["Version"]));
  return version != nullptr;
}

bool CacheRules(CBrowser& browser) {
  if (browser.Initialize() == 0) return false;
  bool added = false;
  const std::string caches = browser.GetCachePath();
  size_t start = 0;
  while (start <= caches.size()) {
    const size_t end = caches.find(';', start);
    const std::string folder = caches.substr(start, end - start);
    if (ANUProtectUpdate(CString(folder), NU_DRIVE_DIR_ONLY).Added()) added = true;
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return added;
}

}  // namespace

CString ANUProtectUpdate::RulesKey(char drive) {
  return CString(std::string(kProductKey) + "\\Drive " +
                 static_cast<char>(std::toupper(static_cast<unsigned char>(drive))) + ":\\Rules");
}

ANUProtectUpdate::ANUProtectUpdate(const CString& path, NU_ENTRY_TYPE type) {
  const char* value_name =
      type == NU_DIR_PLUS || type == NU_DRIVE_DIR_PLUS ? "DirPlusExc" : "DirOnlyExc";
  if (!ProductInstalled()) return;
  const std::string p = path.str();
  const bool drive_entry = type == NU_DRIVE_DIR_PLUS || type == NU_DRIVE_DIR_ONLY;
  if (p.empty() || (drive_entry && (p.size() < 2 || p[1] != ':'))) return;
  std::string entry = p;
  if (drive_entry) {
    if (entry.back() != '\\') entry += '\\';
    entry += '*';
  }
  ARegEdit rules(RulesKey(p[0]), HKEY_LOCAL_MACHINE, 1);
  const std::string list = rules[value_name].GetString().str();
  size_t start = 0;
  while (start <= list.size()) {
    const size_t end = list.find(';', start);
    if (CString(list.substr(start, end - start)).CompareNoCase(entry.c_str()) == 0) return;
    if (end == std::string::npos) break;
    start = end + 1;
  }
  const std::string updated = list.empty() ? entry : list + ";" + entry;
  rules[value_name] = CString(updated);
  added_ = rules[value_name].GetString().str() == updated;
}

AFixHangCause::AFixHangCause(const CString& folder, bool update_browser_caches) {
  if (ANUProtectUpdate(folder, NU_DRIVE_DIR_PLUS).Added()) added_ = true;
  ARegEdit brindo((std::string(kProductRoot) + "\\Brindo").c_str(), HKEY_LOCAL_MACHINE, 1);
  if (ANUProtectUpdate(brindo["IndexDirectory"].GetString(), NU_DRIVE_DIR_PLUS).Added()) {
    added_ = true;
  }
  if (update_browser_caches) {
    CNetscapeBrowser navigator;
    if (CacheRules(navigator)) added_ = true;
    CIEBrowser explorer;
    if (CacheRules(explorer)) added_ = true;
  }
}

extern "C" int fixNortonHang(const char* folder, int updateBrowserCaches) {
  return AFixHangCause(CString(folder != nullptr ? folder : ""), updateBrowserCaches != 0).Added()
             ? 1
             : 0;
}
