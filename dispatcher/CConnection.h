// CConnection: one accepted connection of the local server, which carries
// exactly one request (HTTP/1.0 framing: no body, no persistent
// connection; the reply ends when the socket closes).
//
// The listener hands over the request head it gathered (up to its blank
// line, at most kMaxRequestHead bytes). A head without its blank line is
// answered 431 (it did not end within the limit) or 400 (the peer stopped
// early) and is never parsed. The peer must be this user (checked by the
// listener) and name this server in one `Host` line. A request refused is
// answered with its status: 400 for a malformed head (two Host lines among
// them), 403 for a head naming another server and for another site's act,
// 404 for a request of no known kind. Every reply that
// carries a page or a file starts with a status line; error pages carry an
// error status; pages declare windows-1252 and may be framed only by this
// server's own pages.
//
// A request from another site never changes a setting: it may search and
// see pages, but the search space it names is not selected, and its
// browser is not taken for the person's. A refused request writes nothing.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "dispatcher/CRequestParser.h"
#include "dispatcher/export.h"
#include "dispatcher/http_request.h"
#include "dispatcher/stop_signal.h"
#include "platform/mfc/CString.h"
#include "platform/net/tcp.h"
#include "platform/win_types.h"

// Result codes of ProcessRequest.
inline constexpr int kResultServed = 0;
inline constexpr int kResultFileError = 1;
inline constexpr int kResultNoRequest = 3;
inline constexpr int kResultOtherError = 8;
inline constexpr int kResultBadRequest = 100;
// Write results.
inline constexpr int kWriteFailed = 4;
inline constexpr int kWriteClosed = 12;

class DISPATCHER_EXPORT CConnection {
 public:
  // `head` is what the peer sent up to the end of its request head;
  // `timeout_ms` bounds each wait of a write; `stop` (may be null) is the
  // server's stop, which ends the waits on outgoing requests.
  CConnection(lumora::TcpConnection socket, uint16_t port, int timeout_ms, std::string head,
              StopSignal* stop = nullptr);

  // Reads and serves the request, writing the error page of a failure.
  // Returns the result code.
  int Serve();

  // Pages we make ourselves may be framed only by our own pages; a page
  // fetched from the web (kFetchedPage) runs no script and no plug-in; a
  // page of outside content shown as a result (kOutsidePage) is also
  // sandboxed into an origin of its own, so that whatever it loads or
  // navigates to reaches this server as another site's request; an
  // engine's own page (kEnginePage) is sandboxed as well but keeps its
  // forms, which search through this server as another site's.
  enum PageKind { kOwnPage, kFetchedPage, kOutsidePage, kEnginePage };
  // The header of a page. Its status line says 200 whatever `status` is;
  // a status other than 200 adds the page of string 302 naming it.
  int SendResponseHeader(int status, const char* content_type = nullptr, PageKind kind = kOwnPage);
  // The header of an error page: `status` (4xx or 5xx) in its status line.
  int SendErrorHeader(int status);
  // An error page: the framed message page of string `string_id` (or of
  // `text`) under SendErrorHeader(status), or after the header already sent.
  void WriteErrorPage(int status, unsigned string_id);
  void WriteErrorPage(int status, const CString& text);
  int SendNoContent();
  // A 303 reply that sends the browser to `location` (an absolute URL of
  // ours, made by the caller).
  int SendRedirect(const std::string& location);
  int WriteText(const CString& text);
  int WriteBytes(const void* data, size_t n);

  lumora::TcpConnection& socket() { return socket_; }
  StopSignal* stop() const { return stop_; }
  const CRequestParser* request() const { return request_.get(); }
  bool HeaderSent() const { return header_sent_; }
  // False for a request from another site: it selects no search space.
  bool MayChangeSettings() const { return may_change_settings_; }

  static const char kNoContentReply[];

 private:
  int ProcessRequest();
  void DispatchRequest();
  int ServeFile(const std::string& path);
  void HandlePreferences();
  // The help file's contents on the running server's control window, when
  // that window exists.
  void OpenHelp();
  // The help file's contents, as OpenHelp, shown in the view where a
  // person is expected there.
  void HandleHelp();
  // Where the view of this process shows its windows to a person: the
  // address that shows a window the request is about to open, `open`'s
  // page when that window is open already, else the view's desktop page
  // awaiting the next window (so call it before asking for the window).
  // Empty where no view of this process runs: a window appears on the
  // screen there, and the browser stays where it was.
  std::string ViewPageFor(HWND open);
  void HandleDefaultPage();
  void HandleConnect();
  void WriteSectionPage(int section);
  int WriteHeader(int status, const char* content_type, PageKind kind);
  // Answers a head that did not end and lets the peer's unread bytes go,
  // so that closing does not reset the reply away.
  void RefuseUnendedHead();

  lumora::TcpConnection socket_;
  uint16_t port_;
  int timeout_ms_;
  StopSignal* stop_;
  std::string received_;
  bool closed_ = false;
  bool header_sent_ = false;
  bool may_change_settings_ = false;
  RequestHead head_;
  std::unique_ptr<CRequestParser> request_;
};
