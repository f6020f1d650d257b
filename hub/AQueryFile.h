// The query-file worker: fetches one answer of the local HTTP server into a
// file on a thread of its own, while the caller keeps dispatching its
// messages. The request is "GET /" + the query URL from its first "?" +
// "&offline=" + " HTTP/1.0\r\n", a "Host: 127.0.0.1:PORT" line (the server
// answers only requests that name it) and a blank line, sent to 127.0.0.1
// at the dispatcher's port.
//
// What reaches the file: an answer that begins "HTTP" loses its header, up
// to and including the first blank line (CR LF CR LF), wherever the reads
// split it; a header longer than kMaxHeader fails the fetch. An answer that
// does not begin "HTTP" is written whole, and once the header is gone every
// later byte is written as it comes.
//
// The target must not exist or be an empty regular file of this user (what
// the temporary-file namer hands out); it is made anew exclusively, mode
// 0600, no link followed. A fetch that does not end within the bound is
// asked to quit, its socket given up, and its thread joined: no thread
// outlives RunQueryFile. A partly written file stays.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/mfc/CString.h"
#include "platform/win_types.h"

// Thread messages of the worker.
inline constexpr UINT kQueryFileStart = 0x0400 + 1;  // WM_USER+1
inline constexpr UINT kQueryFileDone = 0x0400 + 2;   // WM_USER+2

// Strips the header of an answer as its reads arrive.
class AnswerFilter {
 public:
  static constexpr size_t kMaxHeader = 16 * 1024;

  // The bytes of this read that go to the file; false when the header
  // outgrew kMaxHeader.
  bool Feed(std::string_view chunk, std::string* out);
  // At the end of the answer: false when a header was still open (no
  // blank line came); otherwise what was held back goes to `out`.
  bool Finish(std::string* out);

 private:
  enum class State { kStart, kHeader, kBody };
  State state_ = State::kStart;
  std::string held_;
};

// The request for `query_url` to the server at `port`, or "" for a URL
// without "?".
std::string QueryFileRequest(std::string_view query_url, uint16_t port);

struct QueryFileOptions {
  uint16_t port = 0;      // the dispatcher's port
  DWORD wait_ms = 10000;  // how long the caller waits for the worker
  int connect_ms = 5000;
};

// Fetches into `file_name`: true only when the whole answer arrived and was
// written within the bound.
bool RunQueryFile(const CString& file_name, const CString& query_url,
                  const QueryFileOptions& options);
// With the dispatcher's port (AUseDispatcher::GetPort) and a 10 s bound.
bool RunQueryFile(const CString& file_name, const CString& query_url);
