// The indexer's application object (see brindo_app.h).
#include "indexer/brindo_app.h"

#include <cstdio>
#include <cstdlib>
#include <new>

#include "common/TIVLog.h"
#include "common/common_library.h"
#include "common/process_lookup.h"
#include "index/AIdxException.h"
#include "indexer/brindo_strings.h"
#include "indexer/disk_full.h"
#include "platform/controls/message_box.h"
#include "platform/kernel/sync.h"
#include "platform/windows/window.h"

namespace brindo {

namespace {

constexpr char kFatalFallback[] =
    "A fatal indexing error occurred.  If the problem persists contact support.\n\nClick on OK to "
    "exit Lumora Trovix Indexer.";
constexpr size_t kFaultTextMax = 512;

// `format` with "%1!s!" and "%2!s!" replaced by the two texts, in one pass
// so that an insert is never read as a place holder.
std::string Insert(const std::string& format, const std::string& one, const std::string& two) {
  std::string out;
  for (size_t i = 0; i < format.size(); ++i) {
    if (format.compare(i, 5, "%1!s!") == 0) {
      out += one;
      i += 4;
    } else if (format.compare(i, 5, "%2!s!") == 0) {
      out += two;
      i += 4;
    } else {
      out += format[i];
    }
  }
  return out;
}

}  // namespace

CBrindoApp::~CBrindoApp() {
  if (mutex_) ReleaseMutex(mutex_.get());
  FreeIndexerLanguage();
}

std::string CBrindoApp::FatalText(const std::string& fault_text, bool memory) {
  if (memory) return IndexerString(kStrOutOfMemory);
  if (fault_text.empty()) return kFatalFallback;
  return Insert(IndexerString(kStrFatalFormat), fault_text.substr(0, kFaultTextMax - 1),
                IndexerString(kStrAppName));
}

int CBrindoApp::CrawlExitCode(const CrawlEnd& end) {
  if (end.disk_full) return kExitDiskFull;
  // Not done: whoever started it must not take the index as complete.
  if (end.stopped) return kExitStopped;
  if (end.failed != 0) return kExitDocumentsFailed;
  return kExitOk;
}

void CBrindoApp::Fatal(const std::string& fault_text, bool memory, int code) {
  MessageBox(0, FatalText(fault_text, memory).c_str(), IndexerString(kStrAppName),
             MB_OK | MB_ICONERROR | MB_TASKMODAL | MB_TOPMOST | MB_SETFOREGROUND);
  // Other threads may still run: end without running destructors. The
  // mutex dies with the process.
  std::fflush(stdout);
  std::fflush(stderr);
  std::_Exit(code);
}

int CBrindoApp::Run(BrindoOptions options) {
  LoadIndexerLanguage();
  WORDENUM_VECTORS words{};
  if (!GetWordEnumPointers(&words)) return kExitNoWordProcs;

  mutex_.reset(CreateMutex(nullptr, FALSE, kAppName));
  if (!mutex_) return kExitOtherInstance;
  const DWORD wait = WaitForSingleObject(mutex_.get(), 0);
  if (wait != WAIT_OBJECT_0 && wait != WAIT_ABANDONED) {
    second_instance_ = false;
    if (HWND other = FindWindow(nullptr, kAppName)) {
      second_instance_ = true;
      if (IsIconic(other)) ShowWindow(other, SW_RESTORE);
    }
    mutex_.reset();
    return kExitOtherInstance;
  }

  GetProcHandleFromNameInit();
  CIndex::SetWordVectors(words);
  CIndex::SetBlank(IndexerString(kStrBlank));
  CIndex::SetFatalHandler([](const std::string& text, bool disk_full) {
    Fatal(text, false, disk_full ? kExitDiskFull : kExitFatal);
  });

  int code = kExitOk;
  bool clean = true;
  {
    CBrindoDlg dlg(std::move(options));
    try {
      dlg.DoModal();
    } catch (AIdxException* e) {
      const bool disk_full = indexer::IsDiskFullFault(*e);
      Fatal(indexer::FaultText(*e, indexer::IndexFolderOrDefault("")), e->m_kind == 10,
            disk_full ? kExitDiskFull : kExitFatal);
    } catch (const std::bad_alloc&) {
      Fatal("", true);
    }
    clean = dlg.runs_ended_cleanly();
    crawl_end_ = dlg.crawl_end();
    if (crawl_end_.ended) code = CrawlExitCode(crawl_end_);
  }
  GetProcHandleFromNameDeinit();
  if (!clean) {
    // A run outlived the quit's bound: its thread still uses the process.
    std::fflush(stdout);
    std::_Exit(code);
  }
  return code;
}

}  // namespace brindo
