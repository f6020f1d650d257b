// The reply side of one request of the local server; see CConnection.h.
#include "dispatcher/CConnection.h"

#include "dispatcher/AHtml.h"
#include "dispatcher/http_request.h"
#include "dispatcher/server_context.h"
#include "dispatcher/strings.h"

namespace {

const char* ReasonPhrase(int status) {
  switch (status) {
    case 400:
      return "Bad Request";
    case 403:
      return "Forbidden";
    case 404:
      return "Not Found";
    case 431:
      return "Request Header Fields Too Large";
    case 502:
      return "Bad Gateway";
    case 503:
      return "Service Unavailable";
    case 504:
      return "Gateway Timeout";
    default:
      return "Internal Server Error";
  }
}

// The one policy of every reply (see PageKind).
std::string PolicyOf(CConnection::PageKind kind) {
  if (kind == CConnection::kOwnPage) return "frame-ancestors 'self'";
  std::string policy = "script-src 'none'; object-src 'none'; frame-ancestors 'self'; sandbox";
  if (kind == CConnection::kEnginePage) policy += " allow-forms allow-popups";
  return policy;
}

}  // namespace

const char CConnection::kNoContentReply[] =
    "HTTP/1.0 204 No Content\r\nContent-Type: text/html\r\nPragma: no-cache\r\nExpires: "
    "0\r\nContent-Length: 0\r\n\r\n";

CConnection::CConnection(ServerContext& server, lumora::TcpConnection socket, uint16_t port,
                         int timeout_ms, std::string head, StopSignal* stop)
    : server_(server),
      socket_(std::move(socket)),
      port_(port),
      timeout_ms_(timeout_ms),
      stop_(stop),
      received_(std::move(head)) {
  socket_.SetTimeouts(timeout_ms_, timeout_ms_);
}

int CConnection::WriteBytes(const void* data, size_t n) {
  if (closed_) return kWriteClosed;
  if (!socket_.WriteAll(data, n)) {
    server_.Log().LogSocketError(__FILE__, __LINE__, 10053);
    closed_ = true;
    return kWriteFailed;
  }
  return 0;
}

int CConnection::WriteText(const CString& text) {
  return WriteBytes(text.str().data(), text.str().size());
}

int CConnection::WriteHeader(int status, const char* content_type, PageKind kind) {
  if (closed_) return kWriteClosed;
  header_sent_ = true;
  std::string header = status == 200
                           ? std::string("HTTP/1.0 200 OK ")
                           : "HTTP/1.0 " + std::to_string(status) + " " + ReasonPhrase(status);
  header += "\r\nServer: Lumora Trovix Dispatcher\r\nContent-Type: ";
  header += content_type ? content_type : "text/html; charset=windows-1252";
  header += "\r\nContent-Security-Policy: ";
  header += PolicyOf(kind);
  // An outside page passes its address (the query, a link's signature) to
  // none of the sites it links to.
  if (kind != kOwnPage) header += "\r\nReferrer-Policy: no-referrer";
  header += "\r\nX-Content-Type-Options: nosniff\r\nPragma: no-cache\r\nExpires: 0\r\n\r\n";
  return WriteBytes(header.data(), header.size());
}

int CConnection::SendErrorHeader(int status) { return WriteHeader(status, nullptr, kOwnPage); }

int CConnection::SendResponseHeader(int status, const char* content_type, PageKind kind) {
  if (int r = WriteHeader(200, content_type, kind)) return r;
  if (status != 200) {
    AHtml page(server_, request_.get());
    page.AddMessage(kStrStatusCode, std::to_string(status).c_str());
    return WriteText(page.TakeText());
  }
  return 0;
}

int CConnection::SendReply(const char* data, size_t n) {
  if (closed_) return kWriteClosed;
  header_sent_ = true;
  return WriteBytes(data, n);
}

int CConnection::SendRedirect(const std::string& location) {
  const std::string reply = "HTTP/1.0 303 See Other\r\nLocation: " + location +
                            "\r\nContent-Type: text/html\r\nPragma: no-cache\r\nExpires: "
                            "0\r\nContent-Length: 0\r\n\r\n";
  return SendReply(reply.data(), reply.size());
}

int CConnection::SendNoContent() { return SendReply(kNoContentReply, sizeof kNoContentReply - 1); }

void CConnection::WriteErrorPage(int status, unsigned string_id) {
  if (!header_sent_) SendErrorHeader(status);
  WriteText(AHtml(server_, string_id, true, request_.get()).TakeText());
}

void CConnection::WriteErrorPage(int status, const CString& text) {
  if (!header_sent_) SendErrorHeader(status);
  WriteText(AHtml(server_, text, true, request_.get()).TakeText());
}

void CConnection::RefuseUnendedHead() {
  const bool too_long = received_.size() >= kMaxRequestHead;
  if (too_long)
    server_.Log().LogErrorf(__FILE__, __LINE__, "Request refused: head not ended within %u bytes",
                            static_cast<unsigned>(kMaxRequestHead));
  else
    server_.Log().LogError(__FILE__, __LINE__, "Request refused: head cut short");
  WriteErrorPage(too_long ? 431 : 400, kStrBadRequest);
  if (!closed_) lingers_ = true;
  closed_ = true;
}
