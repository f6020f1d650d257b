// Edit controls' text limit, kept in the window's record (see
// edit_control.h).
#include "platform/controls/edit_control.h"

#include <algorithm>
#include <mutex>

#include "platform/controls/controls.h"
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
  UINT limit = 0;
  bool one_line = true;
  if (auto rec = internal::FindRecord(edit)) {
    std::lock_guard<std::mutex> l(internal::g_windows_mu);
    limit = rec->text_limit;
    one_line = rec->class_name != "Edit" || (rec->style & ES_MULTILINE) == 0;
  }
  if (one_line) {
    // Enter in a one-line field types nothing; a pasted text keeps its
    // first line.
    text.resize(std::min(text.size(), text.find_first_of("\r\n")));
    if (limit == 0) limit = kDefaultEditTextLimit;
  }
  if (limit != 0 && text.size() > limit) text.resize(limit);
  return text;
}

}  // namespace lumora
