// Update kits: the manifest "kdt.txt" that lists every file of a kit with
// its checksum, and the file operations a kit installation needs.
//
// Manifest grammar (text, "\n" line ends, at most kKitManifestMax bytes):
//   "LUMORA-KIT 1"
//   "version " <text>
//   zero or more: "file " <sha256: 64 lower-case hex> " " <size: decimal>
//                 " " <mode: octal, at most 0777> " " <path>
//   "" (an empty line), then free notes up to the end
// A path is plain and relative: no "/" at either end, no empty, "." or ".."
// component, no control byte; each path appears once.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/export.h"

namespace lumora {

// The manifest's file name, in a kit folder and in the program folder.
inline constexpr char kKitManifestName[] = "kdt.txt";
inline constexpr size_t kKitManifestMax = 1 << 20;
inline constexpr char kKitMagic[] = "LUMORA-KIT 1";
// In the system folder ("sys" of BasePath): the waiting kit's release is
// installed already.
inline constexpr char kReleaseMarker[] = "tivrel.rpl";

struct KitFile {
  std::string sha256;  // 64 lower-case hex digits
  uint64_t size = 0;
  uint32_t mode = 0;
  std::string path;
};

struct PLATFORM_EXPORT KitManifest {
  std::string version;
  std::vector<KitFile> files;
  std::string notes;

  const KitFile* Find(std::string_view path) const;
};

// Parses manifest text; nullopt with *error set when it breaks the grammar.
PLATFORM_EXPORT std::optional<KitManifest> ParseKitManifest(std::string_view text,
                                                            std::string* error = nullptr);

// True when `path` is plain and relative, as the grammar above asks.
PLATFORM_EXPORT bool IsPlainKitPath(std::string_view path);

// Reads a regular file (never through a symbolic link) of at most
// `max_bytes`; nullopt otherwise.
PLATFORM_EXPORT std::optional<std::string> ReadRegularFile(const std::string& path,
                                                           size_t max_bytes);

// True when `folder`/`file.path` is a regular file (no link on the last
// component) of the listed size and SHA-256.
PLATFORM_EXPORT bool VerifyKitFile(const std::string& folder, const KitFile& file);

// The SHA-256 of bytes, as 64 lower-case hex digits.
PLATFORM_EXPORT std::string Sha256Hex(std::string_view bytes);

// Installs `folder`/`file.path` as `to`: the bytes read are checked against
// the listed size and SHA-256 and written durably with the listed mode, so
// that a file changed after its check is never installed. False on any
// failure, `to` then untouched.
PLATFORM_EXPORT bool InstallKitFile(const std::string& folder, const KitFile& file,
                                    const std::string& to);

// True when the file may be replaced: missing, or writable by this user and
// locked by no other holder.
PLATFORM_EXPORT bool FileReplaceable(const std::string& path);

// Copies a regular file durably: a temporary file beside `to`, synced, given
// `mode`, renamed over `to`, the folder synced. False on any failure, `to`
// then untouched.
PLATFORM_EXPORT bool CopyFileDurably(const std::string& from, const std::string& to, uint32_t mode);

// True when a kit waits in `kit_folder` (its manifest is there) and its
// release is not marked installed in `system_folder`.
PLATFORM_EXPORT bool KitWaiting(const std::string& kit_folder, const std::string& system_folder);

}  // namespace lumora
