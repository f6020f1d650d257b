// The request-file codec; see request_file_codec.h.
#include "applib/request_file_codec.h"

#include <cstring>
#include <fstream>

#include "platform/coding.h"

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

bool ReadRequestFile(const std::string& path, RequestFile* out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  // One byte past the limit tells an oversized file without reading it whole.
  std::string bytes(kMaxRequestFile + 1, '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (in.bad()) return false;
  bytes.resize(static_cast<size_t>(in.gcount()));
  return DecodeRequestFile(bytes.data(), bytes.size(), out);
}
