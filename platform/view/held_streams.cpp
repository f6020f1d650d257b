// The thread that holds the view's event streams (see held_streams.h).
#include "platform/view/held_streams.h"

#include <poll.h>

#include <cerrno>
#include <chrono>

namespace lumora::view {

namespace {

// A comment line of the event-stream format: the page's browser skips it.
constexpr char kKeepAlive[] = ":\n\n";
// How long a send to a held peer may wait: a peer that takes no bytes is
// let go rather than holding up the others.
constexpr int kSendMs = 1000;

struct Held {
  TcpConnection connection;
  size_t dropped = 0;
};

// Reads and drops what a held peer sent; true once the stream has ended.
bool Ended(Held& held, short revents, size_t max_dropped) {
  if (revents & (POLLHUP | POLLERR | POLLNVAL | POLLRDHUP)) return true;
  if ((revents & POLLIN) == 0) return false;
  char buf[1024];
  const ssize_t n = held.connection.ReadAvailable(buf, sizeof buf);
  if (n == 0) return true;
  if (n < 0) return errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR;
  held.dropped += static_cast<size_t>(n);
  return held.dropped > max_dropped;
}

}  // namespace

HeldStreams::HeldStreams(Options options, std::function<void(size_t)> ended)
    : options_(options), ended_(std::move(ended)), thread_([this] { Run(); }) {}

HeldStreams::~HeldStreams() {
  stop_ = true;
  thread_.join();
}

bool HeldStreams::Hold(TcpConnection& connection, std::string_view head) {
  size_t now = held_.load();
  do {
    if (now >= options_.max_held) return false;
  } while (!held_.compare_exchange_weak(now, now + 1));
  connection.SetTimeouts(kSendMs, kSendMs);
  // A failed send is found as an ended stream by the holding thread.
  if (!connection.WriteAll(head)) connection.ShutdownWrite();
  std::lock_guard<std::mutex> l(mu_);
  handed_.push_back(std::move(connection));
  return true;
}

void HeldStreams::Run() {
  using std::chrono::steady_clock;
  std::vector<Held> held;
  std::vector<pollfd> polled;
  auto next_keep_alive = steady_clock::now() + std::chrono::milliseconds(options_.keep_alive_ms);
  while (!stop_) {
    {
      std::lock_guard<std::mutex> l(mu_);
      for (TcpConnection& c : handed_) held.push_back({std::move(c)});
      handed_.clear();
    }
    polled.clear();
    for (const Held& h : held) polled.push_back({h.connection.fd(), POLLIN | POLLRDHUP, 0});
    int r;
    do {
      r = poll(polled.data(), polled.size(), options_.slice_ms);
    } while (r < 0 && errno == EINTR);
    std::vector<bool> ended(held.size(), false);
    if (r > 0) {
      for (size_t i = 0; i < polled.size(); ++i) {
        ended[i] = Ended(held[i], polled[i].revents, options_.max_dropped);
      }
    }
    if (steady_clock::now() >= next_keep_alive) {
      for (size_t i = 0; i < held.size(); ++i) {
        if (!ended[i] && !held[i].connection.WriteAll(kKeepAlive)) ended[i] = true;
      }
      next_keep_alive = steady_clock::now() + std::chrono::milliseconds(options_.keep_alive_ms);
    }
    size_t gone = 0;
    for (size_t i = held.size(); i-- > 0;) {
      if (!ended[i]) continue;
      held.erase(held.begin() + static_cast<std::ptrdiff_t>(i));
      ++gone;
    }
    if (gone != 0) {
      // Told before the count drops, so that whoever watches the count
      // never sees none held before hearing that they ended.
      if (!stop_) ended_(held_.load() - gone);
      held_.fetch_sub(gone);
    }
  }
}

}  // namespace lumora::view
