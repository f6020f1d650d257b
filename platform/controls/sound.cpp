// Sounds through the desktop's player (see sound.h).
#include "platform/controls/sound.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <mutex>

#include "platform/kernel/process.h"

namespace lumora {
namespace {

constexpr DWORD kSyncWaitMs = 30000;

std::mutex g_sound_mu;
SoundRecorder* g_recorder = new SoundRecorder;  // guarded by g_sound_mu

bool OnPath(const std::string& name) {
  const char* path = getenv("PATH");
  if (path == nullptr) return false;
  std::string dirs = path;
  size_t at = 0;
  while (at <= dirs.size()) {
    size_t end = dirs.find(':', at);
    if (end == std::string::npos) end = dirs.size();
    const std::string dir = dirs.substr(at, end - at);
    if (!dir.empty() && access((dir + "/" + name).c_str(), X_OK) == 0) return true;
    at = end + 1;
  }
  return false;
}

bool IsPlayableFile(const std::string& file) {
  struct stat st;
  return !file.empty() && file[0] == '/' && stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

void SetSoundRecorder(SoundRecorder recorder) {
  std::lock_guard<std::mutex> l(g_sound_mu);
  *g_recorder = std::move(recorder);
}

std::vector<std::string> SoundPlayerArgs(const std::string& file) {
  if (OnPath("paplay")) return {"paplay", file};
  if (OnPath("canberra-gtk-play")) return {"canberra-gtk-play", "-f", file};
  return {};
}

}  // namespace lumora

BOOL PlaySound(const char* sound, void* /*module*/, DWORD flags) {
  if (sound == nullptr) return FALSE;
  lumora::SoundRecorder recorder;
  {
    std::lock_guard<std::mutex> l(lumora::g_sound_mu);
    recorder = *lumora::g_recorder;
  }
  if (recorder) {
    recorder({sound, flags});
    return TRUE;
  }
  if (!lumora::IsPlayableFile(sound)) return FALSE;
  const std::vector<std::string> argv = lumora::SoundPlayerArgs(sound);
  if (argv.empty()) return FALSE;
  auto player = lumora::Process::Start(argv);
  if (!player) return FALSE;
  // A player let go is reaped when it ends.
  if ((flags & SND_ASYNC) == 0) player->Wait(lumora::kSyncWaitMs);
  return TRUE;
}
