// Sounds: requests reach the recorder when one is set; otherwise only an
// absolute path of a regular file reaches a player, the first installed one.
#include "platform/controls/sound.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/testing/test_root.h"

namespace lumora {
namespace {

// Sets PATH for its scope.
class ScopedPath {
 public:
  explicit ScopedPath(const std::string& path) {
    if (const char* old = getenv("PATH")) old_ = old;
    setenv("PATH", path.c_str(), 1);
  }
  ~ScopedPath() {
    if (old_) {
      setenv("PATH", old_->c_str(), 1);
    } else {
      unsetenv("PATH");
    }
  }

 private:
  std::optional<std::string> old_;
};

void MakeProgram(const std::string& path) {
  std::ofstream(path) << "#!/bin/sh\nexit 0\n";
  chmod(path.c_str(), 0700);
}

TEST(SoundTest, RecorderSeesEveryRequest) {
  std::vector<SoundRequest> seen;
  SetSoundRecorder([&](const SoundRequest& r) { seen.push_back(r); });
  EXPECT_TRUE(PlaySound("BadSoundName", nullptr, SND_ASYNC));
  SetSoundRecorder(nullptr);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].sound, "BadSoundName");
  EXPECT_EQ(seen[0].flags, SND_ASYNC);
}

TEST(SoundTest, PlayerIsTheFirstInstalledAndOnlyFilesArePlayed) {
  const std::string bin = testing::TestRoot() + "/players";
  mkdir(bin.c_str(), 0700);
  const std::string wav = testing::TestRoot() + "/done.wav";
  std::ofstream(wav) << "RIFF";
  {
    ScopedPath path(bin);
    EXPECT_TRUE(SoundPlayerArgs(wav).empty());
    EXPECT_FALSE(PlaySound(wav.c_str(), nullptr, SND_SYNC));  // nothing installed
    MakeProgram(bin + "/canberra-gtk-play");
    EXPECT_EQ(SoundPlayerArgs(wav), (std::vector<std::string>{"canberra-gtk-play", "-f", wav}));
    MakeProgram(bin + "/paplay");
    EXPECT_EQ(SoundPlayerArgs(wav), (std::vector<std::string>{"paplay", wav}));
    const struct {
      std::string name;
      BOOL played;
    } cases[] = {{wav, TRUE},
                 {"BadSoundName", FALSE},
                 {"done.wav", FALSE},
                 {testing::TestRoot(), FALSE},
                 {wav + ".missing", FALSE}};
    for (const auto& c : cases) {
      SCOPED_TRACE(c.name);
      EXPECT_EQ(PlaySound(c.name.c_str(), nullptr, SND_SYNC), c.played);
    }
  }
}

}  // namespace
}  // namespace lumora
