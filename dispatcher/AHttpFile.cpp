// Streams of web access; see AHttpFile.h.
#include "dispatcher/AHttpFile.h"

#include <curl/curl.h>

#include <cerrno>
#include <filesystem>

#include "platform/cp1252.h"
#include "platform/net/own_addresses.h"
#include "platform/net/own_fetch.h"
#include "platform/text_case.h"

namespace {

// The body held between the transfer and the reader before the transfer is
// paused; the reader takes it in pieces of about 2 KB.
constexpr size_t kHoldBytes = 256 * 1024;
// How much of a body is looked at for a meta charset.
constexpr size_t kSniffBytes = 1024;
// Largest file a file URL may name.
constexpr uintmax_t kMaxFileBytes = 64u << 20;

// True when `text` (lower case) names UTF-8 right after "charset=".
bool CharsetIsUtf8(const std::string& text) {
  for (size_t at = text.find("charset="); at != std::string::npos;
       at = text.find("charset=", at + 1)) {
    size_t v = at + 8;
    while (v < text.size() && (text[v] == '"' || text[v] == '\'' || text[v] == ' ')) ++v;
    if (text.compare(v, 5, "utf-8") == 0 || text.compare(v, 4, "utf8") == 0) return true;
  }
  return false;
}

DWORD InetCode(CURLcode code) {
  switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
      return kInetNameNotResolved;
    case CURLE_COULDNT_CONNECT:
      return kInetCannotConnect;
    case CURLE_OPERATION_TIMEDOUT:
      return kInetTimeout;
    default:
      return kInetConnectionAborted;
  }
}

// libcurl's global set-up, once per process before the first handle.
void GlobalInit() {
  static const bool done = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  (void)done;
}

}  // namespace

std::string Utf8Piecewise::Convert(std::string_view piece, bool last) {
  std::string bytes = pending_;
  bytes.append(piece);
  pending_.clear();
  if (!last) {
    // Keep a lead byte whose sequence is not yet whole.
    size_t n = bytes.size();
    for (size_t back = 1; back <= 3 && back <= n; ++back) {
      unsigned char c = static_cast<unsigned char>(bytes[n - back]);
      if ((c & 0xC0) == 0x80) continue;  // a continuation byte: look further back
      size_t need = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
      if (need > back) {
        pending_ = bytes.substr(n - back);
        bytes.resize(n - back);
      }
      break;
    }
  }
  return lumora::Utf8ToCp1252(bytes);
}

bool MetaDeclaresUtf8(std::string_view head) {
  std::string lower = lumora::AsciiLower(head);
  for (size_t meta = lower.find("<meta"); meta != std::string::npos;
       meta = lower.find("<meta", meta + 1)) {
    size_t close = lower.find('>', meta);
    if (CharsetIsUtf8(lower.substr(meta, close == std::string::npos ? close : close - meta)))
      return true;
  }
  return false;
}

bool AInetStream::ReadString(CString& line) {
  line.Empty();
  for (;;) {
    size_t nl = line_buffer_.find('\n');
    if (nl != std::string::npos) {
      size_t end = nl > 0 && line_buffer_[nl - 1] == '\r' ? nl - 1 : nl;
      line = CString(line_buffer_.substr(0, end));
      line_buffer_.erase(0, nl + 1);
      return true;
    }
    if (line_end_) {
      if (line_buffer_.empty()) return false;
      line = CString(std::move(line_buffer_));
      line_buffer_.clear();
      return true;
    }
    char piece[2048];
    size_t n = Read(piece, sizeof piece);
    if (n == 0)
      line_end_ = true;
    else
      line_buffer_.append(piece, n);
  }
}

// The libcurl side of one transfer. Callbacks run on the reading thread,
// inside curl_multi_perform.
struct AHttpFileState {
  CURLM* multi = nullptr;
  CURL* easy = nullptr;
  curl_slist* headers = nullptr;
  bool started = false;
  bool added = false;
  bool done = false;
  CURLcode result = CURLE_OK;
  bool paused = false;
  bool headers_done = false;
  std::string body;  // raw body bytes not yet converted
  char error[CURL_ERROR_SIZE] = {};
  // The ports of this machine an address may name (the options'), and
  // those a connection may reach (theirs and a proxy's of this machine).
  OpenPorts url_ports;
  OpenPorts open_ports;
  bool reached_this_machine = false;
  // The reply being read redirects (a 3xx with a Location); libcurl tells
  // where to once the reply has ended.
  bool redirecting = false;
  long redirects = 0;

  // Every connection of the transfer, proxy and redirects included, is
  // opened here with the address it will connect to.
  static curl_socket_t OnOpenSocket(void* self, curlsocktype purpose, curl_sockaddr* address) {
    auto* s = static_cast<AHttpFileState*>(self);
    if (purpose != CURLSOCKTYPE_IPCXN ||
        !MayConnect(&address->addr, address->addrlen, s->open_ports)) {
      s->reached_this_machine = true;
      return CURL_SOCKET_BAD;
    }
    const int fd = lumora::OpenClientSocket(address->family, address->socktype, address->protocol);
    return fd < 0 ? CURL_SOCKET_BAD : fd;
  }

  static size_t OnBody(char* data, size_t size, size_t count, void* self) {
    auto* s = static_cast<AHttpFileState*>(self);
    if (s->redirecting) return size * count;  // a redirect's body is nobody's
    if (s->body.size() >= kHoldBytes) {
      s->paused = true;
      return CURL_WRITEFUNC_PAUSE;
    }
    s->body.append(data, size * count);
    return size * count;
  }
  static size_t OnHeader(char* data, size_t size, size_t count, void* self) {
    auto* s = static_cast<AHttpFileState*>(self);
    const size_t n = size * count;
    long code = 0;
    curl_easy_getinfo(s->easy, CURLINFO_RESPONSE_CODE, &code);
    const std::string_view line(data, n);
    if (code >= 300 && code < 400 && lumora::AsciiLower(line.substr(0, 9)) == "location:" &&
        line.find_first_not_of(" \t\r\n", 9) != std::string_view::npos)
      s->redirecting = true;
    // A redirect's headers are followed by those of the next request.
    if (n <= 2 && (n == 0 || data[0] == '\r' || data[0] == '\n') && code >= 200 && !s->redirecting)
      s->headers_done = true;
    return n;
  }
};

AHttpFile::AHttpFile(const Options& o) : s_(std::make_unique<AHttpFileState>()), first_url_(o.url) {
  GlobalInit();
  s_->multi = curl_multi_init();
  s_->easy = curl_easy_init();
  if (!s_->multi || !s_->easy) throw CInternetException(kInetConnectionAborted, "Out of memory");
  CURL* e = s_->easy;
  curl_easy_setopt(e, CURLOPT_URL, o.url.c_str());
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(e, CURLOPT_ERRORBUFFER, s_->error);
  // Only the web: a page's redirect must not reach files or other services.
  curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
  // Redirects are followed here, hop by hop (NextHop), so that each
  // address is checked before it is asked for, of a proxy too.
  curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(e, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_0));
  curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
  curl_easy_setopt(e, CURLOPT_USERAGENT, o.user_agent.c_str());
  // An empty proxy means direct access, whatever the environment says.
  curl_easy_setopt(e, CURLOPT_PROXY, o.proxy.c_str());
  if (!o.no_proxy.empty()) curl_easy_setopt(e, CURLOPT_NOPROXY, o.no_proxy.c_str());
  curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, o.connect_timeout_ms);
  curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME, o.stall_seconds);
  // A proxy's answer to CONNECT is not the page's.
  curl_easy_setopt(e, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
  // No Accept types and no referrer; the mark that the local servers know
  // their own fetches by.
  s_->headers = curl_slist_append(nullptr, "Accept:");
  s_->headers = curl_slist_append(s_->headers, lumora::OwnFetchHeaderLine().c_str());
  curl_easy_setopt(e, CURLOPT_HTTPHEADER, s_->headers);
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &AHttpFileState::OnBody);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, s_.get());
  curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &AHttpFileState::OnHeader);
  curl_easy_setopt(e, CURLOPT_HEADERDATA, s_.get());
  s_->url_ports = o.open_ports;
  s_->open_ports = o.open_ports;
  // A proxy of this machine is the person's own choice.
  if (const auto proxy_port = ProxyPortOnThisMachine(o.proxy)) s_->open_ports.insert(*proxy_port);
  curl_easy_setopt(e, CURLOPT_OPENSOCKETFUNCTION, &AHttpFileState::OnOpenSocket);
  curl_easy_setopt(e, CURLOPT_OPENSOCKETDATA, s_.get());
}

AHttpFile::~AHttpFile() {
  if (s_->added) curl_multi_remove_handle(s_->multi, s_->easy);
  if (s_->easy) curl_easy_cleanup(s_->easy);
  if (s_->multi) curl_multi_cleanup(s_->multi);
  curl_slist_free_all(s_->headers);
}

void AHttpFile::Cancel() {
  cancelled_ = true;
  // Thread-safe: wakes the reader out of its wait.
  if (s_->multi) curl_multi_wakeup(s_->multi);
}

void AHttpFile::Finish() {
  int left = 0;
  while (CURLMsg* m = curl_multi_info_read(s_->multi, &left)) {
    if (m->msg != CURLMSG_DONE) continue;
    if (m->data.result == CURLE_OK && s_->redirecting) {
      NextHop();
      continue;
    }
    s_->done = true;
    s_->result = m->data.result;
  }
}

bool AHttpFile::MayRequest(const std::string& url) {
  if (!UrlNamesThisMachine(url, s_->url_ports)) return true;
  s_->reached_this_machine = true;
  s_->done = true;
  s_->result = CURLE_COULDNT_CONNECT;
  return false;
}

void AHttpFile::NextHop() {
  const char* next = nullptr;
  curl_easy_getinfo(s_->easy, CURLINFO_REDIRECT_URL, &next);
  const std::string url = next != nullptr ? next : "";
  s_->redirecting = false;
  curl_multi_remove_handle(s_->multi, s_->easy);
  s_->added = false;
  s_->body.clear();
  s_->done = true;
  if (++s_->redirects > kMaxRedirects) {
    s_->result = CURLE_TOO_MANY_REDIRECTS;
    return;
  }
  // Only the web: a page's redirect must not reach files or other services
  // (nor an address libcurl could not make out).
  const std::string lower = lumora::AsciiLower(url.substr(0, 8));
  if (lower.rfind("http://", 0) != 0 && lower.rfind("https://", 0) != 0) {
    s_->result = CURLE_UNSUPPORTED_PROTOCOL;
    return;
  }
  if (!MayRequest(url)) return;
  curl_easy_setopt(s_->easy, CURLOPT_URL, url.c_str());
  curl_multi_add_handle(s_->multi, s_->easy);
  s_->added = true;
  s_->done = false;
}

template <typename Ready>
void AHttpFile::Pump(Ready ready) {
  if (!s_->started) {
    s_->started = true;
    if (!MayRequest(first_url_)) return;
    curl_multi_add_handle(s_->multi, s_->easy);
    s_->added = true;
  }
  while (!ready() && !s_->done) {
    if (cancelled_) throw CInternetException(kInetCancelled, "The operation was cancelled");
    int running = 0;
    CURLMcode mc = curl_multi_perform(s_->multi, &running);
    if (mc != CURLM_OK) throw CInternetException(kInetConnectionAborted, curl_multi_strerror(mc));
    Finish();
    if (ready() || s_->done) break;
    curl_multi_poll(s_->multi, nullptr, 0, 1000, nullptr);
  }
  if (cancelled_) throw CInternetException(kInetCancelled, "The operation was cancelled");
}

bool AHttpFile::ReachedThisMachine() const { return s_->reached_this_machine; }

bool AHttpFile::StatusKnown() const { return s_->headers_done || !s_->body.empty(); }

bool AHttpFile::SendRequest() {
  Pump([this] { return StatusKnown(); });
  if (s_->done && s_->result != CURLE_OK && !StatusKnown()) {
    last_error_ = InetCode(s_->result);
    return false;
  }
  return true;
}

bool AHttpFile::QueryInfoStatusCode(DWORD& status) {
  long code = 0;
  if (!StatusKnown() || curl_easy_getinfo(s_->easy, CURLINFO_RESPONSE_CODE, &code) != CURLE_OK ||
      code <= 0)
    return false;
  status = static_cast<DWORD>(code);
  return true;
}

void AHttpFile::DecideCharset() {
  if (charset_decided_) return;
  const char* type = nullptr;
  curl_easy_getinfo(s_->easy, CURLINFO_CONTENT_TYPE, &type);
  if (type && CharsetIsUtf8(lumora::AsciiLower(type))) {
    utf8_ = true;
    charset_decided_ = true;
    return;
  }
  Pump([this] { return s_->body.size() >= kSniffBytes; });
  utf8_ = MetaDeclaresUtf8(std::string_view(s_->body).substr(0, kSniffBytes));
  charset_decided_ = true;
}

size_t AHttpFile::Read(void* buffer, size_t n) {
  if (n == 0) return 0;
  DecideCharset();
  while (out_.empty()) {
    Pump([this] { return !s_->body.empty(); });
    if (s_->body.empty()) {
      if (s_->done && s_->result != CURLE_OK)
        throw CInternetException(InetCode(s_->result), s_->error[0] ? s_->error : "Read failed");
      if (utf8_) out_ = converter_.Convert("", true);
      if (out_.empty()) return 0;
      break;
    }
    if (utf8_)
      out_ = converter_.Convert(s_->body, false);
    else
      out_.swap(s_->body);
    s_->body.clear();
    if (s_->paused) {
      s_->paused = false;
      curl_easy_pause(s_->easy, CURLPAUSE_CONT);
    }
  }
  size_t take = std::min(n, out_.size());
  std::copy(out_.begin(), out_.begin() + static_cast<std::ptrdiff_t>(take),
            static_cast<char*>(buffer));
  out_.erase(0, take);
  return take;
}

AStdioFile::AStdioFile(const std::string& path) {
  namespace fs = std::filesystem;
  std::error_code ec;
  auto status = fs::status(path, ec);
  if (!fs::exists(status)) {
    bool folder = fs::is_directory(fs::path(path).parent_path(), ec);
    throw CFileException(folder ? CFileException::fileNotFound : CFileException::badPath,
                         folder ? 2 : 3, CString(path));
  }
  if (fs::is_directory(status))
    throw CFileException(CFileException::accessDenied, 5, CString(path));
  lumora::UniqueFd fd = lumora::OpenReadOnly(path, lumora::kOpenNonBlocking);
  if (!fd) throw CFileException(CFileException::accessDenied, 5, CString(path));
  ReadAll(fd.get(), path);
}

AStdioFile::AStdioFile(lumora::UniqueFd fd, const std::string& path) {
  if (!fd) throw CFileException(CFileException::accessDenied, 5, CString(path));
  ReadAll(fd.get(), path);
}

void AStdioFile::ReadAll(int fd, const std::string& path) {
  const auto status = lumora::StatFd(fd);
  if (!status || status->size > kMaxFileBytes)
    throw CFileException(CFileException::accessDenied, 5, CString(path));
  text_.reserve(static_cast<size_t>(status->size));
  char piece[64 * 1024];
  for (;;) {
    const ssize_t n = lumora::ReadSome(fd, piece, sizeof piece);
    if (n == 0) break;
    // A file that grew past the limit since is refused as a large one is.
    if (n < 0 || text_.size() + static_cast<size_t>(n) > kMaxFileBytes)
      throw CFileException(CFileException::accessDenied, 5, CString(path));
    text_.append(piece, static_cast<size_t>(n));
  }
  if (lumora::LooksLikeUtf8(text_)) text_ = lumora::Utf8ToCp1252(text_);
}

size_t AStdioFile::Read(void* buffer, size_t n) {
  size_t take = std::min(n, text_.size() - pos_);
  std::copy(text_.begin() + static_cast<std::ptrdiff_t>(pos_),
            text_.begin() + static_cast<std::ptrdiff_t>(pos_ + take), static_cast<char*>(buffer));
  pos_ += take;
  return take;
}
