// The application library's exports that the start-up program calls: each
// call loads libTivLib.so by path from the install folder (AppPath), calls
// one function and frees the library again. A library or function that is
// missing gives nullopt.
#pragma once

#include <optional>
#include <string>

class ProductControl {
 public:
  virtual ~ProductControl() = default;
  virtual std::optional<int> IsRunning() = 0;
  virtual std::optional<int> Terminate() = 0;
  virtual std::optional<int> StartProcs(const std::string& command_line) = 0;
  virtual std::optional<int> FixNortonHang(const std::string& folder, int browser_caches) = 0;
};

class TivLibControl : public ProductControl {
 public:
  explicit TivLibControl(std::string app_path) : app_path_(std::move(app_path)) {}

  std::optional<int> IsRunning() override;
  std::optional<int> Terminate() override;
  std::optional<int> StartProcs(const std::string& command_line) override;
  std::optional<int> FixNortonHang(const std::string& folder, int browser_caches) override;

 private:
  template <typename F, typename... Args>
  std::optional<int> Call(const char* name, Args... args);

  std::string app_path_;
};
