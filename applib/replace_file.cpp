#include "applib/replace_file.h"

#include "platform/files/fs.h"
#include "platform/mfc/CException.h"
#include "platform/mfc/CFile.h"

namespace applib {

bool ReplaceFile(const std::string& path, std::string_view bytes) {
  return lumora::ReplaceFileContents(path, bytes);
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
