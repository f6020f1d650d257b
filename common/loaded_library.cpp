#include "common/loaded_library.h"

#include <optional>
#include <utility>

#include "platform/kernel/shared_library.h"

namespace tiv_cmn {

struct LoadedLibrary::Impl {
  std::optional<lumora::SharedLibrary> library;
};

std::unique_ptr<LoadedLibrary> LoadedLibrary::Open(const std::string& path, std::string* error) {
  std::optional<lumora::SharedLibrary> library = lumora::SharedLibrary::Open(path, error);
  if (!library) return nullptr;
  auto impl = std::make_unique<Impl>();
  impl->library = std::move(library);
  return std::unique_ptr<LoadedLibrary>(new LoadedLibrary(std::move(impl)));
}

LoadedLibrary::LoadedLibrary(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

LoadedLibrary::~LoadedLibrary() = default;

void* LoadedLibrary::Symbol(const char* name, std::string* error) const {
  return impl_->library ? impl_->library->Symbol(name, error) : nullptr;
}

bool LoadedLibrary::Free(std::string* error) {
  impl_->library.reset();
  return true;
}

}  // namespace tiv_cmn
