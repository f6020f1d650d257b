// The push and update engine's calls, libtideEngine.so. No push server and
// no push data exist here: the engine installs update kits (through
// platform/kit/kit_install.h), reads their versions and records failures.
//
// It finds the installation in the settings store: AppPath (the program
// folder) and BasePath (kit folder "cd", log folder "logs") of the product
// root. Each call first undoes an unfinished kit installation.
//
// Version block of pushGetIPVN (little-endian):
//   0  size    u32  bytes of the whole block
//   4  format  u16  kPushIpvnFormat
//   6  version text of the notes file's "version" line, then a NUL
// The block stays valid until the calling thread's next pushGetIPVN.
//
// AEncryptFile is the engine's encrypted append-only file. The real engine
// keeps such a file in an enciphered form of its own whose key it holds;
// no key exists here, so this stand-in appends each text exactly as given,
// unenciphered, to a file of mode 0600 (owner only), one write under an
// exclusive lock per text, so texts of several threads or processes never
// mix.
#pragma once

#include <cstdint>
#include <string>

#include "platform/files/fd.h"

#define TIDE_EXPORT __attribute__((visibility("default")))

inline constexpr uint16_t kPushIpvnFormat = 1;
inline constexpr int kPushAutoUpgradeFlag = 4;  // install flags bit 2

extern "C" {

// 1 when the kit of `kit_notes` may be installed without asking: the flags
// ask for automatic upgrades, or the two versions differ only in their last
// dot-separated part. 0 otherwise (also when a version cannot be read).
TIDE_EXPORT int pushApiCheckIPVN(const char* installed_notes, const char* kit_notes, int flags);

// The version block of a notes file, or null when it has no version.
TIDE_EXPORT const unsigned char* pushGetIPVN(const char* notes);

// Installs the waiting kit: 0, or an error code of platform/kit/kit_install.h.
TIDE_EXPORT int pushApiStaticInstall();

// The file that the calling thread's last pushApiStaticInstall failed on.
TIDE_EXPORT const char* pushGetLastFile();

// Records a failure in the log folder's "tideEngine.log". `env` is the
// caller's install environment; the engine finds its folders itself.
TIDE_EXPORT void pushTrace(const void* env, const char* text, int code);

// Removes the engine's own data; there is none here.
TIDE_EXPORT void pushUinstall();
}

class TIDE_EXPORT AEncryptFile {
 public:
  // Opens `path` for appending, creating it with mode 0600. `usage` and
  // `identifier` name the file to the engine; `block_size` and `max_size`
  // are the engine's sizes for its enciphered form, which the stand-in has
  // no use for. Throws CFileException when the file cannot be opened.
  AEncryptFile(const std::string& path, int usage, int identifier, unsigned long block_size,
               unsigned long max_size);
  ~AEncryptFile() = default;
  AEncryptFile(const AEncryptFile&) = delete;
  AEncryptFile& operator=(const AEncryptFile&) = delete;

  // Appends `text` whole. Throws CFileException when it cannot.
  AEncryptFile& operator<<(const std::string& text);

 private:
  const std::string path_;
  lumora::UniqueFd fd_;
};
