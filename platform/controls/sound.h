// Sounds. A sound is a file that the desktop's player plays: the first of
// paplay and canberra-gtk-play found on PATH. Where neither is installed,
// or the name is no absolute path of a regular file, nothing is played;
// that is no error to the caller, which goes on as after a played sound.
//
// Tests set the process's sound recorder: every request is then handed to
// it and no player runs.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/export.h"
#include "platform/win_types.h"

constexpr DWORD SND_SYNC = 0x0000;
constexpr DWORD SND_ASYNC = 0x0001;
constexpr DWORD SND_NODEFAULT = 0x0002;
constexpr DWORD SND_FILENAME = 0x00020000;

// Plays `sound` (a file name) and returns TRUE when a player started on it.
// With SND_ASYNC it returns at once; otherwise it waits for the player.
// `module` is unused.
PLATFORM_EXPORT BOOL PlaySound(const char* sound, void* module, DWORD flags);

namespace lumora {

struct SoundRequest {
  std::string sound;
  DWORD flags = 0;
};

// Empty: requests go to the player.
using SoundRecorder = std::function<void(const SoundRequest&)>;
PLATFORM_EXPORT void SetSoundRecorder(SoundRecorder recorder);

// The player's argument vector for `file`, or empty when no player is
// installed. `file` is an absolute path, so no player reads it as an option.
PLATFORM_EXPORT std::vector<std::string> SoundPlayerArgs(const std::string& file);

}  // namespace lumora
