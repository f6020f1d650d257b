// Animation controls (class "SysAnimate32") as a model: which clip is open
// and whether it plays, with its frame range and repeat count. Nothing is
// drawn and the clip is never read; the control's text says what a person
// would see ("brindo.avi (playing)"), so that a view of the window shows it.
#pragma once

#include <string>

#include "platform/export.h"
#include "platform/win_types.h"

constexpr UINT kAnimateAllFrames = 0xFFFF;    // `to`: the clip's last frame
constexpr UINT kAnimateForever = 0xFFFFFFFF;  // `repeat`: until stopped

// Each returns FALSE when `control` is no window. Opening stops a clip that
// played; a null or empty `file` closes the control.
PLATFORM_EXPORT BOOL Animate_Open(HWND control, const char* file);
// FALSE also when no clip is open.
PLATFORM_EXPORT BOOL Animate_Play(HWND control, UINT from, UINT to, UINT repeat);
PLATFORM_EXPORT BOOL Animate_Stop(HWND control);
PLATFORM_EXPORT BOOL Animate_Close(HWND control);

namespace lumora {

struct AnimationState {
  std::string file;  // empty: no clip open
  bool playing = false;
  UINT from = 0;
  UINT to = 0;
  UINT repeat = 0;
};

// The control's state; a closed one for a control never opened.
PLATFORM_EXPORT AnimationState GetAnimationState(HWND control);

}  // namespace lumora
