// CBrindoApp: the indexer program's application object. It sets up the
// word procedures and the blank text for the runs, takes the single-instance
// mutex "Lumora Trovix Indexer" (a second start restores the first
// instance's window when it is minimised and ends), runs the main dialog
// until it ends, and holds the fatal handler.
//
// Exit codes: 0 normal end (quit, exit, a silent or --crawl index done),
// 1 another instance runs, 2 the word procedures are missing, 3 a fatal
// index or memory fault, 4 the disk of the index folder is full (an index
// write failed for want of space, or a --crawl met the disk floor), 5 a
// --crawl ended with documents it could not index, 6 a --crawl stopped by a
// quit (Ctrl-C) before its end: what it indexed is kept, and the next crawl
// goes on from there.
#pragma once

#include <string>

#include "indexer/brindo_dlg.h"
#include "platform/kernel/unique_handle.h"
#include "platform/win_types.h"

namespace brindo {

inline constexpr int kExitOk = 0;
inline constexpr int kExitOtherInstance = 1;
inline constexpr int kExitNoWordProcs = 2;
inline constexpr int kExitFatal = 3;
inline constexpr int kExitDiskFull = 4;
inline constexpr int kExitDocumentsFailed = 5;
inline constexpr int kExitStopped = 6;

class CBrindoApp {
 public:
  CBrindoApp() = default;
  ~CBrindoApp();
  CBrindoApp(const CBrindoApp&) = delete;
  CBrindoApp& operator=(const CBrindoApp&) = delete;

  // Runs the program; returns its exit code.
  int Run(BrindoOptions options);

  // How the program's crawl ended (crawl_only), once Run has returned.
  const CrawlEnd& crawl_end() const { return crawl_end_; }
  // The exit code of a crawl_only program whose crawl ended so.
  static int CrawlExitCode(const CrawlEnd& end);

  // The message of a fatal fault: an index library fault's text formatted
  // into "%1!s!\n\nClick on OK to exit %2!s!.", or the memory message.
  static std::string FatalText(const std::string& fault_text, bool memory);
  // Shows the fatal message and ends the process with `code` (kExitFatal,
  // or kExitDiskFull for a full disk); nothing is saved. Any thread may
  // call it.
  [[noreturn]] static void Fatal(const std::string& fault_text, bool memory, int code = kExitFatal);

 private:
  lumora::UniqueHandle mutex_;  // this user's one indexer, held while it runs
  bool second_instance_ = false;
  CrawlEnd crawl_end_;
};

}  // namespace brindo
