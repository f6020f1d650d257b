// Test support for update kits: writes a kit (its files and a manifest
// "kdt.txt" that lists them) and takes snapshots of folder trees to compare
// a program folder with a release.
#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/kit/kit.h"

namespace lumora::testing {

struct KitEntry {
  std::string path;
  std::string bytes;
  uint32_t mode = 0644;
};

inline void WriteBytes(const std::string& path, const std::string& bytes, uint32_t mode = 0644) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
  chmod(path.c_str(), mode);
}

inline std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The manifest text of a kit holding `files`.
inline std::string KitManifestText(const std::string& version, const std::vector<KitEntry>& files,
                                   const std::string& notes = "") {
  std::string text = std::string(kKitMagic) + "\nversion " + version + "\n";
  char mode[8];
  for (const KitEntry& f : files) {
    snprintf(mode, sizeof(mode), "%o", f.mode);
    text += "file " + Sha256Hex(f.bytes) + " " + std::to_string(f.bytes.size()) + " " + mode + " " +
            f.path + "\n";
  }
  return text + "\n" + notes;
}

// Writes the files and their manifest into `folder`.
inline void WriteKit(const std::string& folder, const std::string& version,
                     const std::vector<KitEntry>& files, const std::string& notes = "") {
  for (const KitEntry& f : files) WriteBytes(folder + "/" + f.path, f.bytes, f.mode);
  WriteBytes(folder + "/kdt.txt", KitManifestText(version, files, notes));
}

// Every entry below `folder`: "path" -> "f <mode> <bytes>", "d", or
// "l <target>"; links are not followed.
inline std::map<std::string, std::string> Snapshot(const std::string& folder) {
  namespace fs = std::filesystem;
  std::map<std::string, std::string> tree;
  std::error_code ec;
  if (!fs::exists(fs::symlink_status(folder, ec))) return tree;
  for (auto it = fs::recursive_directory_iterator(folder, ec); it != fs::end(it); ++it) {
    const std::string rel = it->path().lexically_relative(folder).string();
    const fs::file_status st = it->symlink_status();
    if (fs::is_symlink(st)) {
      tree[rel] = "l " + fs::read_symlink(it->path()).string();
    } else if (fs::is_directory(st)) {
      tree[rel] = "d";
    } else {
      char mode[8];
      snprintf(mode, sizeof(mode), "%o", static_cast<unsigned>(st.permissions()) & 0777);
      tree[rel] = std::string("f ") + mode + " " + ReadBytes(it->path().string());
    }
  }
  return tree;
}

}  // namespace lumora::testing
