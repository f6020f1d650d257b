// AFolderTree::Save and Load: the tree archive kept in the settings store, or
// in ScopeTree.dat when it is too large for a value (see AFolderTree.h).
#include <filesystem>
#include <string>

#include "applib/AFolderTree.h"
#include "applib/ARegEdit.h"
#include "applib/replace_file.h"
#include "common/reg_helpers.h"
#include "platform/controls/message_box.h"
#include "platform/files/paths.h"
#include "platform/mfc/CException.h"
#include "platform/mfc/CMemFile.h"

namespace {

const CString kDispatcherKey = CString(kProductRoot) + "\\Dispatcher";

std::string OtherFolder() {
  CString base;
  std::string folder = GetRegValue(kProductRoot, "BasePath", base) && !base.IsEmpty()
                           ? base.str()
                           : lumora::DefaultDataDir();
  return folder + "/other";
}

void ShowProblem(const char* what, const std::string& path) {
  MessageBox(0, (std::string(what) + path).c_str(), "", MB_OK);
}

// The settings store names the file; only a file in our own folder is read.
bool IsOurFile(const std::string& path) {
  namespace fs = std::filesystem;
  const fs::path p = fs::path(path).lexically_normal();
  return p.is_absolute() && p.has_filename() &&
         p.parent_path() == fs::path(OtherFolder()).lexically_normal();
}

}  // namespace

std::string AFolderTree::ScopeTreePath() { return OtherFolder() + "/ScopeTree.dat"; }

int AFolderTree::Save(const char* value_name) {
  ARegEdit key(kDispatcherKey, HKEY_LOCAL_MACHINE, 1);
  if (!key.IsOpen()) return 0;
  version_ += 0.00001;
  AutoActivate();

  CMemFile file(4096);
  CArchive ar(&file, CArchive::store);
  ar << *this;
  ar.Close();
  const std::string bytes = file.Detach();

  if (bytes.size() < kMaxValueBytes) {
    return RegSetValueEx(key.key, value_name, 0, REG_BINARY,
                         reinterpret_cast<const BYTE*>(bytes.data()),
                         static_cast<DWORD>(bytes.size())) == ERROR_SUCCESS
               ? 1
               : 0;
  }
  const std::string path = ScopeTreePath();
  if (!lumora::MakeDirs(OtherFolder()) || !applib::ReplaceFile(path, bytes)) {
    ShowProblem("Problem saving to ", path);
    return 0;
  }
  return RegSetValueEx(key.key, value_name, 0, REG_SZ, reinterpret_cast<const BYTE*>(path.c_str()),
                       static_cast<DWORD>(path.size() + 1)) == ERROR_SUCCESS
             ? 1
             : 0;
}

int AFolderTree::Load(const char* value_name) {
  ARegEdit key(kDispatcherKey, HKEY_LOCAL_MACHINE, 0);
  if (!key.IsOpen()) return 0;
  DWORD type = REG_NONE;
  DWORD size = 0;
  if (RegQueryValueEx(key.key, value_name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS)
    return 0;
  if (size == 0) return 1;
  if (size > kMaxArchiveBytes) {
    if (type == REG_BINARY) throw CArchiveException(CArchiveException::badIndex);
    ShowProblem("Problem with loading ", "");
    return 0;
  }
  std::string value(size, '\0');
  if (RegQueryValueEx(key.key, value_name, nullptr, &type, reinterpret_cast<BYTE*>(value.data()),
                      &size) != ERROR_SUCCESS) {
    return 0;
  }
  value.resize(size);

  AFolderTree loaded;
  if (type == REG_BINARY) {
    ParseArchive(value, loaded);  // the archive's exceptions pass on
    Replace(loaded);
    return 1;
  }
  value.back() = '\0';
  const std::string path(value.c_str());
  std::string bytes;
  bool ok = IsOurFile(path) && applib::ReadWholeFile(path, kMaxArchiveBytes, &bytes);
  if (ok) {
    try {
      ParseArchive(bytes, loaded);
    } catch (const CException&) {
      ok = false;
    }
  }
  if (!ok) {
    ShowProblem("Problem with loading ", path);
    return 0;
  }
  Replace(loaded);
  return 1;
}
