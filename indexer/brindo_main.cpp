// TIV_BRINDO: the indexer program.
//
//   TIV_BRINDO [-setup | -safull | -sainc]   the resident indexer
//   TIV_BRINDO --serve     the resident indexer; prints
//                          "Settings at http://127.0.0.1:PORT/" once its
//                          window view listens, then, once its search
//                          server answers, starts the toolbar program as
//                          the start-up does (start_procs: unless the bar's
//                          "cStartZentaBar" is other than 1) and prints
//                          "Search at http://127.0.0.1:PORT/?req=d"
//   TIV_BRINDO --crawl     one update crawl at full speed with a progress
//                          line, then the program ends; it ends with 0
//                          only after "Crawl complete: ...", with 4 when
//                          the disk of the index folder is full (told on
//                          stderr), 5 when documents could not be
//                          indexed and 6 when Ctrl-C stopped it
//   TIV_BRINDO --setup [--mail=FOLDER | --no-mail] [FOLDER...]
//                          writes the settings of a first run (the folders
//                          to index, default the home folder; the mail
//                          stores found, the Thunderbird profile's mail
//                          and the Maildir, FOLDER standing for the one of
//                          its kind; or no mail)
//
// Ctrl-C and SIGTERM quit as the quit message does.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "applib/AProcessControl.h"
#include "indexer/brindo_app.h"
#include "indexer/brindo_setup.h"
#include "indexer/brindo_signals.h"
#include "indexer/disk_full.h"
#include "platform/files/fs.h"
#include "platform/files/paths.h"
#include "platform/kernel/time_zone.h"
#include "platform/mfc/CException.h"
#include "platform/shell/show_copy.h"

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: TIV_BRINDO [-setup|-safull|-sainc] | --serve | --crawl | --setup "
               "[--mail=FOLDER|--no-mail] [FOLDER...]\n");
  return 64;
}

// The copies of mail and attachments handed to other programs go once
// they are five minutes old; the indexer prunes them as it starts and as
// it ends, so that none outlives a stop and a start. Without a runtime
// folder there are no copies to prune.
void PruneShowings() {
  try {
    lumora::PruneShowFolders();
  } catch (const CFileException&) {
  }
}

std::string ProgramFolder() {
  const std::string self = lumora::ModuleFileName(nullptr);
  const size_t slash = self.rfind('/');
  return slash == std::string::npos ? lumora::CurrentDir() : self.substr(0, slash);
}

}  // namespace

int main(int argc, char** argv) {
  lumora::AdoptInstallRoot(argv);
  // The crawl converts a date per message: the zone is read once (again
  // at each crawl's start when it changed), before any thread and after
  // the start again that adopting the root may make.
  lumora::PinLocalZone();
  std::vector<std::string> args(argv + 1, argv + argc);
  brindo::BrindoOptions options;

  if (!args.empty() && args[0] == "--setup") {
    std::vector<std::string> folders;
    const char* home = std::getenv("HOME");
    brindo::MailChoice mail;
    if (home != nullptr) mail.home = home;
    if (const char* maildir = std::getenv("MAILDIR")) mail.maildir = maildir;
    for (size_t i = 1; i < args.size(); ++i) {
      if (args[i] == "--no-mail") {
        mail.kind = brindo::MailChoice::kNone;
      } else if (args[i].compare(0, 7, "--mail=") == 0) {
        mail.kind = brindo::MailChoice::kFolder;
        mail.folder = args[i].substr(7);
      } else {
        folders.push_back(args[i]);
      }
    }
    if (folders.empty()) {
      if (home == nullptr || *home == '\0') return Usage();
      folders.push_back(home);
    }
    std::string error;
    if (brindo::Setup(folders, ProgramFolder(), mail, &error) != 0) {
      std::fprintf(stderr, "TIV_BRINDO: %s\n", error.c_str());
      return 1;
    }
    return 0;
  }
  const auto start = std::chrono::steady_clock::now();
  // Any other command line (the start-up program hands on its own, switches
  // and all) starts the resident indexer with it; the indexer reads the
  // switches it knows from it.
  const bool mode = args.size() == 1 && (args[0] == "--serve" || args[0] == "--crawl");
  if (!mode) {
    for (const std::string& a : args) {
      if (!options.command_line.empty()) options.command_line += ' ';
      options.command_line += a;
    }
  } else {
    const std::string& a = args[0];
    if (a == "--serve") {
      options.on_serving = [](uint16_t port) {
        // The start-up's own rule; from the indexer it starts only the bar,
        // which then finds a server that answers. A bar already running
        // keeps its place: the second start only brings it forward.
        if (start_procs(nullptr) == 0) {
          std::fprintf(stderr, "TIV_BRINDO: the toolbar program could not be started\n");
        }
        std::printf("Search at http://127.0.0.1:%u/?req=d\n", static_cast<unsigned>(port));
        std::fflush(stdout);
      };
      options.on_view = [](uint16_t port) {
        std::printf("Settings at http://127.0.0.1:%u/\n", static_cast<unsigned>(port));
        std::fflush(stdout);
      };
    } else if (a == "--crawl") {
      options.crawl_only = true;
      options.progress_ms = 1000;
      options.on_progress = [](const CIndex::Progress& p, bool done) {
        if (done) return;  // the crawl's end tells the last figures
        std::printf("\rIndexing: %u documents, %u words", p.documents, p.words);
        std::fflush(stdout);
      };
      options.on_crawl_end = [start](const brindo::CrawlEnd& end) {
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(
                                 std::chrono::steady_clock::now() - start)
                                 .count();
        const char* outcome = end.complete()                 ? "Crawl complete"
                              : end.stopped || end.disk_full ? "Crawl stopped"
                                                             : "Crawl incomplete";
        std::printf("\r%s: %u documents, %u words in %lld s", outcome, end.progress.documents,
                    end.progress.words, static_cast<long long>(seconds));
        if (end.failed != 0) {
          std::printf("; %u documents could not be indexed (see the log)", end.failed);
        }
        std::printf("\n");
        std::fflush(stdout);
        if (end.disk_full) {
          std::fprintf(
              stderr, "TIV_BRINDO: %s Free up some disk space.\n",
              indexer::DiskFullText(end.index_folder, end.free_bytes, kDiskFloorBytes).c_str());
        }
      };
    }
  }

  brindo::InstallQuitSignals();
  options.on_window = [](HWND window) { brindo::SetQuitTarget(window); };
  PruneShowings();
  brindo::CBrindoApp app;
  const int code = app.Run(std::move(options));
  brindo::RemoveQuitSignals();
  PruneShowings();
  if (code == brindo::kExitOtherInstance) {
    std::fprintf(stderr, "TIV_BRINDO: the indexer is already running\n");
  }
  return code;
}
