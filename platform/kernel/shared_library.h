// A shared library loaded by path (dlopen) and owned: unloaded when its
// owner goes. Only a path is accepted (it must contain a '/'), so that no
// library search path chooses what is loaded.
#pragma once

#include <optional>
#include <string>
#include <utility>

#include "platform/export.h"

namespace lumora {

class PLATFORM_EXPORT SharedLibrary {
 public:
  // Loads with every symbol bound now and kept local to the library.
  // Returns nullopt with *error holding the loader's text.
  static std::optional<SharedLibrary> Open(const std::string& path, std::string* error = nullptr);

  SharedLibrary(SharedLibrary&& o) noexcept : handle_(std::exchange(o.handle_, nullptr)) {}
  SharedLibrary& operator=(SharedLibrary&& o) noexcept;
  SharedLibrary(const SharedLibrary&) = delete;
  SharedLibrary& operator=(const SharedLibrary&) = delete;
  ~SharedLibrary();

  // The address of an exported symbol, or null with *error set.
  void* Symbol(const char* name, std::string* error = nullptr) const;
  template <typename F>
  F Function(const char* name, std::string* error = nullptr) const {
    return reinterpret_cast<F>(Symbol(name, error));
  }
  // The loader's handle (for ModuleFileName and the like).
  void* handle() const { return handle_; }

 private:
  explicit SharedLibrary(void* handle) : handle_(handle) {}
  void* handle_ = nullptr;
};

// Keeps the already loaded library that holds `address` loaded until the
// process ends, whoever unloads it. For system libraries whose global state
// cannot be torn down and set up again (a plug-in that uses one may be
// unloaded and loaded again). False when no loaded library holds `address`.
PLATFORM_EXPORT bool KeepLoadedForTheProcess(const void* address);

}  // namespace lumora
