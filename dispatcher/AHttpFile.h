// The streams that web access reads: AHttpFile, one GET of an HTTP or HTTPS
// address pulled through libcurl's multi interface on the reading thread,
// and AStdioFile, a local file named by a file URL. Both hand out the page
// as pieces of bytes or as lines.
//
// Pages reach us in the system's code page: a reply whose Content-Type or
// early <meta> names UTF-8 (or, for a file, whose bytes are UTF-8) is turned
// into Windows-1252 as it is read, so the charset our header declares holds.
//
// A transfer never connects to this machine (fetch_guard.h), on any hop of
// its redirects (at most kMaxRedirects, http and https only), except at the
// ports its options open and at the port of a proxy in force. Redirects are
// followed here, not by libcurl: each hop's address is checked before it is
// asked for, so that a proxy is never asked for this machine either. Every
// request carries the process's own mark (platform/net/own_fetch.h).
//
// Cancel may be called from any thread; it ends a transfer at any stage
// (name look-up and connect included): the reader's next or current wait
// returns at once and its read throws CInternetException 12017. Everything
// else belongs to the one reading thread.
#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <string>

#include "dispatcher/export.h"
#include "dispatcher/fetch_guard.h"
#include "dispatcher/page_io.h"
#include "platform/files/fd.h"
#include "platform/mfc/CException.h"
#include "platform/mfc/CString.h"
#include "platform/win_types.h"

// WinINet's codes, as the callers compare them.
inline constexpr DWORD kInetTimeout = 12002;
inline constexpr DWORD kInetNameNotResolved = 12007;
inline constexpr DWORD kInetCancelled = 12017;
inline constexpr DWORD kInetCannotConnect = 12029;
inline constexpr DWORD kInetConnectionAborted = 12030;
inline constexpr DWORD kInetDisconnected = 12163;

class DISPATCHER_EXPORT CInternetException : public CException {
 public:
  CInternetException(DWORD code, CString message)
      : CException(static_cast<int>(code), std::move(message)) {}
};

// Incremental UTF-8 to Windows-1252: a sequence cut between two pieces is
// kept until the next piece completes it.
class Utf8Piecewise {
 public:
  // The converted text of `piece`; with `last`, a cut tail becomes blanks.
  std::string Convert(std::string_view piece, bool last);

 private:
  std::string pending_;
};

// True when the first bytes of a page declare UTF-8 in a meta charset.
bool MetaDeclaresUtf8(std::string_view head);

class DISPATCHER_EXPORT AInetStream : public LineSource {
 public:
  // Up to `n` bytes (n > 0); 0 at the end of the input. Throws
  // CInternetException (or CFileException) when the read fails.
  virtual size_t Read(void* buffer, size_t n) = 0;
  // One line without its end ("\n", "\r\n"); false, line empty, at the end.
  bool ReadString(CString& line) override;
  virtual void Cancel() {}
  // HTTP files have a status; others do not.
  virtual bool IsHttp() const { return false; }
  virtual bool QueryInfoStatusCode(DWORD& status) {
    (void)status;
    return false;
  }

 protected:
  std::string line_buffer_;  // read but not yet handed out by ReadString
  bool line_end_ = false;
};

struct AHttpFileState;

class DISPATCHER_EXPORT AHttpFile : public AInetStream {
 public:
  // How a request goes out; the session fills it.
  struct Options {
    std::string url;
    std::string user_agent;
    std::string proxy;     // "" for direct access
    std::string no_proxy;  // hosts without proxy, "," between them
    long connect_timeout_ms = 30000;
    long stall_seconds = 30;  // the transfer fails when no byte comes for this long
    OpenPorts open_ports;     // ports of this machine it may reach (tests' engines)
  };

  static constexpr long kMaxRedirects = 5;

  explicit AHttpFile(const Options& options);
  ~AHttpFile() override;
  AHttpFile(const AHttpFile&) = delete;
  AHttpFile& operator=(const AHttpFile&) = delete;

  // Sends the request and waits until the reply's status is known. False
  // when the server cannot be reached or gave no status (LastError tells
  // why); throws CInternetException 12017 when cancelled.
  bool SendRequest();
  DWORD LastError() const { return last_error_; }
  // True once a connection was refused because it led to this machine.
  bool ReachedThisMachine() const;
  bool IsHttp() const override { return true; }
  bool QueryInfoStatusCode(DWORD& status) override;
  size_t Read(void* buffer, size_t n) override;
  void Cancel() override;

 private:
  // Drives the transfer until `ready` holds or the transfer ends.
  template <typename Ready>
  void Pump(Ready ready);
  // Takes the transfer's end: a redirect goes on to its next hop.
  void Finish();
  // Whether `url` may be asked for; else the transfer ends refused.
  bool MayRequest(const std::string& url);
  // Asks for the address the last reply redirected to, or ends the
  // transfer refused.
  void NextHop();
  bool StatusKnown() const;
  // Decides once whether the body is UTF-8, from the reply's type or the
  // first bytes of the body.
  void DecideCharset();

  std::unique_ptr<AHttpFileState> s_;
  const std::string first_url_;
  std::atomic<bool> cancelled_{false};
  DWORD last_error_ = 0;
  std::string out_;  // converted bytes not yet read
  bool charset_decided_ = false;
  bool utf8_ = false;
  Utf8Piecewise converter_;
};

// A file URL's file, read in binary; UTF-8 text becomes Windows-1252.
class DISPATCHER_EXPORT AStdioFile : public AInetStream {
 public:
  // Throws CFileException (m_lOsError 2 or 3) when it cannot be opened.
  explicit AStdioFile(const std::string& path);
  // The file open in `fd`, which was opened as `path`; read from the handle
  // alone. Throws CFileException (m_lOsError 5) when it cannot be read.
  AStdioFile(lumora::UniqueFd fd, const std::string& path);
  size_t Read(void* buffer, size_t n) override;

 private:
  void ReadAll(int fd, const std::string& path);

  std::string text_;
  size_t pos_ = 0;
};
