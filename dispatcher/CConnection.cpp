// One request of the local server; see CConnection.h.
#include "dispatcher/CConnection.h"

#include <chrono>
#include <filesystem>
#include <fstream>

#include "dispatcher/AExternalLMPage.h"
#include "dispatcher/AFetchTaggedUrl.h"
#include "dispatcher/AHtml.h"
#include "dispatcher/AInternetSession.h"
#include "dispatcher/ALocalSearch.h"
#include "dispatcher/AUseDispatcher.h"
#include "dispatcher/CConfigInfo.h"
#include "dispatcher/CDispatcherApp.h"
#include "dispatcher/CLog.h"
#include "dispatcher/result_request.h"
#include "dispatcher/strings.h"
#include "platform/controls/help.h"
#include "platform/view/view_server.h"
#include "platform/windows/message.h"
#include "platform/windows/window.h"
#include "platform/windows/window_messages.h"

namespace {

constexpr UINT kIndexerOptionsCommand = 32776;
// The indexer's options sheet, by its caption.
constexpr char kOptionsCaption[] = "Lumora Trovix Options";
// The running server's control window, by its caption.
constexpr char kRunningTitle[] = "Running Dispatcher Update Window";
// The help window a watching person sees (platform/controls/help.h).
constexpr char kHelpWindowClass[] = "#32770";
constexpr char kHelpCaption[] = "Help";
// What is read and dropped after refusing a head that did not end.
constexpr size_t kMaxDrained = 64 * 1024;
constexpr int kDrainMs = 1000;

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

const char* PolicyOf(CConnection::PageKind kind) {
  switch (kind) {
    case CConnection::kFetchedPage:
      return "script-src 'none'; object-src 'none'; frame-ancestors 'self'";
    case CConnection::kEnginePage:
      return "script-src 'none'; object-src 'none'; frame-ancestors 'self'; sandbox allow-forms";
    case CConnection::kOutsidePage:
      return "script-src 'none'; object-src 'none'; frame-ancestors 'self'; sandbox";
    case CConnection::kOwnPage:
      break;
  }
  return "frame-ancestors 'self'";
}

const char* ContentTypeFor(const std::string& path) {
  std::string ext;
  size_t dot = path.rfind('.');
  if (dot != std::string::npos && path.find('/', dot) == std::string::npos)
    ext = path.substr(dot + 1);
  for (char& c : ext)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  if (ext == "htm" || ext == "html") return "text/html; charset=windows-1252";
  if (ext == "gif") return "image/gif";
  if (ext == "jpg" || ext == "jpeg") return "image/jpeg";
  if (ext == "png") return "image/png";
  if (ext == "ico") return "image/x-icon";
  if (ext == "svg") return "image/svg+xml";
  if (ext == "css") return "text/css";
  if (ext == "js") return "text/javascript";
  if (ext == "txt") return "text/plain; charset=windows-1252";
  return "application/octet-stream";
}

// The path inside the install folder that `relative` names, or "" when it
// would leave that folder.
std::string ResolveInInstall(const std::string& relative) {
  namespace fs = std::filesystem;
  if (relative.empty() || relative[0] == '/' || relative.find('\\') != std::string::npos ||
      relative.find('\0') != std::string::npos)
    return std::string();
  for (size_t pos = 0; pos <= relative.size();) {
    size_t slash = relative.find('/', pos);
    if (slash == std::string::npos) slash = relative.size();
    if (relative.compare(pos, slash - pos, "..") == 0 && slash - pos == 2) return std::string();
    pos = slash + 1;
  }
  std::error_code ec;
  fs::path root = fs::weakly_canonical(fs::path(Config().AppPath()), ec);
  if (ec) return std::string();
  fs::path full = fs::weakly_canonical(root / relative, ec);
  if (ec) return std::string();
  std::string r = root.string(), f = full.string();
  if (!r.empty() && r.back() != '/') r += '/';
  if (f.compare(0, r.size(), r) != 0) return std::string();
  return f;
}

// Browsers ask for a site's icon beside every page; the install holds none
// unless one is put there, and a missing icon is no error of the server's.
constexpr char kIconTarget[] = "favicon.ico";
constexpr char kNoIconReply[] =
    "HTTP/1.0 404 Not Found\r\nContent-Type: text/plain\r\nContent-Length: 0\r\n\r\n";

const char kCreditsPage[] =
    "<!DOCTYPE html>\r\n<html lang=\"en\"><head><meta charset=\"windows-1252\">"
    "<title>Lumora Trovix - Credits</title></head><body>"
    "<h1>Lumora Trovix</h1><p>Made by the Lumora Trovix team.</p>"
    "<p><img src=\"Images/credits.gif\" alt=\"\"></p></body></html>\r\n";

}  // namespace

const char CConnection::kNoContentReply[] =
    "HTTP/1.0 204 No Content\r\nContent-Type: text/html\r\nPragma: no-cache\r\nExpires: "
    "0\r\nContent-Length: 0\r\n\r\n";

CConnection::CConnection(lumora::TcpConnection socket, uint16_t port, int timeout_ms,
                         std::string head, StopSignal* stop)
    : socket_(std::move(socket)),
      port_(port),
      timeout_ms_(timeout_ms),
      stop_(stop),
      received_(std::move(head)) {
  socket_.SetTimeouts(timeout_ms_, timeout_ms_);
}

int CConnection::WriteBytes(const void* data, size_t n) {
  if (closed_) return kWriteClosed;
  if (!socket_.WriteAll(data, n)) {
    DispatcherLog().LogSocketError(__FILE__, __LINE__, 10053);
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
  header += "\r\nX-Content-Type-Options: nosniff\r\nPragma: no-cache\r\nExpires: 0\r\n\r\n";
  return WriteBytes(header.data(), header.size());
}

int CConnection::SendErrorHeader(int status) { return WriteHeader(status, nullptr, kOwnPage); }

int CConnection::SendResponseHeader(int status, const char* content_type, PageKind kind) {
  if (int r = WriteHeader(200, content_type, kind)) return r;
  if (status != 200) {
    AHtml page(request_.get());
    page.AddMessage(kStrStatusCode, std::to_string(status).c_str());
    return WriteText(page.TakeText());
  }
  return 0;
}

int CConnection::SendRedirect(const std::string& location) {
  if (closed_) return kWriteClosed;
  header_sent_ = true;
  const std::string reply = "HTTP/1.0 303 See Other\r\nLocation: " + location +
                            "\r\nContent-Type: text/html\r\nPragma: no-cache\r\nExpires: "
                            "0\r\nContent-Length: 0\r\n\r\n";
  return WriteBytes(reply.data(), reply.size());
}

int CConnection::SendNoContent() {
  if (closed_) return kWriteClosed;
  header_sent_ = true;
  return WriteBytes(kNoContentReply, sizeof kNoContentReply - 1);
}

void CConnection::WriteErrorPage(int status, unsigned string_id) {
  if (!header_sent_) SendErrorHeader(status);
  WriteText(AHtml(string_id, true, request_.get()).TakeText());
}

void CConnection::WriteErrorPage(int status, const CString& text) {
  if (!header_sent_) SendErrorHeader(status);
  WriteText(AHtml(text, true, request_.get()).TakeText());
}

void CConnection::RefuseUnendedHead() {
  const bool too_long = received_.size() >= kMaxRequestHead;
  if (too_long)
    LogErrorf(__FILE__, __LINE__, "Request refused: head not ended within %u bytes",
              static_cast<unsigned>(kMaxRequestHead));
  else
    DispatcherLog().LogError(__FILE__, __LINE__, "Request refused: head cut short");
  WriteErrorPage(too_long ? 431 : 400, kStrBadRequest);
  if (closed_) return;
  socket_.ShutdownWrite();
  socket_.SetTimeouts(kDrainMs, timeout_ms_);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kDrainMs);
  char buf[4096];
  for (size_t drained = 0; drained < kMaxDrained && std::chrono::steady_clock::now() < deadline;) {
    ssize_t n = socket_.ReadSome(buf, sizeof buf);
    if (n <= 0) break;
    drained += static_cast<size_t>(n);
  }
  closed_ = true;
}

int CConnection::Serve() {
  int result;
  try {
    result = ProcessRequest();
  } catch (const std::exception& e) {
    DispatcherLog().LogError(__FILE__, __LINE__, e.what());
    result = kResultOtherError;
  }
  switch (result) {
    case kResultServed:
      break;
    case kResultFileError:
      WriteErrorPage(404, kStrProcessingError);
      break;
    case 4:
    case kResultOtherError:
      WriteErrorPage(500, kStrProcessingError);
      break;
    case kResultBadRequest:
      WriteErrorPage(400, kStrBadRequest);
      break;
    default:
      WriteErrorPage(500, kStrUnknownError);
      break;
  }
  return result;
}

int CConnection::ProcessRequest() {
  size_t head_length = 0;
  const lumora::HeadStatus status =
      lumora::ParseRequestHead(received_, kRequestLimits, &head_, &head_length);
  // A head cut at the limit has lost its last lines, among them those that
  // tell another site's request: it is never parsed.
  if (status == lumora::HeadStatus::kIncomplete || status == lumora::HeadStatus::kTooLong) {
    RefuseUnendedHead();
    return kResultServed;
  }
  if (status == lumora::HeadStatus::kBad) {
    DispatcherLog().LogError(__FILE__, __LINE__, "Request refused: malformed head");
    return kResultBadRequest;
  }
  DispatcherLog().LogMessage(__FILE__, __LINE__, head_.request_line.c_str());

  // Another site's page may reach this port through a name that resolves
  // here; only requests that name this server, once, are answered.
  if (!lumora::HeadIsForThisServer(head_, port_)) {
    LogErrorf(__FILE__, __LINE__, "Request refused: Host \"%s\" is not this server",
              head_.Header("host").c_str());
    WriteErrorPage(403, kStrProcessingError);
    return kResultServed;
  }
  if (head_.method != "GET") return kResultBadRequest;

  if (!head_.has_query) {
    std::string lower = head_.target;
    for (char& c : lower)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    if (lower.find("easteregg") != std::string::npos) {
      SendResponseHeader(200);
      WriteText(CString(kCreditsPage));
      return kResultServed;
    }
    const std::string target = head_.path.substr(1);
    if (target == kIconTarget && !std::filesystem::is_regular_file(ResolveInInstall(target))) {
      header_sent_ = true;
      WriteBytes(kNoIconReply, sizeof kNoIconReply - 1);
      return kResultServed;
    }
    return ServeFile(target);
  }

  std::string query = head_.query;
  if (!query.empty() && query.back() == '/') query.pop_back();
  request_ = std::make_unique<CRequestParser>(CString(query));
  DispatchRequest();
  return kResultServed;
}

int CConnection::ServeFile(const std::string& relative) {
  std::string path = ResolveInInstall(relative);
  if (path.empty()) return kResultFileError;
  std::ifstream in(path, std::ios::binary);
  if (!in || std::filesystem::is_directory(path)) return kResultFileError;
  if (SendResponseHeader(200, ContentTypeFor(path))) return kResultServed;
  char buf[4096];
  while (in.read(buf, sizeof buf) || in.gcount() > 0) {
    if (WriteBytes(buf, static_cast<size_t>(in.gcount()))) break;
  }
  return kResultServed;
}

void CConnection::DispatchRequest() {
  REQUEST_TYPE kind = request_->Kind();
  if (kind == kRequestNone) {
    DispatcherLog().LogError(__FILE__, __LINE__, "Request refused: no such request");
    WriteErrorPage(404, kStrProcessingError);
    return;
  }
  bool acts = kind == kRequestPreferences || kind == kRequestResult || kind == kRequestHelp ||
              kind == kRequestConnect || kind == kRequestFetch;
  const bool other_site = FromOtherSite(head_, port_);
  may_change_settings_ = !other_site;
  // Request files (offline pages) are made only for this server's own
  // navigations: another site's request or a page's image makes none.
  if (other_site || NotANavigation(head_)) request_->Forget("offline");
  if (acts && other_site) {
    DispatcherLog().LogError(__FILE__, __LINE__, "Request from another site refused");
    WriteErrorPage(403, kStrProcessingError);
    return;
  }
  // What a page loads (an image, a script) is never a person's act, even
  // from a page of this server.
  if (acts && NotANavigation(head_)) {
    DispatcherLog().LogError(__FILE__, __LINE__, "Request that is not a navigation refused");
    WriteErrorPage(403, kStrProcessingError);
    return;
  }
  // Which browser asks is a setting (its proxy values are stored): only a
  // request that may change settings says, never a refused one.
  if (may_change_settings_) {
    std::string agent = head_.Header("user-agent");
    if (head_.Has("user-agent")) {
      Config().SetUserAgent(CString(agent));
      // Engines see the browser that asked.
      if (!agent.empty())
        InternetSession().UpdateUserAgent(CConfigInfo::ViaUserAgent(CString(agent)));
    }
  }
  PageWriter write = [this](const CString& text) {
    if (!header_sent_) SendResponseHeader(200);
    return text.IsEmpty() ? (closed_ ? kWriteClosed : 0) : WriteText(text);
  };
  switch (kind) {
    case kRequestSearch:
      HandleSearch(write, *request_, this);
      break;
    case kRequestPreferences:
      HandlePreferences();
      break;
    case kRequestHelp:
      HandleHelp();
      break;
    case kRequestDefaultPage:
      HandleDefaultPage();
      break;
    case kRequestPartners:
      WriteSectionPage(17);
      break;
    case kRequestConnect:
      HandleConnect();
      break;
    case kRequestResult:
      HandleResult(this, *request_);
      break;
    case kRequestFetch: {
      AFetchTaggedUrl fetch(*request_, this);
      break;
    }
    case kRequestNone:
      break;  // refused above
  }
}

void CConnection::OpenHelp() {
  const HWND window = FindWindow(nullptr, kRunningTitle);
  if (window == 0) return;
  const std::string help = DispatcherApp().HelpPath();
  WinHelp(window, help.c_str(), HELP_FINDER, nullptr);
}

std::string CConnection::ViewPageFor(HWND open) {
  // Where the view shows the program's windows, nothing appears on the
  // screen: the browser goes to the view, where the window comes forward
  // as it opens, and the window waits for the person arriving there.
  const bool in_view = lumora::view::ExpectPerson();
  const std::optional<uint16_t> view = lumora::view::RunningViewPort();
  if (!in_view || !view) return std::string();
  if (open != 0) return "http://127.0.0.1:" + std::to_string(*view) + "/w/" + std::to_string(open);
  return lumora::view::DesktopAwaitingNextWindow(*view);
}

void CConnection::HandleHelp() {
  const std::string view_page = ViewPageFor(FindWindow(kHelpWindowClass, kHelpCaption));
  if (view_page.empty()) {
    OpenHelp();
    SendNoContent();
    return;
  }
  // No person answers this thread, so help asked for here would show no
  // window: the control window's thread opens it, and reuses the help
  // window that it has open.
  const HWND control = FindWindow(nullptr, kRunningTitle);
  if (control == 0 || !PostMessage(control, WM_DISPATCHER_OPEN_HELP, 0, 0)) {
    SendNoContent();
    return;
  }
  SendRedirect(view_page);
}

void CConnection::HandlePreferences() {
  HWND indexer = FindWindow(nullptr, "Lumora Trovix Indexer");
  // The sheet opens on the indexer's thread, after this reply.
  const std::string view_page = ViewPageFor(FindWindow(nullptr, kOptionsCaption));
  if (!indexer || !PostMessage(indexer, WM_COMMAND, kIndexerOptionsCommand, 0)) {
    WriteErrorPage(503, kStrPreferencesError);
    return;
  }
  if (view_page.empty()) {
    SendNoContent();
    return;
  }
  SendRedirect(view_page);
}

void CConnection::HandleDefaultPage() {
  auto service =
      Config().FindService(static_cast<uint32_t>(request_->Service()), may_change_settings_);
  if (service && service->Type() != kServiceLocal) {
    AExternalLMPage page(this, *request_);
    return;
  }
  WriteSectionPage(16);
}

void CConnection::HandleConnect() {
  AHtml page(request_.get());
  page.AddConnectPage(InternetSession().AttemptConnect() != 0);
  SendResponseHeader(200);
  WriteText(page.TakeText());
}

void CConnection::WriteSectionPage(int section) {
  AHtml page(request_.get());
  page.AddHead();
  page.AddSection(section);
  page.EndPage();
  SendResponseHeader(200);
  WriteText(page.TakeText());
}
