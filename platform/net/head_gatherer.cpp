// The loop that gathers request heads and lets refused connections linger
// (see head_gatherer.h).
#include "platform/net/head_gatherer.h"

#include <algorithm>
#include <cerrno>
#include <list>

namespace lumora {

bool HeadGatherer::Run(TcpListener& listener, const std::atomic<bool>& stop) {
  {
    std::lock_guard<std::mutex> l(mu_);
    running_ = true;
  }
  std::list<WaitingHead> heads;
  std::list<Lingering> lingering;  // the one lingering longest first
  std::vector<int> fds;
  std::vector<bool> readable;
  std::vector<std::list<WaitingHead>::iterator> polled;
  std::vector<std::list<Lingering>::iterator> polled_lingering;
  bool failed = false;
  while (!stop) {
    {
      std::lock_guard<std::mutex> l(mu_);
      for (Lingering& handed : handed_) lingering.push_back(std::move(handed));
      handed_.clear();
    }
    while (lingering.size() > options_.max_waiting) lingering.pop_front();
    const auto now = std::chrono::steady_clock::now();
    for (auto it = heads.begin(); it != heads.end();) {
      if (now < it->deadline) {
        ++it;
        continue;
      }
      if (handlers_.expired) handlers_.expired(*it);
      it = heads.erase(it);  // closed without a reply
    }
    std::erase_if(lingering, [&](const Lingering& l) { return now >= l.deadline; });
    const size_t queued = handlers_.queued ? handlers_.queued() : 0;
    int wait_ms = options_.slice_ms;
    auto wait_until = [&](std::chrono::steady_clock::time_point deadline) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now);
      wait_ms = std::min<int>(wait_ms, static_cast<int>(std::max<long long>(left.count() + 1, 0)));
    };
    fds.clear();
    polled.clear();
    polled_lingering.clear();
    // A full waiting list leaves new connections in the backlog.
    if (heads.size() + queued < options_.max_waiting) fds.push_back(listener.fd());
    const size_t first = fds.size();
    for (auto it = heads.begin(); it != heads.end(); ++it) {
      fds.push_back(it->connection.fd());
      polled.push_back(it);
      wait_until(it->deadline);
    }
    for (auto it = lingering.begin(); it != lingering.end(); ++it) {
      fds.push_back(it->connection.fd());
      polled_lingering.push_back(it);
      wait_until(it->deadline);
    }
    const int n = WaitReadable(fds, &readable, wait_ms);
    if (n < 0) {
      failed = true;
      break;
    }
    if (n > 0) {
      for (size_t i = 0; i < polled.size(); ++i) {
        if (!readable[first + i]) continue;
        const auto it = polled[i];
        if (handlers_.read(*it)) {
          WaitingHead waiting = std::move(*it);
          heads.erase(it);
          handlers_.done(std::move(waiting));
        }
      }
      for (size_t i = 0; i < polled_lingering.size(); ++i) {
        if (readable[first + polled.size() + i] && Drop(*polled_lingering[i])) {
          lingering.erase(polled_lingering[i]);
        }
      }
      if (first == 1 && readable[0]) {
        // Accept what the backlog holds, up to the cap.
        while (heads.size() + queued < options_.max_waiting) {
          std::optional<TcpConnection> connection = listener.Accept(0);
          if (!connection) break;
          if (!handlers_.admit(*connection)) continue;
          heads.push_back({std::move(*connection), std::string(),
                           std::chrono::steady_clock::now() +
                               std::chrono::milliseconds(options_.head_timeout_ms)});
        }
      }
    }
    if (handlers_.tick) handlers_.tick();
  }
  std::lock_guard<std::mutex> l(mu_);
  running_ = false;
  handed_.clear();
  return !failed;
}

void HeadGatherer::Linger(TcpConnection connection) {
  connection.ShutdownWrite();
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(options_.linger_ms);
  std::lock_guard<std::mutex> l(mu_);
  if (running_) handed_.push_back({std::move(connection), deadline});
}

bool HeadGatherer::Drop(Lingering& lingering) {
  char buf[4096];
  const ssize_t n = lingering.connection.ReadAvailable(buf, sizeof buf);
  if (n < 0) return errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR;
  if (n == 0) return true;  // the peer has finished sending
  lingering.dropped += static_cast<size_t>(n);
  return lingering.dropped >= options_.max_lingered;
}

}  // namespace lumora
