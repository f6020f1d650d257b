// The loop that gathers request heads (see head_gatherer.h).
#include "platform/net/head_gatherer.h"

#include <algorithm>
#include <list>
#include <vector>

namespace lumora {

bool HeadGatherer::Run(TcpListener& listener, const std::atomic<bool>& stop) {
  std::list<WaitingHead> heads;
  std::vector<int> fds;
  std::vector<bool> readable;
  std::vector<std::list<WaitingHead>::iterator> polled;
  while (!stop) {
    const auto now = std::chrono::steady_clock::now();
    for (auto it = heads.begin(); it != heads.end();) {
      if (now < it->deadline) {
        ++it;
        continue;
      }
      if (handlers_.expired) handlers_.expired(*it);
      it = heads.erase(it);  // closed without a reply
    }
    const size_t queued = handlers_.queued ? handlers_.queued() : 0;
    int wait_ms = options_.slice_ms;
    fds.clear();
    polled.clear();
    // A full waiting list leaves new connections in the backlog.
    if (heads.size() + queued < options_.max_waiting) fds.push_back(listener.fd());
    for (auto it = heads.begin(); it != heads.end(); ++it) {
      fds.push_back(it->connection.fd());
      polled.push_back(it);
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(it->deadline - now);
      wait_ms = std::min<int>(wait_ms, static_cast<int>(std::max<long long>(left.count() + 1, 0)));
    }
    const int n = WaitReadable(fds, &readable, wait_ms);
    if (n < 0) return false;
    if (n > 0) {
      const size_t first = fds.size() - polled.size();
      for (size_t i = 0; i < polled.size(); ++i) {
        if (!readable[first + i]) continue;
        const auto it = polled[i];
        if (handlers_.read(*it)) {
          WaitingHead waiting = std::move(*it);
          heads.erase(it);
          handlers_.done(std::move(waiting));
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
  return true;
}

}  // namespace lumora
