// Installing a waiting update kit from the kit folder ("cd" of BasePath).
//
// "kdt.txt" (platform/kit/kit.h) marks a waiting kit and lists its files. Before
// anything runs or is copied, every listed file must be a regular file of
// its size and SHA-256, and every file the installation acts on must be
// listed; a kit that fails changes nothing and the product starts. Then, in
// order: the pre-install program (run from a checked copy in a private
// folder, so that a file swapped in the kit after its check never runs),
// the locked-file check, the hook library's
// spare copy, the push-engine files, the installer TIV_INS of the program
// folder, and after an installation the tree builder and the post-install
// program. Copies are durable (temporary file, fsync, rename). The manifest
// is read once: every later step uses the manifest that passed the checks,
// and every kit file is checked again as its bytes are read.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/files/diskspace.h"
#include "platform/kit/kit.h"
#include "startup/startup/install_env.h"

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
  // Called once the kit has passed its checks; tests change the kit there.
  std::function<void()> kit_checked;

  // True when a kit waits and its release is not installed yet.
  bool KitWaiting() const;
  KitOutcome Install();

 private:
  // Runs a program to its end; its exit code, -1 when it did not start.
  int RunProgram(const std::string& path, const std::vector<std::string>& args) const;
  // Runs the kit's pre-install program from a private copy whose bytes were
  // checked against `file` as they were copied; false when no checked copy
  // could be made (nothing ran).
  bool RunPreInstall(const lumora::KitFile& file) const;
  // The manifest when the kit passes its checks; else nullopt and the file
  // that failed.
  std::optional<lumora::KitManifest> CheckKit(std::string* failed_file);
};
