#include "applib/replace_file.h"

#include <atomic>
#include <filesystem>
#include <system_error>

#include "platform/mfc/CException.h"
#include "platform/mfc/CFile.h"
#include "platform/tempfile.h"

namespace applib {

namespace {

std::atomic<unsigned> temp_counter{0};

bool SyncFolder(const std::string& folder) {
  try {
    CFile dir(folder.c_str(), CFile::modeRead);
    dir.Flush();
    return true;
  } catch (const CException&) {
    return false;
  }
}

}  // namespace

bool ReplaceFile(const std::string& path, std::string_view bytes) {
  std::string temp;
  for (int attempt = 0;; ++attempt) {
    if (attempt == 100) return false;
    temp = path + ".tmp" + std::to_string(temp_counter.fetch_add(1));
    lumora::CreateResult r = lumora::CreateNewFile(temp);
    if (r == lumora::CreateResult::kCreated) break;
    if (r == lumora::CreateResult::kFailed) return false;
  }
  try {
    CFile file(temp.c_str(), CFile::modeWrite);
    file.Write(bytes.data(), static_cast<UINT>(bytes.size()));
    file.Flush();
    file.Close();
  } catch (const CException&) {
    lumora::RemoveOwnFile(temp);
    return false;
  }
  std::error_code ec;
  std::filesystem::rename(temp, path, ec);
  if (ec) {
    lumora::RemoveOwnFile(temp);
    return false;
  }
  return SyncFolder(std::filesystem::path(path).parent_path().string());
}

bool ReadWholeFile(const std::string& path, size_t max_bytes, std::string* bytes) {
  try {
    CFile file(path.c_str(), CFile::modeRead | CFile::shareDenyNone);
    const uint64_t length = file.GetLength();
    if (length > max_bytes) return false;
    bytes->assign(static_cast<size_t>(length), '\0');
    if (file.Read(bytes->data(), static_cast<UINT>(length)) != length) return false;
    // The file may have grown since; more than we measured is refused too.
    char extra;
    return file.Read(&extra, 1) == 0;
  } catch (const CException&) {
    return false;
  }
}

}  // namespace applib
