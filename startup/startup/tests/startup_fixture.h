// Shared set-up of the start-up program's tests: an installed product in
// the test's root (AppPath <root>/app with TIV_BRINDO, BasePath <root>/data),
// recorded message boxes and restart requests, and small file helpers.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/controls/message_box.h"
#include "platform/files/paths.h"
#include "platform/files/tempfile.h"
#include "platform/kit/system_restart.h"
#include "platform/settings/registry.h"
#include "platform/testing/registry_values.h"
#include "platform/testing/test_root.h"
#include "startup/startup/install_env.h"

namespace startup_test {

inline void WriteFile(const std::string& path, const std::string& bytes, mode_t mode = 0644) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
  chmod(path.c_str(), mode);
}

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::stringstream s(text);
  for (std::string line; std::getline(s, line);) lines.push_back(line);
  return lines;
}

using lumora::testing::SetRegNumber;
using lumora::testing::SetRegText;

// The string value, or "<none>".
inline std::string GetString(HKEY root, const std::string& key, const char* name) {
  HKEY h = nullptr;
  if (RegOpenKey(root, key.c_str(), &h) != ERROR_SUCCESS) return "<none>";
  char buffer[2048] = {};
  DWORD type = 0, size = sizeof(buffer) - 1;
  const LONG rc = RegQueryValueEx(h, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size);
  RegCloseKey(h);
  return rc == ERROR_SUCCESS ? std::string(buffer) : "<none>";
}

class StartupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = lumora::testing::TestRoot();
    app_ = root_ + "/app";
    base_ = root_ + "/data";
    lumora::MakeDirs(app_);
    lumora::MakeDirs(base_ + "/cd");
    // The desktop's per-user folders, private to the test.
    const char* config = getenv("XDG_CONFIG_HOME");
    saved_config_home_ = config ? std::optional<std::string>(config) : std::nullopt;
    setenv("XDG_CONFIG_HOME", (root_ + "/config").c_str(), 1);
    WriteFile(app_ + "/TIV_BRINDO", "indexer", 0755);
    SetRegText(HKEY_LOCAL_MACHINE, kProductRootKey, "AppPath", app_);
    SetRegText(HKEY_LOCAL_MACHINE, kProductRootKey, "BasePath", base_);
    lumora::SetMessageBoxSink([this](const lumora::MessageBoxRecord& r) { boxes_.push_back(r); });
    lumora::SetMessageBoxAnswerer([this](const lumora::MessageBoxRecord&) { return answer_; });
    lumora::SetSystemRestartSink([this](const std::string&) { ++restarts_; });
  }
  void TearDown() override {
    lumora::SetMessageBoxSink(nullptr);
    lumora::SetMessageBoxAnswerer(nullptr);
    lumora::SetSystemRestartSink(nullptr);
    if (saved_config_home_) {
      setenv("XDG_CONFIG_HOME", saved_config_home_->c_str(), 1);
    } else {
      unsetenv("XDG_CONFIG_HOME");
    }
  }

  std::vector<std::string> BoxTexts() const {
    std::vector<std::string> texts;
    for (const auto& b : boxes_) texts.push_back(b.text);
    return texts;
  }

  std::string root_, app_, base_;
  std::vector<lumora::MessageBoxRecord> boxes_;
  std::optional<INT> answer_;
  int restarts_ = 0;
  std::optional<std::string> saved_config_home_;
};

}  // namespace startup_test
