// The bar's summarize command; see CPISummarize.h.
#include "hub/summary/CPISummarize.h"

#include "hub/commands/CommandHost.h"
#include "hub/commands/command_strings.h"
#include "platform/controls/message_box.h"

bool CPISummarize::Go(HWND window) {
  CPCPlugIn::Go(window);
  summarizer_.SetWindow(window);
  CString page_file;
  if (!GetPageFile(page_file)) {
    MessageBox(window, CommandString(IDS_NOT_SUMMARIZED), nullptr, MB_OK);
    return false;
  }
  CString url;
  GetPageURL(url);
  summarizer_.SetPageURL(ASummarizer::HeadingURL(url));
  CString output;
  if (!CommandsHost().NewTempFileName(output)) {
    MessageBox(window, CommandString(IDS_NO_TEMP_FOLDER), nullptr, MB_OK);
    return false;
  }
  // The summarizer has said why when it fails.
  if (!summarizer_.SummarizeToFile(page_file, output, true)) return false;
  CString file_url;
  file_url.Format("file://%s", static_cast<const char*>(output));
  // Not a search: the URL is opened as it stands.
  if (!OpenQuery(file_url, false, false)) {
    MessageBox(window, CommandString(IDS_NOT_SUMMARIZED), nullptr, MB_OK);
    return false;
  }
  return true;
}

int CPISummarize::GetKeyPhrases(const char* path, int wanted, CStringArray& phrases) {
  return summarizer_.GetKeyPhrases(path, wanted, phrases);
}
