// The command that finds more pages of this server; see CPISiteURLs.h.
#include "hub/commands/CPISiteURLs.h"

#include "applib/CCgiText.h"
#include "hub/commands/command_strings.h"
#include "hub/commands/search_url.h"
#include "platform/controls/message_box.h"

bool CPISiteURLs::Go(HWND window) {
  CPCPlugIn::Go(window);
  CString url, text;
  if (!GetPageURL(url) || !SiteQuery(url, text) ||
      !OpenQuery(CCgiText::GetEncodedText(text, 0), true, false)) {
    MessageBox(window, CommandString(IDS_NO_SITE_PAGES), nullptr, MB_OK);
    return false;
  }
  return true;
}
