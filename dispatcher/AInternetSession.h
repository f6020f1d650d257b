// AInternetSession: the server's web session (the user agent, the proxy
// in force, whether we are on line) with its cache of HTTP connections, one
// per search space; AHttpConnection: one cached connection, which opens GET
// requests to its space's host.
//
// No request of the session reaches this machine (fetch_guard.h) but at
// the ports opened with OpenLocalPort, which only tests' engines use.
//
// Locking: mu_ guards the proxy texts, the access type, the user agent, the
// open ports and the cache. The cache and each user of a connection share it: one that
// the cache dropped (ReleaseConnections, a new host) goes with its last user.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "applib/ASearchService.h"
#include "dispatcher/AHttpFile.h"
#include "dispatcher/export.h"
#include "dispatcher/fetch_guard.h"
#include "dispatcher/http_request.h"
#include "platform/mfc/CString.h"
#include "platform/win_types.h"

class AInternetSession;
class CLog;

class DISPATCHER_EXPORT AHttpConnection {
 public:
  AHttpConnection(AInternetSession& session, std::string host, uint16_t port)
      : session_(session), host_(std::move(host)), port_(port) {}

  // A GET of `object` (path and query) on this connection's host; null
  // with the last error 12163 while off line.
  std::unique_ptr<AHttpFile> OpenGetRequest(const CString& object);

  const std::string& host() const { return host_; }
  uint16_t port() const { return port_; }

 private:
  friend class AInternetSession;
  AInternetSession& session_;
  const std::string host_;
  const uint16_t port_;
};

class DISPATCHER_EXPORT AInternetSession {
 public:
  static constexpr int kAccessDirect = 1;
  static constexpr int kAccessProxy = 3;

  // Failures are told to `log`, which must outlive the session.
  explicit AInternetSession(CLog& log);
  ~AInternetSession();
  AInternetSession(const AInternetSession&) = delete;
  AInternetSession& operator=(const AInternetSession&) = delete;

  // A named proxy ("host:port", with its ";"-separated hosts that go
  // direct), or direct access for an empty name. A change empties the
  // connection cache. TRUE unless the proxy could not be set.
  BOOL SetProxy(const CString& proxy_name, const CString& bypass);
  void UpdateUserAgent(const CString& agent);

  // The cached connection of `service` (made on first use); null when the
  // space names no host.
  std::shared_ptr<AHttpConnection> GetHttpConnection(const ASearchService& service);
  // An open stream for `url`: a file URL's file, or an HTTP(S) GET already
  // sent; null with the last error set when it cannot be opened.
  // `opened` sees an HTTP stream before it connects, so that the caller can
  // cancel it from then on.
  std::shared_ptr<AInetStream> OpenURL(
      const CString& url,
      const std::function<void(std::shared_ptr<AInetStream>)>& opened = nullptr);
  // Whether the session refuses `url` because it names this machine
  // (fetch_guard.h): such an address is neither signed nor shown.
  bool NamesThisMachine(const CString& url) const;
  // Lets requests reach `port` of this machine, for a test's engine
  // listening there; nothing that a request or a setting carries opens one.
  void OpenLocalPort(uint16_t port);
  void CloseLocalPort(uint16_t port);

  // The request options of a GET of `url` as the session stands.
  AHttpFile::Options RequestOptions(const std::string& url) const;

  int IsOnline() const;
  int AttemptConnect();
  void ReleaseConnections();

  int AccessType() const;
  CString ProxyName() const;
  size_t CachedConnections() const;

  // The bypass list in libcurl's form: "," between hosts, "*." as ".".
  static std::string NoProxyList(const CString& bypass);

 private:
  friend class AHttpConnection;
  // REQUIRES: mu_ held.
  void ReleaseConnectionsLocked();

  CLog& log_;
  mutable std::mutex mu_;
  int online_ = 1;                      // guarded by mu_
  CString proxyName_;                   // guarded by mu_
  CString proxyBypass_;                 // guarded by mu_
  int accessType_ = kAccessDirect;      // guarded by mu_
  std::string user_agent_ = kOwnAgent;  // guarded by mu_
  OpenPorts open_ports_;                // guarded by mu_
  // guarded by mu_; by node index
  std::map<uint32_t, std::shared_ptr<AHttpConnection>> cache_;
};
