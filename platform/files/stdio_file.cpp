// The C stream owner; see stdio_file.h.
#include "platform/files/stdio_file.h"

namespace lumora {

bool UniqueFile::Close() {
  if (stream_ == nullptr) return true;
  return std::fclose(std::exchange(stream_, nullptr)) == 0;
}

UniqueFile OpenFile(const std::string& path, const char* mode) {
  // "e" (glibc): O_CLOEXEC, so that programs this one starts inherit none.
  return UniqueFile(std::fopen(path.c_str(), (std::string(mode) + "e").c_str()));
}

}  // namespace lumora
