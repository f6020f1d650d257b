// Animation controls: open, play and stop are state that the control's text
// shows; playing needs an open clip, and closing forgets it.
#include "platform/controls/animation.h"

#include <gtest/gtest.h>

#include "platform/windows/window.h"

namespace {

TEST(AnimationTest, OpenPlayStopAndCloseAreShownInTheText) {
  const HWND control = CreateWindowEx(0, "SysAnimate32", "", 0, 0, 0, 0, 0, 0, 0);
  ASSERT_NE(control, 0u);
  EXPECT_FALSE(Animate_Play(control, 0, kAnimateAllFrames, kAnimateForever));  // nothing open
  struct Step {
    const char* what;
    BOOL result;
    const char* text;
    bool playing;
  };
  const Step steps[] = {{"open", TRUE, "brindo.avi (stopped)", false},
                        {"play", TRUE, "brindo.avi (playing)", true},
                        {"stop", TRUE, "brindo.avi (stopped)", false},
                        {"play", TRUE, "brindo.avi (playing)", true},
                        {"open", TRUE, "brindo.avi (stopped)", false},
                        {"close", TRUE, "", false},
                        {"play", FALSE, "", false}};
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    const std::string what = s.what;
    BOOL result = FALSE;
    if (what == "open") result = Animate_Open(control, "/opt/app/brindo.avi");
    if (what == "play") result = Animate_Play(control, 0, kAnimateAllFrames, kAnimateForever);
    if (what == "stop") result = Animate_Stop(control);
    if (what == "close") result = Animate_Close(control);
    EXPECT_EQ(result, s.result);
    char text[64] = {};
    GetWindowText(control, text, sizeof text);
    EXPECT_STREQ(text, s.text);
    EXPECT_EQ(lumora::GetAnimationState(control).playing, s.playing);
  }
  DestroyWindow(control);
  EXPECT_FALSE(Animate_Open(control, "brindo.avi"));
}

}  // namespace
