// The request-file codec; see request_file_codec.h.
#include "applib/request_file_codec.h"

#include <cstring>

#include "platform/coding.h"
#include "platform/files/dir_walk.h"
#include "platform/files/fd.h"

std::string EncodeRequestFile(uint32_t type, const CString& text) {
  std::string bytes;
  lumora::PutFixed32(&bytes, type);
  bytes += text.str();
  return bytes;
}

bool DecodeRequestFile(const char* data, size_t size, RequestFile* out) {
  if (size == 0 || size > kMaxRequestFile) return false;
  out->type = static_cast<unsigned char>(data[0]);
  out->text.Empty();
  if (size > 4) {
    const char* text = data + 4;
    const void* zero = std::memchr(text, '\0', size - 4);
    size_t n = zero ? static_cast<size_t>(static_cast<const char*>(zero) - text) : size - 4;
    out->text = CString(std::string(text, n));
  }
  return true;
}

bool ReadRequestFile(const std::string& path, const std::string& folder, RequestFile* out) {
  const std::string real_folder = lumora::RealPath(folder);
  if (real_folder.empty()) return false;
  const lumora::UniqueFd fd = lumora::OpenFileWithin(path, {real_folder});
  if (!fd) return false;
  // One byte past the limit tells an oversized file without reading it whole.
  std::string bytes(kMaxRequestFile + 1, '\0');
  const ssize_t n = lumora::ReadFull(fd.get(), bytes.data(), bytes.size());
  if (n < 0) return false;
  bytes.resize(static_cast<size_t>(n));
  return DecodeRequestFile(bytes.data(), bytes.size(), out);
}
