// The update kit installation; see kit_install.h.
#include "startup/startup/kit_install.h"

#include <optional>

#include "platform/controls/message_box.h"
#include "platform/files/dir_walk.h"
#include "platform/files/diskspace.h"
#include "platform/files/fs.h"
#include "platform/files/paths.h"
#include "platform/files/tempfile.h"
#include "platform/kernel/clock.h"
#include "platform/kernel/process.h"
#include "platform/kit/kit.h"
#include "platform/kit/tree_remove.h"
#include "platform/windows/message.h"
#include "platform/windows/window.h"
#include "startup/startup/startup_texts.h"

namespace {

constexpr char kPreInstall[] = "TIV_PREINS";
constexpr char kTreeBuilder[] = "ScopeTree";
constexpr char kPostInstall[] = "TIV_POSTINS";
constexpr char kInstaller[] = "TIV_INS";
constexpr char kHelpFile[] = "tiv_brindo.hlp";
// Libraries that running programs hold: they must be free before a kit
// goes in.
constexpr const char* kLockedCheck[] = {kHookLibrary, "libFoundry.so", "libTivLib.so"};
// The push engine's files, copied over the program folder's.
constexpr const char* kPushFiles[] = {"libtideEngine.so", kInstaller};
constexpr int kLockedPasses = 10;

std::string Join(const char* folder, const char* name) { return std::string(folder) + "/" + name; }

bool Present(const char* folder, const char* name) {
  return lumora::StatPath(Join(folder, name)) != lumora::PathKind::kMissing;
}

}  // namespace

bool KitInstaller::KitWaiting() const { return lumora::KitWaiting(env->kit, env->system); }

int KitInstaller::RunProgram(const std::string& path, const std::vector<std::string>& args) const {
  std::vector<std::string> argv{path};
  argv.insert(argv.end(), args.begin(), args.end());
  std::optional<lumora::Process> process = lumora::Process::Start(argv, env->program);
  if (!process || process->Wait(INFINITE) != WAIT_OBJECT_0) return -1;
  // A program ended by a signal reports 128 + the signal: a failure.
  return process->ExitCode().value_or(-1);
}

bool KitInstaller::RunPreInstall(const lumora::KitFile& file) const {
  // A folder of our own (mkdtemp, 0700) in the per-user runtime folder: no
  // one else can put a file where the copy goes, and the copy's bytes are
  // the checked ones (InstallKitFile checks them as it reads them).
  const std::string folder = lumora::MakeTempDir(lumora::RuntimeDir(), "preins-");
  if (folder.empty()) return false;
  lumora::KitFile copy = file;
  copy.mode = 0700;
  const std::string program = folder + "/" + kPreInstall;
  const bool copied = lumora::InstallKitFile(env->kit, copy, program);
  if (copied) RunProgram(program, {});
  lumora::RemoveTree(folder);
  return copied;
}

std::optional<lumora::KitManifest> KitInstaller::CheckKit(std::string* failed_file) {
  *failed_file = lumora::kKitManifestName;
  const auto text =
      lumora::ReadRegularFile(Join(env->kit, lumora::kKitManifestName), lumora::kKitManifestMax);
  if (!text) return std::nullopt;
  auto manifest = lumora::ParseKitManifest(*text);
  if (!manifest) return std::nullopt;
  for (const lumora::KitFile& file : manifest->files) {
    *failed_file = file.path;
    if (!lumora::VerifyKitFile(env->kit, file)) return std::nullopt;
  }
  // Every file the installation acts on must be listed.
  std::vector<const char*> acted{kPreInstall, kTreeBuilder, kPostInstall, kHelpFile};
  for (const char* name : kLockedCheck) acted.push_back(name);
  for (const char* name : kPushFiles) acted.push_back(name);
  for (const char* name : acted) {
    *failed_file = name;
    if (Present(env->kit, name) && manifest->Find(name) == nullptr) return std::nullopt;
  }
  return manifest;
}

KitOutcome KitInstaller::Install() {
  std::string failed;
  const std::optional<lumora::KitManifest> manifest = CheckKit(&failed);
  if (!manifest) {
    StartupMessage(NotInstalledText(failed), MB_OK | MB_ICONSTOP);
    return KitOutcome::kStartProduct;
  }
  if (kit_checked) kit_checked();

  // CheckKit refuses a kit holding an unlisted program, so the checked
  // manifest alone says what the kit holds from here on.
  if (const lumora::KitFile* pre = manifest->Find(kPreInstall)) {
    if (!RunPreInstall(*pre)) {
      StartupMessage(NotInstalledText(kPreInstall), MB_OK | MB_ICONSTOP);
      return KitOutcome::kStartProduct;
    }
  }
  SendMessage(HWND_BROADCAST, WM_NULL, 0, 0);

  // Locked-file check: up to kLockedPasses passes over the files still held.
  std::vector<std::string> held;
  for (const char* name : kLockedCheck) {
    if (manifest->Find(name) != nullptr) held.push_back(Join(env->program, name));
  }
  for (int pass = 0; pass < kLockedPasses && !held.empty(); ++pass) {
    if (pass > 0) lumora::GetClock()->SleepMs(locked_pass_ms);
    std::erase_if(held, [](const std::string& path) { return lumora::FileReplaceable(path); });
  }
  if (!held.empty()) {
    StartupMessage(StartupString(1), MB_OK | MB_ICONWARNING | MB_TOPMOST);
    return KitOutcome::kStartProduct;
  }

  if (const lumora::KitFile* hook = manifest->Find(kHookLibrary)) {
    if (!lumora::InstallKitFile(env->kit, *hook, Join(env->system, kHookLibrary))) {
      StartupMessage(NotInstalledText(kHookLibrary), MB_OK | MB_ICONSTOP);
      return KitOutcome::kEnd;
    }
  }
  if (manifest->Find(kHelpFile) != nullptr) {
    for (const char* stale : {"tiv_brindo.gid", "tiv_brindo.fts"}) {
      lumora::RemoveOwnFile(Join(env->program, stale));
    }
  }
  const bool tree_builder = manifest->Find(kTreeBuilder) != nullptr;
  const bool post_install = manifest->Find(kPostInstall) != nullptr;

  uint64_t free_bytes = 0;
  if (!free_space(env->kit, &free_bytes) || free_bytes < kKitDiskMin) {
    StartupMessage("Not enough disk space to continue", MB_OK | MB_ICONSTOP);
    return KitOutcome::kEnd;
  }
  for (const char* name : kPushFiles) {
    const lumora::KitFile* file = manifest->Find(name);
    if (file == nullptr) continue;
    if (!lumora::FileReplaceable(Join(env->program, name))) {
      StartupMessage(LockedText(name), MB_OK | MB_ICONSTOP);
      return KitOutcome::kEnd;
    }
    if (!lumora::InstallKitFile(env->kit, *file, Join(env->program, name))) {
      StartupMessage(NotInstalledText(name), MB_OK | MB_ICONSTOP);
      return KitOutcome::kEnd;
    }
  }

  const int installed =
      RunProgram(Join(env->program, kInstaller), {install_switch ? "-install" : "-SWITCH"});
  if (installed == 0) return KitOutcome::kStartProduct;
  if (installed != 1) return KitOutcome::kEnd;
  if (tree_builder) RunProgram(Join(env->program, kTreeBuilder), {});
  if (post_install) RunProgram(Join(env->program, kPostInstall), {});
  return KitOutcome::kStartProduct;
}
