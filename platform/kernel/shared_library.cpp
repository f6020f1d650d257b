#include "platform/kernel/shared_library.h"

#include <dlfcn.h>

namespace lumora {

namespace {

void TakeError(std::string* error, const std::string& fallback) {
  const char* text = dlerror();
  if (error != nullptr) *error = text != nullptr ? text : fallback;
}

}  // namespace

std::optional<SharedLibrary> SharedLibrary::Open(const std::string& path, std::string* error) {
  if (path.find('/') == std::string::npos) {
    if (error != nullptr) *error = path + ": not a path";
    return std::nullopt;
  }
  dlerror();
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    TakeError(error, path + ": cannot be loaded");
    return std::nullopt;
  }
  return SharedLibrary(handle);
}

SharedLibrary& SharedLibrary::operator=(SharedLibrary&& o) noexcept {
  if (this != &o) {
    if (handle_ != nullptr) dlclose(handle_);
    handle_ = std::exchange(o.handle_, nullptr);
  }
  return *this;
}

SharedLibrary::~SharedLibrary() {
  if (handle_ != nullptr) dlclose(handle_);
}

void* SharedLibrary::Symbol(const char* name, std::string* error) const {
  if (handle_ == nullptr) {
    if (error != nullptr) *error = "no library";
    return nullptr;
  }
  dlerror();
  void* p = dlsym(handle_, name);
  if (p == nullptr) TakeError(error, std::string(name) + ": not found");
  return p;
}

bool KeepLoadedForTheProcess(const void* address) {
  Dl_info info{};
  if (dladdr(address, &info) == 0 || info.dli_fname == nullptr) return false;
  // RTLD_NOLOAD: only a library that is loaded already; the name comes from
  // the loader itself, so no search path chooses anything.
  return dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE) != nullptr;
}

}  // namespace lumora
