// The web session and its connection cache; see AInternetSession.h.
#include "dispatcher/AInternetSession.h"

#include "applib/CCgiText.h"
#include "dispatcher/CLog.h"
#include "platform/kernel/last_error.h"

namespace {

bool SameText(const CString& a, const CString& b) { return a.CompareNoCase(b) == 0; }

}  // namespace

std::unique_ptr<AHttpFile> AHttpConnection::OpenGetRequest(const CString& object) {
  AHttpFile::Options options;
  {
    std::lock_guard<std::mutex> lock(session_.mu_);
    if (!session_.online_) {
      SetLastError(kInetDisconnected);
      return nullptr;
    }
  }
  std::string path = object.str();
  if (path.empty() || path[0] != '/') path = "/" + path;
  options = session_.RequestOptions("http://" + host_ + ":" + std::to_string(port_) + path);
  return std::make_unique<AHttpFile>(options);
}

AInternetSession::AInternetSession(CLog& log) : log_(log) {}

AInternetSession::~AInternetSession() {
  std::lock_guard<std::mutex> lock(mu_);
  ReleaseConnectionsLocked();
}

std::string AInternetSession::NoProxyList(const CString& bypass) {
  std::string out, item;
  auto flush = [&] {
    if (item.compare(0, 2, "*.") == 0) item.erase(0, 1);
    // "<local>" (names without a dot) has no counterpart; it is left out.
    if (!item.empty() && item != "<local>") out += (out.empty() ? "" : ",") + item;
    item.clear();
  };
  for (char c : bypass.str()) {
    if (c == ';' || c == ' ' || c == '\t' || c == ',')
      flush();
    else
      item += c;
  }
  flush();
  return out;
}

BOOL AInternetSession::SetProxy(const CString& proxy_name, const CString& bypass) {
  std::lock_guard<std::mutex> lock(mu_);
  bool changed = false;
  if (!proxy_name.IsEmpty()) {
    if (!SameText(proxy_name, proxyName_) || bypass != proxyBypass_ ||
        accessType_ != kAccessProxy) {
      accessType_ = kAccessProxy;
      proxyName_ = proxy_name;
      proxyBypass_ = bypass;
      changed = true;
    }
  } else if (accessType_ == kAccessProxy) {
    accessType_ = kAccessDirect;
    changed = true;
  }
  // New requests read the proxy from the session; connections made for the
  // old one go.
  if (changed) ReleaseConnectionsLocked();
  return TRUE;
}

void AInternetSession::UpdateUserAgent(const CString& agent) {
  std::lock_guard<std::mutex> lock(mu_);
  user_agent_ = agent.str();
}

bool AInternetSession::NamesThisMachine(const CString& url) const {
  std::lock_guard<std::mutex> lock(mu_);
  return UrlNamesThisMachine(url.str(), open_ports_);
}

void AInternetSession::OpenLocalPort(uint16_t port) {
  std::lock_guard<std::mutex> lock(mu_);
  open_ports_.insert(port);
}

void AInternetSession::CloseLocalPort(uint16_t port) {
  std::lock_guard<std::mutex> lock(mu_);
  open_ports_.erase(port);
}

AHttpFile::Options AInternetSession::RequestOptions(const std::string& url) const {
  AHttpFile::Options options;
  options.url = url;
  std::lock_guard<std::mutex> lock(mu_);
  options.user_agent = user_agent_;
  options.open_ports = open_ports_;
  if (accessType_ == kAccessProxy) {
    options.proxy = proxyName_.str();
    options.no_proxy = NoProxyList(proxyBypass_);
  }
  return options;
}

std::shared_ptr<AHttpConnection> AInternetSession::GetHttpConnection(
    const ASearchService& service) {
  if (service.HostServer().IsEmpty()) return nullptr;
  std::string host = service.HostServer().str();
  uint16_t port = service.HostPort();
  std::lock_guard<std::mutex> lock(mu_);
  auto it = cache_.find(service.LINKIndex());
  if (it != cache_.end() && (it->second->host_ != host || it->second->port_ != port)) {
    // The space now names another host: the old connection goes with its
    // last user.
    cache_.erase(it);
    it = cache_.end();
  }
  if (it == cache_.end())
    it = cache_.emplace(service.LINKIndex(), std::make_shared<AHttpConnection>(*this, host, port))
             .first;
  return it->second;
}

std::shared_ptr<AInetStream> AInternetSession::OpenURL(
    const CString& url, const std::function<void(std::shared_ptr<AInetStream>)>& opened) {
  CString lower = url;
  lower.MakeLower();
  if (lower.Left(7) == "file://") {
    std::string path = CCgiText::GetDecodedText(url.Mid(7)).str();
    // Our paths have no drive letters; a leading "//" host part is empty.
    try {
      return std::make_shared<AStdioFile>(path);
    } catch (const CFileException& e) {
      log_.LogErrorf(__FILE__, __LINE__, "Cannot open %s: %s", path.c_str(), e.what());
      SetLastError(static_cast<DWORD>(e.m_lOsError));
      return nullptr;
    }
  }
  if (lower.Left(7) != "http://" && lower.Left(8) != "https://") {
    SetLastError(12006);  // ERROR_INTERNET_UNRECOGNIZED_SCHEME
    return nullptr;
  }
  if (!IsOnline()) {
    SetLastError(kInetDisconnected);
    return nullptr;
  }
  try {
    auto file = std::make_shared<AHttpFile>(RequestOptions(url.str()));
    if (opened) opened(file);
    if (!file->SendRequest()) {
      if (file->ReachedThisMachine())
        log_.LogErrorf(__FILE__, __LINE__, "Refused to fetch %s: it leads to this machine",
                       url.str().c_str());
      SetLastError(file->LastError());
      return nullptr;
    }
    return file;
  } catch (const CInternetException& e) {
    log_.LogError(__FILE__, __LINE__, e.what());
    SetLastError(static_cast<DWORD>(e.code()));
    return nullptr;
  }
}

int AInternetSession::IsOnline() const {
  std::lock_guard<std::mutex> lock(mu_);
  return online_;
}

int AInternetSession::AttemptConnect() {
  // There is no dial-up to attempt: the machine's network is what it is.
  std::lock_guard<std::mutex> lock(mu_);
  online_ = 1;
  return online_;
}

void AInternetSession::ReleaseConnections() {
  std::lock_guard<std::mutex> lock(mu_);
  ReleaseConnectionsLocked();
}

void AInternetSession::ReleaseConnectionsLocked() { cache_.clear(); }

int AInternetSession::AccessType() const {
  std::lock_guard<std::mutex> lock(mu_);
  return accessType_;
}

CString AInternetSession::ProxyName() const {
  std::lock_guard<std::mutex> lock(mu_);
  return accessType_ == kAccessProxy ? proxyName_ : CString();
}

size_t AInternetSession::CachedConnections() const {
  std::lock_guard<std::mutex> lock(mu_);
  return cache_.size();
}
