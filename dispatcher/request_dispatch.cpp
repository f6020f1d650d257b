// The request dispatch of the local server; see request_dispatch.h.
#include "dispatcher/request_dispatch.h"

#include <filesystem>
#include <fstream>
#include <string>

#include "common/indexer_title.h"
#include "dispatcher/AExternalLMPage.h"
#include "dispatcher/AFetchTaggedUrl.h"
#include "dispatcher/AHtml.h"
#include "dispatcher/CConnection.h"
#include "dispatcher/control_window.h"
#include "dispatcher/http_request.h"
#include "dispatcher/result_request.h"
#include "dispatcher/search_request.h"
#include "dispatcher/server_context.h"
#include "dispatcher/strings.h"
#include "platform/controls/help.h"
#include "platform/files/plain_names.h"
#include "platform/text_case.h"
#include "platform/view/view_server.h"
#include "platform/windows/message.h"
#include "platform/windows/window.h"
#include "platform/windows/window_messages.h"

namespace {

constexpr UINT kIndexerOptionsCommand = 32776;
// The indexer's options sheet, by its caption.
constexpr char kOptionsCaption[] = "Lumora Trovix Options";
// The help window a watching person sees (platform/controls/help.h).
constexpr char kHelpWindowClass[] = "#32770";
constexpr char kHelpCaption[] = "Help";

const char* ContentTypeFor(const std::string& path) {
  std::string ext;
  size_t dot = path.rfind('.');
  if (dot != std::string::npos && path.find('/', dot) == std::string::npos)
    ext = lumora::AsciiLower(path.substr(dot + 1));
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

// The path inside the install folder `app` that `relative` names, or "" when it
// would leave that folder.
std::string ResolveInInstall(const std::string& app, const std::string& relative) {
  namespace fs = std::filesystem;
  if (!lumora::IsPlainRelativePath(relative) || relative.find('\\') != std::string::npos) {
    return std::string();
  }
  std::error_code ec;
  fs::path root = fs::weakly_canonical(fs::path(app), ec);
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

// One request's dispatch over its connection.
class RequestDispatch {
 public:
  explicit RequestDispatch(CConnection& connection)
      : connection_(connection), server_(connection.server()) {}

  int Serve();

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

  CConnection& connection_;
  ServerContext& server_;
  RequestHead head_;
  // Owned by the connection once parsed.
  CRequestParser* request_ = nullptr;
};

int RequestDispatch::Serve() {
  int result;
  try {
    result = ProcessRequest();
  } catch (const std::exception& e) {
    server_.Log().LogError(__FILE__, __LINE__, e.what());
    result = kResultOtherError;
  }
  switch (result) {
    case kResultServed:
      break;
    case kResultFileError:
      connection_.WriteErrorPage(404, kStrProcessingError);
      break;
    case kResultArchiveError:
    case kResultOtherError:
      connection_.WriteErrorPage(500, kStrProcessingError);
      break;
    case kResultBadRequest:
      connection_.WriteErrorPage(400, kStrBadRequest);
      break;
    default:
      connection_.WriteErrorPage(500, kStrUnknownError);
      break;
  }
  return result;
}

int RequestDispatch::ProcessRequest() {
  size_t head_length = 0;
  const lumora::HeadStatus status =
      lumora::ParseRequestHead(connection_.received(), kRequestLimits, &head_, &head_length);
  // A head cut at the limit has lost its last lines, among them those that
  // tell another site's request: it is never parsed.
  if (status == lumora::HeadStatus::kIncomplete || status == lumora::HeadStatus::kTooLong) {
    connection_.RefuseUnendedHead();
    return kResultServed;
  }
  if (status == lumora::HeadStatus::kBad) {
    server_.Log().LogError(__FILE__, __LINE__, "Request refused: malformed head");
    return kResultBadRequest;
  }
  server_.Log().LogMessage(__FILE__, __LINE__, head_.request_line.c_str());

  // Another site's page may reach this port through a name that resolves
  // here; only requests that name this server, once, are answered.
  if (!lumora::HeadIsForThisServer(head_, connection_.port())) {
    server_.Log().LogErrorf(__FILE__, __LINE__, "Request refused: Host \"%s\" is not this server",
                            head_.Header("host").c_str());
    connection_.WriteErrorPage(403, kStrProcessingError);
    return kResultServed;
  }
  if (FromOwnFetch(head_)) {
    server_.Log().LogError(__FILE__, __LINE__,
                           "Request refused: it comes from this server's own fetching");
    connection_.WriteErrorPage(403, kStrProcessingError);
    return kResultServed;
  }
  if (head_.method != "GET") return kResultBadRequest;

  if (!head_.has_query) {
    if (lumora::AsciiLower(head_.target).find("easteregg") != std::string::npos) {
      connection_.SendResponseHeader(200);
      connection_.WriteText(CString(kCreditsPage));
      return kResultServed;
    }
    const std::string target = head_.path.substr(1);
    if (target == kIconTarget &&
        !std::filesystem::is_regular_file(ResolveInInstall(server_.Config().AppPath(), target))) {
      connection_.SendReply(kNoIconReply, sizeof kNoIconReply - 1);
      return kResultServed;
    }
    return ServeFile(target);
  }

  std::string query = head_.query;
  if (!query.empty() && query.back() == '/') query.pop_back();
  auto request = std::make_unique<CRequestParser>(server_, CString(query),
                                                  FromOwnPage(head_, connection_.port()));
  // Another site's page that loads a search (as an image, a script, a
  // frame, a fetch) could time the reply to learn whether a word is in the
  // person's files: it gets a refusal made without the request, which holds
  // nothing of them. A signed link shows only a page of the web, and is
  // refused later when it is not a navigation.
  if (LoadedByOtherSite(head_, connection_.port()) &&
      !(request->Kind() == kRequestResult && ShowsSignedAddress(*request))) {
    server_.Log().LogError(__FILE__, __LINE__, "Request loaded by another site refused");
    connection_.WriteErrorPage(403, kStrProcessingError);
    return kResultServed;
  }
  request_ = request.get();
  connection_.SetRequest(std::move(request));
  DispatchRequest();
  return kResultServed;
}

int RequestDispatch::ServeFile(const std::string& relative) {
  std::string path = ResolveInInstall(server_.Config().AppPath(), relative);
  if (path.empty()) return kResultFileError;
  std::ifstream in(path, std::ios::binary);
  if (!in || std::filesystem::is_directory(path)) return kResultFileError;
  if (connection_.SendResponseHeader(200, ContentTypeFor(path))) return kResultServed;
  char buf[4096];
  while (in.read(buf, sizeof buf) || in.gcount() > 0) {
    if (connection_.WriteBytes(buf, static_cast<size_t>(in.gcount()))) break;
  }
  return kResultServed;
}

void RequestDispatch::DispatchRequest() {
  REQUEST_TYPE kind = request_->Kind();
  if (kind == kRequestNone) {
    server_.Log().LogError(__FILE__, __LINE__, "Request refused: no such request");
    connection_.WriteErrorPage(404, kStrProcessingError);
    return;
  }
  bool acts = kind == kRequestPreferences || kind == kRequestResult || kind == kRequestHelp ||
              kind == kRequestConnect || kind == kRequestFetch;
  const bool other_site = FromOtherSite(head_, connection_.port());
  connection_.SetMayChangeSettings(!other_site);
  // Request files (offline pages) are made only for this server's own
  // navigations: another site's request or a page's image makes none.
  if (other_site || NotANavigation(head_)) request_->Forget("offline");
  // A result link that this server signed into an engine's page comes from
  // that sandboxed page as another site's: it shows its web address.
  const bool signed_link = other_site && kind == kRequestResult && ShowsSignedAddress(*request_);
  if (acts && other_site && !signed_link) {
    server_.Log().LogError(__FILE__, __LINE__, "Request from another site refused");
    connection_.WriteErrorPage(403, kStrProcessingError);
    return;
  }
  // What a page loads (an image, a script) is never a person's act, even
  // from a page of this server.
  if (acts && NotANavigation(head_)) {
    server_.Log().LogError(__FILE__, __LINE__, "Request that is not a navigation refused");
    connection_.WriteErrorPage(403, kStrProcessingError);
    return;
  }
  // Which browser asks is a setting (its proxy values are stored): only a
  // request that may change settings says, never a refused one.
  if (connection_.MayChangeSettings()) {
    std::string agent = head_.Header("user-agent");
    if (head_.Has("user-agent")) {
      server_.Config().SetUserAgent(CString(agent));
      // Engines see the browser that asked.
      if (!agent.empty())
        server_.Session().UpdateUserAgent(CConfigInfo::ViaUserAgent(CString(agent)));
    }
  }
  PageWriter write = [this](const CString& text) {
    if (!connection_.HeaderSent()) connection_.SendResponseHeader(200);
    return text.IsEmpty() ? (connection_.Closed() ? kWriteClosed : 0) : connection_.WriteText(text);
  };
  switch (kind) {
    case kRequestSearch:
      HandleSearch(write, *request_, &connection_);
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
      HandleResult(&connection_, *request_);
      break;
    case kRequestFetch:
      AFetchTaggedUrl(*request_, &connection_).Fetch();
      break;
    case kRequestNone:
      break;  // refused above
  }
}

void RequestDispatch::OpenHelp() {
  const HWND window = FindWindow(nullptr, kRunningDispatcherTitle);
  if (window == 0) return;
  const std::string help = server_.HelpPath();
  WinHelp(window, help.c_str(), HELP_FINDER, nullptr);
}

std::string RequestDispatch::ViewPageFor(HWND open) {
  // Where the view shows the program's windows, nothing appears on the
  // screen: the browser goes to the view, where the window comes forward
  // as it opens, and the window waits for the person arriving there.
  const bool in_view = lumora::view::ExpectPerson();
  const std::optional<uint16_t> view = lumora::view::RunningViewPort();
  if (!in_view || !view) return std::string();
  if (open != 0) return "http://127.0.0.1:" + std::to_string(*view) + "/w/" + std::to_string(open);
  return lumora::view::DesktopAwaitingNextWindow(*view);
}

void RequestDispatch::HandleHelp() {
  const std::string view_page = ViewPageFor(FindWindow(kHelpWindowClass, kHelpCaption));
  if (view_page.empty()) {
    OpenHelp();
    connection_.SendNoContent();
    return;
  }
  // No person answers this thread, so help asked for here would show no
  // window: the control window's thread opens it, and reuses the help
  // window that it has open.
  const HWND control = FindWindow(nullptr, kRunningDispatcherTitle);
  if (control == 0 || !PostMessage(control, WM_DISPATCHER_OPEN_HELP, 0, 0)) {
    connection_.SendNoContent();
    return;
  }
  connection_.SendRedirect(view_page);
}

void RequestDispatch::HandlePreferences() {
  HWND indexer = FindWindow(nullptr, tiv_cmn::kIndexerTitle);
  // The sheet opens on the indexer's thread, after this reply.
  const std::string view_page = ViewPageFor(FindWindow(nullptr, kOptionsCaption));
  if (!indexer || !PostMessage(indexer, WM_COMMAND, kIndexerOptionsCommand, 0)) {
    connection_.WriteErrorPage(503, kStrPreferencesError);
    return;
  }
  if (view_page.empty()) {
    connection_.SendNoContent();
    return;
  }
  connection_.SendRedirect(view_page);
}

void RequestDispatch::HandleDefaultPage() {
  auto service = server_.Config().FindService(static_cast<uint32_t>(request_->Service()),
                                              connection_.MayChangeSettings());
  if (service && service->Type() != kServiceLocal) {
    AExternalLMPage page(&connection_, *request_);
    return;
  }
  WriteSectionPage(16);
}

void RequestDispatch::HandleConnect() {
  AHtml page(server_, request_);
  page.AddConnectPage(server_.Session().AttemptConnect() != 0);
  connection_.SendResponseHeader(200);
  connection_.WriteText(page.TakeText());
}

void RequestDispatch::WriteSectionPage(int section) {
  AHtml page(server_, request_);
  page.AddHead();
  page.AddSection(section);
  page.EndPage();
  connection_.SendResponseHeader(200);
  connection_.WriteText(page.TakeText());
}

}  // namespace

int ServeRequest(CConnection& connection) { return RequestDispatch(connection).Serve(); }
