// The C stream owner; see stdio_file.h.
#include "platform/files/stdio_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include "platform/files/fd.h"

namespace lumora {

bool UniqueFile::Close() {
  if (stream_ == nullptr) return true;
  return std::fclose(std::exchange(stream_, nullptr)) == 0;
}

UniqueFile OpenFile(const std::string& path, const char* mode) {
  // "e" (glibc): O_CLOEXEC, so that programs this one starts inherit none.
  return UniqueFile(std::fopen(path.c_str(), (std::string(mode) + "e").c_str()));
}

UniqueFile CreatePrivateFile(const std::string& path) {
  UniqueFd fd = OpenFd(path, O_WRONLY | O_CREAT | O_TRUNC, S_IRUSR | S_IWUSR);
  if (!fd || fchmod(fd.get(), S_IRUSR | S_IWUSR) != 0) return UniqueFile();
  FILE* stream = fdopen(fd.get(), "wb");
  if (stream == nullptr) return UniqueFile();
  fd.release();
  return UniqueFile(stream);
}

}  // namespace lumora
