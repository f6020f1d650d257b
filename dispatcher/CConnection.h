// CConnection: one accepted connection of the local server, which carries
// exactly one request (HTTP/1.0 framing: no body, no persistent
// connection; the reply ends when the socket closes).
//
// The listener hands over the request head it gathered (up to its blank
// line, at most kMaxRequestHead bytes). The peer must be this user
// (checked by the listener) and name this server in `Host`. Every reply that carries a page
// or a file starts with a status line; pages declare windows-1252 and may
// be framed only by this server's own pages.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "dispatcher/CRequestParser.h"
#include "dispatcher/export.h"
#include "dispatcher/http_request.h"
#include "dispatcher/stop_signal.h"
#include "platform/mfc/CString.h"
#include "platform/tcp.h"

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
  // fetched from the web (kFetchedPage) runs no script and no plug-in.
  enum PageKind { kOwnPage, kFetchedPage };
  int SendResponseHeader(int status, const char* content_type = nullptr, PageKind kind = kOwnPage);
  int SendNoContent();
  int WriteText(const CString& text);
  int WriteBytes(const void* data, size_t n);

  lumora::TcpConnection& socket() { return socket_; }
  StopSignal* stop() const { return stop_; }
  const CRequestParser* request() const { return request_.get(); }
  bool HeaderSent() const { return header_sent_; }

  static const char kNoContentReply[];

 private:
  int ProcessRequest();
  void DispatchRequest();
  int ServeFile(const std::string& path);
  void HandlePreferences();
  void HandleDefaultPage();
  void HandleConnect();
  void WriteSectionPage(int section);
  void WriteErrorPage(unsigned string_id);

  lumora::TcpConnection socket_;
  uint16_t port_;
  int timeout_ms_;
  StopSignal* stop_;
  std::string received_;
  bool closed_ = false;
  bool header_sent_ = false;
  RequestHead head_;
  std::unique_ptr<CRequestParser> request_;
};
