// Installing a waiting update kit from the kit folder ("cd" of BasePath).
//
// "kdt.txt" (platform/kit.h) marks a waiting kit and lists its files. Before
// anything runs or is copied, every listed file must be a regular file of
// its size and SHA-256, and every file the installation acts on must be
// listed; a kit that fails changes nothing and the product starts. Then, in
// order: the pre-install program, the locked-file check, the hook library's
// spare copy, the push-engine files, the installer TIV_INS of the program
// folder, and after an installation the tree builder and the post-install
// program. Copies are durable (temporary file, fsync, rename).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/diskspace.h"
#include "platform/kit.h"
#include "startup/startup/install_env.h"

inline constexpr char kKitManifestName[] = "kdt.txt";
inline constexpr char kReleaseMarker[] = "tivrel.rpl";
inline constexpr char kHookLibrary[] = "libTivHook.so";
inline constexpr uint64_t kKitDiskMin = 5000000;

enum class KitOutcome {
  kStartProduct,  // installed, nothing installed, or the kit was refused
  kEnd,           // the pass ends without starting the product
};

struct KitInstaller {
  const INSTALL_ENV* env = nullptr;
  bool install_switch = false;  // this start-up was started with "-install"
  // Bytes free on the kit folder's file system; false when unknown.
  std::function<bool(const std::string& path, uint64_t* bytes)> free_space =
      lumora::FreeBytesAvailable;
  // Wait between locked-file passes.
  uint32_t locked_pass_ms = 100;

  // True when a kit waits and its release is not installed yet.
  bool KitWaiting() const;
  KitOutcome Install();

 private:
  // Runs a program to its end; its exit code, -1 when it did not start.
  int RunProgram(const std::string& path, const std::vector<std::string>& args) const;
  // The manifest when the kit passes its checks; else nullopt and the file
  // that failed.
  std::optional<lumora::KitManifest> CheckKit(std::string* failed_file);
};
