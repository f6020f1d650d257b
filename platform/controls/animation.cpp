// Animation controls: the state of each open control, by handle.
#include "platform/controls/animation.h"

#include <map>
#include <mutex>

#include "platform/windows/window.h"

namespace lumora {
namespace {

std::mutex g_animation_mu;
std::map<HWND, AnimationState>* g_states = new std::map<HWND, AnimationState>;  // guarded

std::string Shown(const AnimationState& s) {
  if (s.file.empty()) return {};
  const size_t slash = s.file.find_last_of("/\\");
  const std::string name = slash == std::string::npos ? s.file : s.file.substr(slash + 1);
  return name + (s.playing ? " (playing)" : " (stopped)");
}

// Applies `change` to the control's state and shows the result.
template <typename Change>
BOOL Update(HWND control, Change change) {
  if (!IsWindow(control)) return FALSE;
  std::string text;
  {
    std::lock_guard<std::mutex> l(g_animation_mu);
    AnimationState& s = (*g_states)[control];
    const bool changed = change(s);
    text = Shown(s);
    if (s.file.empty()) g_states->erase(control);
    if (!changed) return FALSE;
  }
  SetWindowText(control, text.c_str());
  return TRUE;
}

}  // namespace

AnimationState GetAnimationState(HWND control) {
  std::lock_guard<std::mutex> l(g_animation_mu);
  auto it = g_states->find(control);
  return it == g_states->end() ? AnimationState{} : it->second;
}

}  // namespace lumora

BOOL Animate_Open(HWND control, const char* file) {
  const std::string name = file == nullptr ? std::string() : std::string(file);
  return lumora::Update(control, [&](lumora::AnimationState& s) {
    s = lumora::AnimationState{};
    s.file = name;
    return true;
  });
}

BOOL Animate_Play(HWND control, UINT from, UINT to, UINT repeat) {
  return lumora::Update(control, [&](lumora::AnimationState& s) {
    if (s.file.empty()) return false;
    s.playing = true;
    s.from = from;
    s.to = to;
    s.repeat = repeat;
    return true;
  });
}

BOOL Animate_Stop(HWND control) {
  return lumora::Update(control, [](lumora::AnimationState& s) {
    s.playing = false;
    return true;
  });
}

BOOL Animate_Close(HWND control) { return Animate_Open(control, nullptr); }
