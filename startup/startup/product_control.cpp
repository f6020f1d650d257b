// Calls into the application library by name; see product_control.h.
#include "startup/startup/product_control.h"

#include "platform/kernel/shared_library.h"

template <typename F, typename... Args>
std::optional<int> TivLibControl::Call(const char* name, Args... args) {
  if (app_path_.empty()) return std::nullopt;
  auto library = lumora::SharedLibrary::Open(app_path_ + "/libTivLib.so");
  if (!library) return std::nullopt;
  F* function = library->Function<F*>(name);
  if (function == nullptr) return std::nullopt;
  return function(args...);
}

std::optional<int> TivLibControl::IsRunning() { return Call<int()>("is_tiv_running"); }

std::optional<int> TivLibControl::Terminate() { return Call<int()>("terminate_procs"); }

std::optional<int> TivLibControl::StartProcs(const std::string& command_line) {
  return Call<int(const char*)>("start_procs", command_line.c_str());
}

std::optional<int> TivLibControl::FixNortonHang(const std::string& folder, int browser_caches) {
  return Call<int(const char*, int)>("fixNortonHang", folder.c_str(), browser_caches);
}
