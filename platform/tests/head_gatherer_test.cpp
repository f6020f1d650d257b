// The head gatherer against real loopback connections: whole heads are
// handed on while others still arrive, a head late for its deadline is
// closed unanswered, and a full waiting list leaves connections in the
// backlog until a place frees.
#include "platform/net/head_gatherer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/testing/test_root.h"

namespace lumora {
namespace {

using testing::Eventually;

// A gatherer on its own thread whose heads end with a blank line; what it
// hands on and lets expire is recorded.
class Gathering {
 public:
  explicit Gathering(HeadGatherer::Options options) {
    std::string error;
    listener_ = TcpListener::Listen("127.0.0.1", 0, 16, &error);
    EXPECT_TRUE(listener_.has_value()) << error;
    HeadGatherer::Handlers handlers;
    handlers.admit = [this](TcpConnection&) {
      ++admitted_;
      return true;
    };
    handlers.read = [](WaitingHead& waiting) {
      char buf[256];
      const ssize_t n = waiting.connection.ReadAvailable(buf, sizeof buf);
      if (n < 0) return errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR;
      if (n == 0) return true;
      waiting.head.append(buf, static_cast<size_t>(n));
      return waiting.head.find("\r\n\r\n") != std::string::npos;
    };
    handlers.done = [this](WaitingHead waiting) {
      waiting.connection.WriteAll("answered " + waiting.head);
      std::lock_guard<std::mutex> l(mu_);
      done_.push_back(waiting.head);
    };
    handlers.expired = [this](WaitingHead&) { ++expired_; };
    thread_ = std::thread([this, options, h = std::move(handlers)] {
      HeadGatherer(options, h).Run(*listener_, stop_);
    });
  }
  ~Gathering() {
    stop_ = true;
    thread_.join();
  }

  TcpConnection Connect() {
    auto conn = TcpConnection::Connect("127.0.0.1", listener_->port(), 5000);
    EXPECT_TRUE(conn.has_value());
    conn->SetTimeouts(20000, 20000);
    return std::move(*conn);
  }
  std::vector<std::string> done() {
    std::lock_guard<std::mutex> l(mu_);
    return done_;
  }
  int admitted() const { return admitted_; }
  int expired() const { return expired_; }

 private:
  std::optional<TcpListener> listener_;
  std::atomic<bool> stop_{false};
  std::atomic<int> admitted_{0};
  std::atomic<int> expired_{0};
  std::mutex mu_;
  std::vector<std::string> done_;  // guarded by mu_
  std::thread thread_;
};

// Everything the peer sends until it closes.
std::string ReadToEnd(TcpConnection& conn) {
  std::string all;
  char buf[256];
  for (ssize_t n; (n = conn.ReadSome(buf, sizeof buf)) > 0;)
    all.append(buf, static_cast<size_t>(n));
  return all;
}

TEST(HeadGathererTest, WholeHeadsAreHandedOnWhileSlowOnesArrive) {
  HeadGatherer::Options options;
  options.head_timeout_ms = 600000;
  Gathering g(options);
  std::vector<TcpConnection> slow;
  for (int i = 0; i < 40; ++i) {
    slow.push_back(g.Connect());
    if (i % 2 == 1) {
      ASSERT_TRUE(slow.back().WriteAll("G"));
    }
  }
  TcpConnection quick = g.Connect();
  ASSERT_TRUE(quick.WriteAll("GET / HTTP/1.1\r\n\r\n"));
  EXPECT_TRUE(Eventually([&] { return g.done().size() == 1; }));
  // A slow head, once whole, is handed on as it was sent.
  ASSERT_TRUE(slow[1].WriteAll("ET /x HTTP/1.1\r\n\r\n"));
  EXPECT_TRUE(Eventually([&] { return g.done().size() == 2; }));
  EXPECT_EQ(g.done(),
            (std::vector<std::string>{"GET / HTTP/1.1\r\n\r\n", "GET /x HTTP/1.1\r\n\r\n"}));
  EXPECT_EQ(g.expired(), 0);
}

TEST(HeadGathererTest, AHeadLateForItsDeadlineIsClosedUnanswered) {
  HeadGatherer::Options options;
  options.head_timeout_ms = 50;
  Gathering g(options);
  TcpConnection late = g.Connect();
  ASSERT_TRUE(late.WriteAll("GET / HT"));
  EXPECT_EQ(ReadToEnd(late), "");
  EXPECT_EQ(g.expired(), 1);
  EXPECT_TRUE(g.done().empty());
}

TEST(HeadGathererTest, AFullWaitingListLeavesConnectionsInTheBacklog) {
  HeadGatherer::Options options;
  options.head_timeout_ms = 600000;
  options.max_waiting = 1;
  Gathering g(options);
  TcpConnection first = g.Connect();
  ASSERT_TRUE(Eventually([&] { return g.admitted() == 1; }));
  // Whole at once, but not read until the first leaves the list.
  TcpConnection second = g.Connect();
  ASSERT_TRUE(second.WriteAll("second\r\n\r\n"));
  ASSERT_TRUE(first.WriteAll("first\r\n\r\n"));
  EXPECT_EQ(ReadToEnd(second), "answered second\r\n\r\n");
  EXPECT_EQ(g.done(), (std::vector<std::string>{"first\r\n\r\n", "second\r\n\r\n"}));
  EXPECT_EQ(g.admitted(), 2);
}

}  // namespace
}  // namespace lumora
