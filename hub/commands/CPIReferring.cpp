// The command that finds the pages linking to this one; see CPIReferring.h.
#include "hub/commands/CPIReferring.h"

#include "applib/CCgiText.h"
#include "hub/commands/command_strings.h"
#include "hub/commands/search_url.h"
#include "platform/controls/message_box.h"

bool CPIReferring::Go(HWND window) {
  CPCPlugIn::Go(window);
  CString url, text;
  if (!GetPageURL(url) || !ReferringQuery(url, text) ||
      !OpenQuery(CCgiText::GetEncodedText(text, 0), true, false)) {
    MessageBox(window, CommandString(IDS_NO_REFERRING), nullptr, MB_OK);
    return false;
  }
  if (bar_ != nullptr) bar_->ShowQuery(text);
  return true;
}
