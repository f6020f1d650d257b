// The push and update engine's calls, libtideEngine.so. No push server and
// no push data exist here: the engine installs update kits (through
// platform/kit_install.h), reads their versions and records failures.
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
#pragma once

#include <cstdint>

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

// Installs the waiting kit: 0, or an error code of platform/kit_install.h.
TIDE_EXPORT int pushApiStaticInstall();

// The file that the calling thread's last pushApiStaticInstall failed on.
TIDE_EXPORT const char* pushGetLastFile();

// Records a failure in the log folder's "tideEngine.log". `env` is the
// caller's install environment; the engine finds its folders itself.
TIDE_EXPORT void pushTrace(const void* env, const char* text, int code);

// Removes the engine's own data; there is none here.
TIDE_EXPORT void pushUinstall();
}
