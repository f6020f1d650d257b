// LoadedLibrary: one shared library loaded by path (an agent, a gateway, a
// language library), freed when the object goes or by Free. A thin owner
// over the platform layer's SharedLibrary that the loaders' records can hold
// by pointer.
#pragma once

#include <memory>
#include <string>

namespace tiv_cmn {

class LoadedLibrary {
 public:
  // nullptr and *error set when the library cannot be loaded.
  static std::unique_ptr<LoadedLibrary> Open(const std::string& path, std::string* error);
  ~LoadedLibrary();
  LoadedLibrary(const LoadedLibrary&) = delete;
  LoadedLibrary& operator=(const LoadedLibrary&) = delete;

  // The address of an exported symbol, or nullptr (error set).
  void* Symbol(const char* name, std::string* error) const;
  // Frees the library now; false (error set) when the loader refuses.
  bool Free(std::string* error);

 private:
  struct Impl;
  explicit LoadedLibrary(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace tiv_cmn
