// Shown on a page, else handed over (see show_or_hand_over.h).
#include "platform/view/show_or_hand_over.h"

#include "platform/windows/window_endpoint.h"

namespace lumora::view {

Reached ShowOnPageOrHandOver(HWND window, const std::function<void()>& close,
                             const std::function<bool()>& hand_over, uint32_t timeout_ms) {
  if (window != 0) {
    // A view of another process reaches the window through its endpoint.
    PublishWindow(window);
    if (AwaitTakeUp(window, timeout_ms)) return Reached::kPage;
    if (close) close();
  }
  return hand_over() ? Reached::kOwnProgram : Reached::kNowhere;
}

}  // namespace lumora::view
