// A private scratch folder for the index fuzz targets: made once per
// process with mkdtemp under $TMPDIR, else in memory (/dev/shm) where there
// is one, so that the engine's fsyncs stay cheap; emptied before each
// input, removed at exit.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace lumora::idx::fuzz {

class ScratchFolder {
 public:
  ScratchFolder() {
    const char* tmp = std::getenv("TMPDIR");
    std::error_code ec;
    std::string base = tmp != nullptr && *tmp != '\0'                  ? tmp
                       : std::filesystem::is_directory("/dev/shm", ec) ? "/dev/shm"
                                                                       : "/tmp";
    path_ = base + "/lumora_index_fuzz.XXXXXX";
    if (mkdtemp(path_.data()) == nullptr) std::abort();
  }
  ~ScratchFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

inline const std::string& ScratchDir() {
  static const ScratchFolder folder;
  return folder.path();
}

inline void EmptyScratchDir() {
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(ScratchDir(), ec))
    std::filesystem::remove_all(e.path(), ec);
}

}  // namespace lumora::idx::fuzz
