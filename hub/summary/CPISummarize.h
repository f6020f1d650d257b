// CPISummarize: the bar's summarize command. It writes the summary page of
// the current page to a new temporary file and opens that file in the
// browser; it also gives find-similar the key phrases of a page file. The
// work apart from the browser is the summarizer's.
#pragma once

#include "hub/commands/CPCPlugIn.h"
#include "hub/commands/KeyPhraseSource.h"
#include "hub/summary/ASummarizer.h"

class CPISummarize : public CPCPlugIn, public KeyPhraseSource {
 public:
  // True when the summary page was written and opened; false, after saying
  // why, when the page has no local file, no temporary file can be named,
  // the page cannot be summarized or written, or it cannot be opened.
  bool Go(HWND window) override;

  int GetKeyPhrases(const char* path, int wanted, CStringArray& phrases) override;

  ASummarizer& Summarizer() { return summarizer_; }

 private:
  ASummarizer summarizer_;
};
