// Request files behind the links of offline pages: the launcher's ".trovix"
// files, made in the data folder's "other" folder with the prefix "LMT".
// Their format is applib/request_file_codec.h, which the launcher reads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

#include "applib/request_file_codec.h"
#include "dispatcher/export.h"
#include "platform/mfc/CString.h"

class ATempFileNamer;

// The most request files kept at once: more than one page's links.
inline constexpr size_t kMaxRequestFiles = 1024;

// The request files one server has made. Thread-safe: mu_ guards all of it.
class DISPATCHER_EXPORT RequestFileNamer {
 public:
  RequestFileNamer();
  ~RequestFileNamer();
  RequestFileNamer(const RequestFileNamer&) = delete;
  RequestFileNamer& operator=(const RequestFileNamer&) = delete;

  // The request file for (kind, text): its path, or empty when it could not
  // be made. The same request gets the file made for it before, so a page
  // shown again makes no new files; when a new file would pass
  // kMaxRequestFiles, the least recently used one is removed (a link to it
  // then does nothing). The first call for a data folder deletes the
  // request files of earlier runs.
  CString Write(uint32_t kind, const CString& text);
  // Whether result links may become request files: the bar's
  // "DisableOfflineFile" is 0 or missing (read at the first call).
  bool OfflineFilesAllowed();

 private:
  using Order = std::list<std::pair<std::string, std::string>>;  // (bytes, path)

  // The namer of the settings' data folder, made anew (its leftovers
  // cleaned up, the made files forgotten) when that folder changes: once in
  // the product; again when a test installs another. REQUIRES: mu_ held.
  ATempFileNamer& Namer();

  std::mutex mu_;
  std::unique_ptr<ATempFileNamer> namer_;                      // guarded by mu_
  CString namer_base_;                                         // guarded by mu_
  Order order_;                                                // guarded by mu_; most recent first
  std::unordered_map<std::string, Order::iterator> by_bytes_;  // guarded by mu_
  std::optional<bool> allowed_;                                // guarded by mu_
};
