// Test support: a small HTTP/1.0 server on loopback standing in for a web
// search engine (or, fed absolute request targets, for a proxy). Each
// connection gets a thread that reads the request head, records it and
// hands the connection to the test's reply function. The server's fetches
// may reach its port, and no other of this machine (dispatcher/fetch_guard.h).
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <list>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "dispatcher/AInternetSession.h"
#include "dispatcher/CDispatcherApp.h"
#include "dispatcher/server_context.h"
#include "platform/net/tcp.h"

namespace dispatcher_test {

class TestEngine {
 public:
  // Writes the reply to `connection`; `head` is the request head.
  using Reply = std::function<void(TestEngine& engine, const std::string& head,
                                   lumora::TcpConnection& connection)>;

  explicit TestEngine(Reply reply, int backlog = 16) : reply_(std::move(reply)) {
    listener_ = lumora::TcpListener::Listen("127.0.0.1", 0, backlog);
    if (!listener_) return;
    DispatcherApp().Server().Session().OpenLocalPort(port());
    accept_ = std::thread([this] { AcceptLoop(); });
  }
  ~TestEngine() {
    if (listener_) DispatcherApp().Server().Session().CloseLocalPort(port());
    Stop();
    if (accept_.joinable()) accept_.join();
    for (auto& t : threads_) t.join();
  }

  uint16_t port() const { return listener_ ? listener_->port() : 0; }

  // The request heads received so far.
  std::vector<std::string> Requests() {
    std::lock_guard<std::mutex> lock(mu_);
    return requests_;
  }
  // The first line of the `i`th request ("" when none yet).
  std::string RequestLine(size_t i = 0) {
    std::lock_guard<std::mutex> lock(mu_);
    if (i >= requests_.size()) return "";
    return requests_[i].substr(0, requests_[i].find("\r\n"));
  }
  // Waits until the engine stops; a silent engine's reply calls it.
  void WaitForStop() {
    std::unique_lock<std::mutex> lock(mu_);
    cv_.wait(lock, [this] { return stopping_; });
  }
  // Waits up to `ms` or until the engine stops.
  void Pause(int ms) {
    std::unique_lock<std::mutex> lock(mu_);
    cv_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return stopping_; });
  }
  void Stop() {
    std::lock_guard<std::mutex> lock(mu_);
    stopping_ = true;
    cv_.notify_all();
  }

  // A 200 reply of `body`, sent in `pieces` writes.
  static void SendPage(lumora::TcpConnection& c, const std::string& body,
                       const std::string& type = "text/html", int status = 200) {
    std::string head = "HTTP/1.0 " + std::to_string(status) +
                       (status == 200 ? " OK" : " Not Found") + "\r\nContent-Type: " + type +
                       "\r\n\r\n";
    c.WriteAll(head);
    c.WriteAll(body);
  }

 private:
  void AcceptLoop() {
    for (;;) {
      {
        std::lock_guard<std::mutex> lock(mu_);
        if (stopping_) return;
      }
      auto c = listener_->Accept(50);
      if (!c) continue;
      std::lock_guard<std::mutex> lock(mu_);
      threads_.emplace_back([this](lumora::TcpConnection connection) { Serve(connection); },
                            std::move(*c));
    }
  }
  void Serve(lumora::TcpConnection& c) {
    c.SetTimeouts(10000, 10000);
    std::string head;
    char buf[1024];
    while (head.find("\r\n\r\n") == std::string::npos) {
      ssize_t n = c.ReadSome(buf, sizeof buf);
      if (n <= 0) return;
      head.append(buf, static_cast<size_t>(n));
    }
    {
      std::lock_guard<std::mutex> lock(mu_);
      requests_.push_back(head);
    }
    reply_(*this, head, c);
  }

  Reply reply_;
  std::optional<lumora::TcpListener> listener_;
  std::thread accept_;
  std::mutex mu_;
  std::condition_variable cv_;
  bool stopping_ = false;              // guarded by mu_
  std::vector<std::string> requests_;  // guarded by mu_
  std::list<std::thread> threads_;     // guarded by mu_ (joined after accept_ ends)
};

}  // namespace dispatcher_test
