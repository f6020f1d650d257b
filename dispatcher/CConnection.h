// CConnection: one accepted connection of the local server, which carries
// exactly one request (HTTP/1.0 framing: no body, no persistent
// connection; the reply ends when the socket closes), as its handlers see
// it: the server it came to, the parsed request and the reply.
//
// The listener hands over the request head it gathered (up to its blank
// line, at most kMaxRequestHead bytes); request_dispatch.h reads it and
// calls the handlers. Every reply that carries a page or a file starts
// with a status line; error pages carry an error status; pages declare
// windows-1252 and may be framed only by this server's own pages.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "dispatcher/CRequestParser.h"
#include "dispatcher/export.h"
#include "dispatcher/stop_signal.h"
#include "platform/mfc/CString.h"
#include "platform/net/tcp.h"
#include "platform/win_types.h"

class ServerContext;

// Write results.
inline constexpr int kWriteFailed = 4;
inline constexpr int kWriteClosed = 12;

class DISPATCHER_EXPORT CConnection {
 public:
  // `server` (which must outlive the connection) is the server whose
  // socket at `port` accepted it; `head` is what the peer sent up to the
  // end of its request head; `timeout_ms` bounds each wait of a write;
  // `stop` (may be null) is the server's stop, which ends the waits on
  // outgoing requests.
  CConnection(ServerContext& server, lumora::TcpConnection socket, uint16_t port, int timeout_ms,
              std::string head, StopSignal* stop = nullptr);

  // Pages we make ourselves may be framed only by our own pages. A page
  // whose body comes from outside (kOutsidePage: a page or file shown
  // through the server; kEnginePage: an engine's results or default page)
  // also runs no script and no plug-in and is sandboxed into an origin of
  // its own, so that whatever it loads, navigates to or submits reaches
  // this server as another site's request, which may search but never
  // open, launch or fetch, and sends its address to no site as a Referer.
  // An engine's page keeps its forms, which search through this server,
  // and its result links, which this server signed (result_request.h) and
  // which may open a window of their own, as sandboxed as the page.
  enum PageKind { kOwnPage, kOutsidePage, kEnginePage };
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
  // A whole reply, status line and header included.
  int SendReply(const char* data, size_t n);
  // A 303 reply that sends the browser to `location` (an absolute URL of
  // ours, made by the caller).
  int SendRedirect(const std::string& location);
  int WriteText(const CString& text);
  int WriteBytes(const void* data, size_t n);

  // Answers a head that did not end and ends the reply; the peer may still
  // be sending it (Lingers).
  void RefuseUnendedHead();
  // True once a request was refused whole while its peer may still be
  // sending: closing with bytes unread would reset the reply away, so the
  // socket is handed to the listener's gatherer to let them go off the
  // connection threads (platform/net/head_gatherer.h), not closed here.
  bool Lingers() const { return lingers_; }

  ServerContext& server() const { return server_; }
  uint16_t port() const { return port_; }
  // What the peer sent up to the end of its request head.
  const std::string& received() const { return received_; }
  lumora::TcpConnection& socket() { return socket_; }
  StopSignal* stop() const { return stop_; }
  const CRequestParser* request() const { return request_.get(); }
  // The parsed request, which the error pages then show.
  void SetRequest(std::unique_ptr<CRequestParser> request) { request_ = std::move(request); }
  bool HeaderSent() const { return header_sent_; }
  // True once a write failed or the reply was ended.
  bool Closed() const { return closed_; }
  // False for a request from another site: it selects no search space.
  bool MayChangeSettings() const { return may_change_settings_; }
  void SetMayChangeSettings(bool may) { may_change_settings_ = may; }

  static const char kNoContentReply[];

 private:
  int WriteHeader(int status, const char* content_type, PageKind kind);

  ServerContext& server_;
  lumora::TcpConnection socket_;
  uint16_t port_;
  int timeout_ms_;
  StopSignal* stop_;
  std::string received_;
  bool closed_ = false;
  bool header_sent_ = false;
  bool lingers_ = false;
  bool may_change_settings_ = false;
  std::unique_ptr<CRequestParser> request_;
};
