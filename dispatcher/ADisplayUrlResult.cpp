// Results shown through the local server; see ADisplayUrlResult.h.
#include "dispatcher/ADisplayUrlResult.h"

#include <cerrno>
#include <cstring>
#include <string>

#include "applib/CCgiText.h"
#include "common/TIVLog.h"
#include "common/agent_contract.h"
#include "common/common_library.h"
#include "dispatcher/AHitHighlighter.h"
#include "dispatcher/AHtml.h"
#include "dispatcher/AHttpFile.h"
#include "dispatcher/CConnection.h"
#include "dispatcher/CRequestParser.h"
#include "dispatcher/file_roots.h"
#include "dispatcher/server_context.h"
#include "dispatcher/strings.h"
#include "platform/coding.h"
#include "platform/kernel/last_error.h"

namespace {

constexpr size_t kPieceSize = 4095;

bool StartsNoCase(const CString& text, const char* prefix) {
  CString lower = text.Left(static_cast<int>(std::char_traits<char>::length(prefix)));
  lower.MakeLower();
  return lower == prefix;
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Writes go to the browser's connection.
class ConnectionSink : public PageSink {
 public:
  explicit ConnectionSink(CExternalConnection& c) : c_(c) {}
  void WriteBytes(const char* data, size_t size) override { c_.WriteBytes(data, size); }
  void WriteText(const CString& text) override { c_.WriteText(text); }

 private:
  CExternalConnection& c_;
};

}  // namespace

bool ADisplayUrlResult::IsWebAddress(const CString& url) {
  return StartsNoCase(url, "http://") || StartsNoCase(url, "https://");
}

bool ADisplayUrlResult::MayShow(ServerContext& server, const CString& url) {
  // The fetch refuses this machine at every hop; this one is refused unread.
  if (IsWebAddress(url)) return !server.Session().NamesThisMachine(url);
  if (!StartsNoCase(url, "file://")) return false;
  // The path exactly as the session will open it; the file agent names its
  // documents by the path and a NUL.
  std::string path = CCgiText::GetDecodedText(url.Mid(7)).str();
  std::string name;
  lumora::PutFixed32(&name, static_cast<uint32_t>(path.size() + 1));
  name += path;
  name += '\0';
  if (!server.IndexHoldsObject(reinterpret_cast<const OBJECT_HANDLE*>(name.data()))) return false;
  // The file the path leads to, through every link and "..", must lie in
  // the named folders: a document indexed through a link that leads out,
  // or a file replaced by such a link since, is not shown.
  return InFileAgentRoots(path);
}

std::shared_ptr<AInetStream> ADisplayUrlResult::OpenFileResult(ServerContext& server,
                                                               const CString& url) {
  const std::string path = CCgiText::GetDecodedText(url.Mid(7)).str();
  // Opened once and read from that handle: the file checked is the file
  // shown, whatever is put in its place meanwhile.
  lumora::UniqueFd fd = OpenInFileAgentRoots(path);
  if (!fd) {
    const int error = errno;
    server.Log().LogErrorf(__FILE__, __LINE__, "Cannot open %s: %s", path.c_str(),
                           std::strerror(error));
    // Gone, outside the roots or swapped for a link: not to be found here.
    SetLastError(error == ENOENT || error == ENOTDIR || error == ELOOP || error == EACCES ? 2 : 5);
    return nullptr;
  }
  try {
    return std::make_shared<AStdioFile>(std::move(fd), path);
  } catch (const CFileException& e) {
    server.Log().LogErrorf(__FILE__, __LINE__, "Cannot read %s: %s", path.c_str(), e.what());
    SetLastError(static_cast<DWORD>(e.m_lOsError));
    return nullptr;
  }
}

ADisplayUrlResult::ADisplayUrlResult(const CRequestParser& request, CConnection* connection)
    : CExternalConnection(request.Server(), connection), request_(request) {
  result_ = Run([this] { return Worker(); });
  WriteWorkerFailure(connection_, result_, errorText_);
}

int ADisplayUrlResult::Worker() {
  ServerContext& server = request_.Server();
  AttachSocket();
  CString url = request_.GetValue("url", true);
  int result = kWorkDone;
  try {
    if (!MayShow(server, url)) {
      errorText_ = kMissingFileText;
      server.Log().LogErrorf(__FILE__, __LINE__, "Not a result address: %s", url.str().c_str());
      DetachSocket();
      return kWorkOpenFailed;
    }
    std::shared_ptr<AInetStream> file =
        StartsNoCase(url, "file://")
            ? OpenFileResult(server, url)
            : server.Session().OpenURL(url, [this](std::shared_ptr<AInetStream> f) { SetFile(f); });
    if (!file) {
      DWORD error = GetLastError();
      if (error == 2 || error == 3) {
        errorText_ = kMissingFileText;
      } else if (error == kInetDisconnected) {
        AHtml page(server, &request_);
        page.AddOfflinePage();
        connection_->SendResponseHeader(200);
        WriteText(page.TakeText());
        DetachSocket();
        return kWorkDone;
      } else {
        if (error != 0) {
          CString text;
          if (GetSystemErrorString(static_cast<int>(error), &text) == 0)
            server.Log().LogError(__FILE__, __LINE__, text);
        }
        errorText_ = LoadDispatcherString(208);
        errorText_.Replace("%1", AHtml::HtmlEscape(url));
      }
      server.Log().LogError(__FILE__, __LINE__, "OpenURL failed");
      DetachSocket();
      return kWorkOpenFailed;
    }
    SetFile(file);
    if (Cancelled()) {
      DetachSocket();
      return kWorkCancelled;
    }
    DWORD status = 200;
    if (file->IsHttp() && !file->QueryInfoStatusCode(status)) {
      errorText_ = LoadDispatcherString(208);
      errorText_.Replace("%1", AHtml::HtmlEscape(url));
      server.Log().LogErrorf(__FILE__, __LINE__, "Could not retrieve status: %u",
                             static_cast<unsigned>(status));
      DetachSocket();
      return kWorkOpenFailed;
    }
    SendResponseHeader(static_cast<int>(status));
    if (status != 200) {
      DetachSocket();
      return kWorkBadStatus;
    }
    if (Cancelled()) {
      DetachSocket();
      return kWorkCancelled;
    }
    try {
      WriteText(MakeBaseTag(url));
      std::string page;
      char piece[kPieceSize];
      while (size_t n = file->Read(piece, sizeof piece)) page.append(piece, n);
      CString text = RewriteInPageAnchors(server, CString(std::move(page)), request_.Query());
      if (server.Config().HitHighlight()) {
        ConnectionSink sink(*this);
        bool simple_page = request_.GetValue("pg") == "q";
        CString simple = request_.GetValue(simple_page ? "q" : "r", true);
        CString boolean = simple_page ? CString() : request_.GetValue("q", true);
        AHitHighlighter(server, sink, request_.Service(), simple, boolean, text);
      } else {
        WriteText(text);
      }
    } catch (const CException& e) {
      // The header has gone out: the page ends where the failure came.
      server.Log().LogError(__FILE__, __LINE__, e.what());
      result = kWorkOpenFailed;
    }
  } catch (const CException& e) {
    server.Log().LogError(__FILE__, __LINE__, e.what());
    result = kWorkException;
  }
  DetachSocket();
  return result;
}

CString ADisplayUrlResult::RewriteInPageAnchors(ServerContext& server, const CString& page,
                                                const CString& query) {
  const std::string& in = page.str();
  std::string out;
  size_t copied = 0;
  size_t pos = 1;  // from the second character
  while (pos < in.size()) {
    size_t lt = in.find('<', pos);
    if (lt == std::string::npos || lt + 2 >= in.size()) break;
    pos = lt + 1;
    if ((in[lt + 1] != 'A' && in[lt + 1] != 'a') || in[lt + 2] != ' ') continue;
    size_t gt = in.find('>', lt);
    if (gt == std::string::npos) break;
    // Find "href" outside quoted values.
    size_t at = std::string::npos;
    char quote = 0;
    for (size_t i = lt + 3; i < gt; ++i) {
      char c = in[i];
      if (quote) {
        if (c == quote) quote = 0;
        continue;
      }
      if (c == '"' || c == '\'') {
        quote = c;
        continue;
      }
      if (i + 4 <= gt && CString(in.substr(i, 4)).CompareNoCase("href") == 0) {
        at = i + 4;
        break;
      }
    }
    if (at == std::string::npos) continue;
    size_t eq = in.find('=', at);
    if (eq == std::string::npos || eq >= gt) continue;
    size_t v = eq + 1;
    while (v < gt && (in[v] == '"' || in[v] == '\'' || IsSpace(in[v]))) ++v;
    if (v >= gt || in[v] != '#') continue;
    out.append(in, copied, v - copied);
    out += AHtml::ServerUrl(server).str();
    // Escaped for the attribute, in double or single quotes; the browser
    // reads back the same link.
    out += AHtml::HtmlEscape(query).str();
    out.append(in, v, gt - v);
    copied = gt;
    pos = gt;
  }
  out.append(in, copied, std::string::npos);
  return CString(std::move(out));
}
