// ASummarizer: the summarize command's work apart from the browser: the
// summary page of a page file written to an output file, the page's title,
// and the key phrases that find-similar asks for. The options and the
// engine are made on first need and kept; each run makes a new output
// writer, source, string writer and style.
//
// Failures are shown in message boxes owned by the command's window.
#pragma once

#include <memory>

#include "hub/summary/ASummaryEngine.h"
#include "hub/summary/ASummaryOptions.h"
#include "hub/summary/output_writers.h"
#include "platform/mfc/CString.h"
#include "platform/mfc/CStringArray.h"
#include "platform/win_types.h"

class ASummarizer {
 public:
  ASummarizer();
  ASummarizer(const ASummarizer&) = delete;
  ASummarizer& operator=(const ASummarizer&) = delete;
  ~ASummarizer();

  void SetWindow(HWND window) { window_ = window; }
  // The address the page's heading links to.
  void SetPageURL(const CString& url) { page_url_ = url; }
  // The page URL as the heading shows it: a trailing "/" dropped, decoded.
  static CString HeadingURL(const CString& page_url);

  // With the bar's settings (by sentences or by percent), else with this
  // object's own numbers.
  bool SummarizeToFile(const char* page_file, const char* output_path, bool use_bar_settings);
  // False (message 501) for an empty name, an engine that will not set up,
  // or an output file that cannot be made; the result of writing the page.
  bool Summarize(const char* page_file, int sentences, int percent, const char* output_path);
  // n > 0: n sentences, else 1; percent 0.
  void SetSentences(int n);
  // Below 1: percent 1; else up to 100; sentences 0.
  void SetPercent(int p);
  int Sentences() const { return sentences_; }
  int Percent() const { return percent_; }

  bool EnsureEngine();
  bool WriteSummaryPage(const char* page_file);
  // The style's sentences: the wanted number plus the title sentence, or the
  // percent of the sentences after the title, whichever is more; at most
  // all.
  bool WriteSentences(OutputStyleAbstract& style);
  // The text of the page's first title element; false when it was not
  // closed (the text read so far is kept) or the file cannot be opened.
  static bool GetTitle(const char* page_file, CString& title);
  // The number of key phrases placed in `phrases`; 0 on any failure.
  int GetKeyPhrases(const char* path, int wanted, CStringArray& phrases);

  ASummaryOptions* Options() const { return options_.get(); }
  ASummaryEngine* Engine() const { return engine_.get(); }

 private:
  void Show(const CString& text);

  HWND window_ = 0;
  std::unique_ptr<ASummaryOptions> options_;
  std::unique_ptr<ASummaryEngine> engine_;
  std::unique_ptr<OutputCharAscii> output_;
  int sentences_ = 5;
  int percent_ = 0;
  CString page_url_;
};
