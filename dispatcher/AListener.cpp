// The local server's listener and connection threads; see AListener.h.
#include "dispatcher/AListener.h"

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <new>
#include <string>
#include <system_error>
#include <vector>

#include "dispatcher/CConnection.h"
#include "dispatcher/http_request.h"
#include "dispatcher/request_dispatch.h"
#include "dispatcher/server_context.h"
#include "platform/windows/person.h"

namespace {

// The listener waits at most this many ms at a time, so that a stop is
// seen quickly.
constexpr int kSliceMs = 200;
constexpr int kBacklog = 128;

}  // namespace

uint32_t OwnUid() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.compare(0, 4, "Uid:") == 0) return static_cast<uint32_t>(std::stoul(line.substr(4)));
  return static_cast<uint32_t>(-1);
}

AListener::AListener(ServerContext& server) : AListener(server, Options()) {}

AListener::AListener(ServerContext& server, Options options)
    : server_(server), options_(std::move(options)), own_uid_(OwnUid()) {}

AListener::~AListener() { Stop(); }

uint16_t AListener::Start(uint16_t first_port) {
  Stop();
  stopping_ = false;
  stop_signal_.Reset();
  head_timeout_ms_ =
      static_cast<int>(std::min<uint32_t>(server_.Config().RequestHeadTimeout(), 3600000));
  for (uint32_t port = first_port; port <= 65535; ++port) {
    std::string error;
    errno = 0;
    listener_ = lumora::TcpListener::Listen(options_.address, static_cast<uint16_t>(port), kBacklog,
                                            &error);
    if (listener_) {
      port_ = listener_->port();
      server_.Log().LogMessagef(__FILE__, __LINE__, "Dispatcher Listener created on port %u",
                                port_);
      server_.Config().SetPort(port_);
      thread_ = std::thread([this] { Listen(); });
      return port_;
    }
    int code = errno;
    server_.Log().LogSocketError(__FILE__, __LINE__, code == EADDRINUSE ? 10048 : 10022);
    if (code != EADDRINUSE || port == 0) break;
  }
  server_.Log().LogErrorCode(__FILE__, __LINE__, 9);
  return 0;
}

void AListener::Stop() {
  stopping_ = true;
  stop_signal_.Set();
  {
    std::lock_guard<std::mutex> lock(mu_);
    for (auto& w : workers_)
      if (!w->done && w->socket) w->socket->ShutdownWrite();
  }
  if (thread_.joinable()) thread_.join();
  {
    std::lock_guard<std::mutex> lock(mu_);
    ready_.clear();
  }
  Reap(true);
  gatherer_.reset();
  listener_.reset();
}

void AListener::Listen() {
  lumora::HeadGatherer::Options options;
  options.head_timeout_ms = head_timeout_ms_;
  options.max_waiting = kMaxWaiting;
  options.slice_ms = kSliceMs;
  lumora::HeadGatherer::Handlers handlers;
  handlers.admit = [this](lumora::TcpConnection& connection) { return Accepted(connection); };
  handlers.read = [this](Waiting& waiting) { return ReadHead(waiting); };
  handlers.done = [this](Waiting waiting) {
    if (!waiting.head.empty()) Ready(std::move(waiting));  // else closed before it asked anything
  };
  handlers.expired = [this](Waiting& waiting) {
    // Browsers open connections ahead of need and may leave one unused: a
    // peer that sent nothing is no fault; one that stopped inside its head
    // is.
    const auto log = waiting.head.empty() ? &CLog::LogMessagef : &CLog::LogErrorf;
    (server_.Log().*log)(__FILE__, __LINE__,
                         "Request head not received within %d ms from 127.0.0.1:%u",
                         head_timeout_ms_, waiting.connection.remote_port());
  };
  handlers.queued = [this] {
    std::lock_guard<std::mutex> lock(mu_);
    return ready_.size();
  };
  handlers.tick = [this] { Reap(false); };
  gatherer_.emplace(options, std::move(handlers));
  if (!gatherer_->Run(*listener_, stopping_))
    server_.Log().LogSocketError(__FILE__, __LINE__, 10022);
}

bool AListener::Accepted(lumora::TcpConnection& connection) {
  if (connection.RemoteAddress() != "127.0.0.1") {
    server_.Log().LogErrorf(__FILE__, __LINE__, "Attempt to connect by non-local machine at %s:%u",
                            connection.RemoteAddress().c_str(), connection.remote_port());
    return false;  // closing the connection sends nothing
  }
  auto uid = lumora::LoopbackPeerUid(connection, options_.table);
  if (!uid || *uid != own_uid_) {
    server_.Log().LogErrorf(__FILE__, __LINE__,
                            "Attempt to connect by another user at 127.0.0.1:%u",
                            connection.remote_port());
    server_.Log().LogErrorCode(__FILE__, __LINE__, 6);
    return false;
  }
  return true;
}

bool AListener::ReadHead(Waiting& waiting) {
  char buf[2048];
  size_t want = std::min(sizeof buf, kMaxRequestHead - waiting.head.size());
  ssize_t n = waiting.connection.ReadAvailable(buf, want);
  if (n > 0) {
    waiting.head.append(buf, static_cast<size_t>(n));
    return lumora::HeadLength(waiting.head) != 0 || waiting.head.size() >= kMaxRequestHead;
  }
  if (n == 0) return true;  // the peer has finished sending
  if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return false;
  server_.Log().LogSocketError(__FILE__, __LINE__, 10054);
  waiting.head.clear();
  return true;
}

void AListener::Ready(Waiting waiting) {
  // Shared with the thread's body, so that a thread that cannot start
  // leaves the connection here to be answered.
  auto first = std::make_shared<Waiting>(std::move(waiting));
  try {
    std::lock_guard<std::mutex> lock(mu_);
    if (live_ >= kMaxConnections) {
      ready_.push_back(std::move(*first));
      return;
    }
    auto worker = std::make_unique<Worker>();
    Worker* w = worker.get();
    std::function<void()> body = [this, w, first] { RunConnection(w, std::move(*first)); };
    w->thread = options_.start_thread ? options_.start_thread(std::move(body))
                                      : std::thread(std::move(body));
    // The thread counts itself out under mu_, which is held until it is in.
    w->id = next_id_++;
    ++live_;
    workers_.push_back(std::move(worker));
  } catch (const std::system_error& e) {
    Refuse(*first, e.what());
  } catch (const std::bad_alloc& e) {
    Refuse(*first, e.what());
  }
}

void AListener::Refuse(Waiting& waiting, const char* why) {
  static constexpr char kUnavailable[] =
      "HTTP/1.0 503 Service Unavailable\r\nContent-Type: text/plain\r\nContent-Length: 0\r\n"
      "Retry-After: 1\r\n\r\n";
  server_.Log().LogErrorf(__FILE__, __LINE__, "No thread for a request from 127.0.0.1:%u: %s",
                          waiting.connection.remote_port(), why);
  // The head is read whole and the reply fits any send buffer: no wait.
  waiting.connection.WriteAll(kUnavailable, sizeof kUnavailable - 1);
  waiting.connection.ShutdownWrite();
  waiting.connection.Close();
}

void AListener::RunConnection(Worker* worker, Waiting first) {
  // A request never waits on a person: what an agent would ask while
  // serving it takes the answer given to nobody.
  lumora::NoPersonOnThisThread unattended;
  int code = 0;
  std::optional<Waiting> next(std::move(first));
  // Serves its own request, then those that queued for a thread.
  while (next && !stopping_) {
    try {
      CConnection request(server_, std::move(next->connection), port_, options_.timeout_ms,
                          std::move(next->head), &stop_signal_);
      {
        std::lock_guard<std::mutex> lock(mu_);
        worker->socket = &request.socket();
      }
      code = ServeRequest(request);
      {
        std::lock_guard<std::mutex> lock(mu_);
        worker->socket = nullptr;
      }
      if (request.Lingers()) gatherer_->Linger(std::move(request.socket()));
    } catch (const std::exception& e) {
      server_.Log().LogError(__FILE__, __LINE__, e.what());
      code = 7;
    }
    if (code) server_.Log().LogErrorCode(__FILE__, __LINE__, static_cast<unsigned>(code));
    next.reset();
    std::lock_guard<std::mutex> lock(mu_);
    if (!ready_.empty()) {
      next.emplace(std::move(ready_.front()));
      ready_.pop_front();
    }
  }
  worker->exit_code = code;
  std::lock_guard<std::mutex> lock(mu_);
  --live_;
  worker->done = true;
}

void AListener::Reap(bool all) {
  std::list<std::unique_ptr<Worker>> finished;
  {
    std::lock_guard<std::mutex> lock(mu_);
    for (auto it = workers_.begin(); it != workers_.end();) {
      if ((*it)->done || all) {
        finished.push_back(std::move(*it));
        it = workers_.erase(it);
      } else {
        ++it;
      }
    }
  }
  for (auto& w : finished) {
    if (w->thread.joinable()) w->thread.join();
    server_.Log().LogMessagef(__FILE__, __LINE__,
                              "Deleting thread 0x%X. Thread exited with code of %u", w->id,
                              static_cast<unsigned>(w->exit_code.load()));
  }
}
