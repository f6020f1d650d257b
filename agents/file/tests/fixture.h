// Test support: fixture trees, registry settings of the file agent and
// handle buffers.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "agents/file/agent_registry.h"
#include "common/agent_contract.h"
#include "platform/files/dir_walk.h"
#include "platform/testing/test_root.h"

namespace file_agent::testing {

inline void WriteFile(const std::string& path, const std::string& bytes) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string MakeFolder(const std::string& path) {
  std::filesystem::create_directories(path);
  return lumora::RealPath(path);
}

// The file agent's usual settings: data folder in the test root, the given
// extensions enabled, and a root "r1" with `path`.
inline std::string SetUpAgentSettings(const std::string& path,
                                      const std::vector<std::string>& extensions) {
  SetRegValue(kProductRoot, "BasePath", CString(lumora::testing::TestRoot() + "/data"));
  SetRegValue(kProductRoot, "AppPath", CString(lumora::testing::BinDir()));
  for (const std::string& e : extensions) {
    SetRegValue(kIndexedExtensionsKey.c_str(), e.c_str(), 1u);
  }
  const std::string root = kFileAgentKey + "\\Roots\\r1";
  SetRegValue(root.c_str(), "Path", CString(path));
  return root;
}

// A handle buffer whose data area can be regrown on 122.
struct HandleBuffer {
  explicit HandleBuffer(uint32_t capacity) { Resize(capacity); }
  void Resize(uint32_t capacity) {
    bytes.assign(4 + capacity, 0);
    Reset();
  }
  void Reset() { get()->size = static_cast<uint32_t>(bytes.size() - 4); }
  OBJECT_HANDLE* get() { return reinterpret_cast<OBJECT_HANDLE*>(bytes.data()); }
  std::string Path() { return reinterpret_cast<const char*>(get()->data); }
  static HandleBuffer For(const std::string& path) {
    HandleBuffer h(static_cast<uint32_t>(path.size() + 1));
    std::memcpy(h.get()->data, path.c_str(), path.size() + 1);
    return h;
  }
  std::vector<unsigned char> bytes;
};

}  // namespace file_agent::testing
