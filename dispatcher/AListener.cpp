// The local server's listener and connection threads; see AListener.h.
#include "dispatcher/AListener.h"

#include <cerrno>
#include <fstream>
#include <string>

#include "dispatcher/CConfigInfo.h"
#include "dispatcher/CConnection.h"
#include "dispatcher/CLog.h"

namespace {

// Accept waits in slices of this many ms so that a stop is seen quickly.
constexpr int kAcceptSliceMs = 200;
constexpr int kBacklog = 16;

}  // namespace

uint32_t OwnUid() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.compare(0, 4, "Uid:") == 0) return static_cast<uint32_t>(std::stoul(line.substr(4)));
  return static_cast<uint32_t>(-1);
}

AListener::AListener() : AListener(Options()) {}

AListener::AListener(Options options) : options_(std::move(options)), own_uid_(OwnUid()) {}

AListener::~AListener() { Stop(); }

uint16_t AListener::Start(uint16_t first_port) {
  Stop();
  stopping_ = false;
  for (uint32_t port = first_port; port <= 65535; ++port) {
    std::string error;
    errno = 0;
    listener_ = lumora::TcpListener::Listen(options_.address, static_cast<uint16_t>(port), kBacklog,
                                            &error);
    if (listener_) {
      port_ = listener_->port();
      LogMessagef(__FILE__, __LINE__, "Dispatcher Listener created on port %u", port_);
      Config().SetPort(port_);
      thread_ = std::thread([this] { Listen(); });
      return port_;
    }
    int code = errno;
    DispatcherLog().LogSocketError(__FILE__, __LINE__, code == EADDRINUSE ? 10048 : 10022);
    if (code != EADDRINUSE || port == 0) break;
  }
  DispatcherLog().LogErrorCode(__FILE__, __LINE__, 9);
  return 0;
}

void AListener::Stop() {
  stopping_ = true;
  {
    std::lock_guard<std::mutex> lock(mu_);
    for (auto& w : workers_)
      if (!w->done && w->socket) w->socket->ShutdownWrite();
  }
  slot_free_.notify_all();
  if (thread_.joinable()) thread_.join();
  Reap(true);
  listener_.reset();
}

void AListener::Listen() {
  while (!stopping_) {
    {
      std::unique_lock<std::mutex> lock(mu_);
      slot_free_.wait(lock, [this] { return stopping_ || live_ < kMaxConnections; });
    }
    if (stopping_) break;
    auto connection = listener_->Accept(kAcceptSliceMs);
    if (connection) Accepted(std::move(*connection));
    Reap(false);
  }
}

void AListener::Accepted(lumora::TcpConnection connection) {
  if (connection.RemoteAddress() != "127.0.0.1") {
    LogErrorf(__FILE__, __LINE__, "Attempt to connect by non-local machine at %s:%u",
              connection.RemoteAddress().c_str(), connection.remote_port());
    return;  // closing the connection sends nothing
  }
  std::lock_guard<std::mutex> lock(mu_);
  auto worker = std::make_unique<Worker>();
  Worker* w = worker.get();
  w->id = next_id_++;
  ++live_;
  workers_.push_back(std::move(worker));
  w->thread = std::thread([this, w](lumora::TcpConnection c) { RunConnection(w, std::move(c)); },
                          std::move(connection));
}

void AListener::RunConnection(Worker* worker, lumora::TcpConnection connection) {
  int code = 0;
  try {
    auto uid = lumora::LoopbackPeerUid(connection, options_.table);
    if (!uid || *uid != own_uid_) {
      LogErrorf(__FILE__, __LINE__, "Attempt to connect by another user at 127.0.0.1:%u",
                connection.remote_port());
      code = 6;
    } else {
      CConnection request(std::move(connection), port_, &stopping_, options_.timeout_ms);
      {
        std::lock_guard<std::mutex> lock(mu_);
        worker->socket = &request.socket();
      }
      if (!stopping_) code = request.Serve();
      std::lock_guard<std::mutex> lock(mu_);
      worker->socket = nullptr;
    }
  } catch (const std::exception& e) {
    DispatcherLog().LogError(__FILE__, __LINE__, e.what());
    code = 7;
  }
  if (code) DispatcherLog().LogErrorCode(__FILE__, __LINE__, static_cast<unsigned>(code));
  worker->exit_code = code;
  {
    std::lock_guard<std::mutex> lock(mu_);
    --live_;
    worker->done = true;
  }
  slot_free_.notify_all();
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
    LogMessagef(__FILE__, __LINE__, "Deleting thread 0x%X. Thread exited with code of %u", w->id,
                static_cast<unsigned>(w->exit_code.load()));
  }
}
