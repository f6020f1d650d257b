// Edit controls' text limit, kept in the window's record (see
// edit_control.h).
#include "platform/controls/edit_control.h"

#include <mutex>

#include "platform/windows/window_internal.h"

namespace lumora {

void SetEditTextLimit(HWND edit, UINT chars) {
  auto rec = internal::FindRecord(edit);
  if (!rec) return;
  std::lock_guard<std::mutex> l(internal::g_windows_mu);
  rec->text_limit = chars;
}

UINT GetEditTextLimit(HWND edit) {
  auto rec = internal::FindRecord(edit);
  if (!rec) return 0;
  std::lock_guard<std::mutex> l(internal::g_windows_mu);
  return rec->text_limit;
}

std::string TypedText(HWND edit, std::string text) {
  const UINT limit = GetEditTextLimit(edit);
  if (limit != 0 && text.size() > limit) text.resize(limit);
  return text;
}

}  // namespace lumora
