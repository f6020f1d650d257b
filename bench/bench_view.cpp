// The window view under slow clients: how long a page takes while 300
// clients each send a form's body one byte every half second (and while
// as many send their request head that way, or send a request the view
// refuses, a malformed head or a form over its size limit, and then trickle
// on past its answer). Not a test.
//
//   bench_view [clients]
//
// Prints, for each kind of slow client, the median and the longest of 20
// page loads made while they trickle, then one "goal" line: every load
// within 1 s. Exits 1 when a load is past the goal.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/net/tcp.h"
#include "platform/view/view_server.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kLoads = 20;
constexpr auto kGoal = std::chrono::seconds(1);

std::string Exchange(uint16_t port, const std::string& request) {
  auto conn = lumora::TcpConnection::Connect("127.0.0.1", port, 5000);
  if (!conn) return "";
  conn->SetTimeouts(60000, 5000);
  conn->WriteAll(request);
  std::string reply;
  char buf[4096];
  for (ssize_t n; (n = conn->ReadSome(buf, sizeof buf)) > 0;) reply.append(buf, size_t(n));
  return reply;
}

// The longest page load of kLoads made while `clients` clients send `first`
// and then one byte every half second; the median in *median.
Clock::duration LoadsWhileTrickling(uint16_t port, int clients, const std::string& first,
                                    Clock::duration* median) {
  std::vector<lumora::TcpConnection> slow;
  for (int i = 0; i < clients; ++i) {
    auto conn = lumora::TcpConnection::Connect("127.0.0.1", port, 5000);
    if (!conn) break;
    conn->WriteAll(first);
    slow.push_back(std::move(*conn));
  }
  std::atomic<bool> sending{true};
  std::thread trickle([&] {
    while (sending) {
      for (auto& conn : slow) conn.WriteAll("a");
      for (int t = 0; t < 5 && sending; ++t)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  });
  const std::string host = "127.0.0.1:" + std::to_string(port);
  std::vector<Clock::duration> took;
  for (int i = 0; i < kLoads; ++i) {
    const auto begin = Clock::now();
    const std::string page = Exchange(port, "GET / HTTP/1.1\r\nHost: " + host + "\r\n\r\n");
    took.push_back(page.compare(0, 12, "HTTP/1.1 200") == 0 ? Clock::now() - begin
                                                            : Clock::duration::max());
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  sending = false;
  trickle.join();
  std::sort(took.begin(), took.end());
  *median = took[took.size() / 2];
  return took.back();
}

double Ms(Clock::duration d) {
  return d == Clock::duration::max() ? -1 : std::chrono::duration<double, std::milli>(d).count();
}

}  // namespace

int main(int argc, char** argv) {
  const int clients = argc > 1 ? std::atoi(argv[1]) : 300;
  lumora::view::ViewOptions options;
  options.first_port = 0;
  lumora::view::ViewServer server(options);
  std::string error;
  if (!server.Start(&error)) {
    std::fprintf(stderr, "bench_view: %s\n", error.c_str());
    return 2;
  }
  const std::string host = "127.0.0.1:" + std::to_string(server.port());
  const struct {
    const char* name;
    std::string first;
  } kinds[] = {
      {"slow bodies", "POST /act HTTP/1.1\r\nHost: " + host +
                          "\r\nContent-Type: application/x-www-form-urlencoded\r\n"
                          "Content-Length: 1000\r\n\r\nt="},
      {"slow heads", "POST /act HTTP/1.1\r\nX: "},
      {"refused heads", "GET / HTTP/1.1\r\nHost : " + host + "\r\n\r\n"},
      {"oversized forms", "POST /act HTTP/1.1\r\nHost: " + host +
                              "\r\nContent-Type: application/x-www-form-urlencoded\r\n"
                              "Content-Length: 1000000\r\n\r\nt="},
  };
  bool met = true;
  for (const auto& kind : kinds) {
    Clock::duration median;
    const Clock::duration longest =
        LoadsWhileTrickling(server.port(), clients, kind.first, &median);
    std::printf("%-15s clients=%d loads=%d median_ms=%.1f max_ms=%.1f\n", kind.name, clients,
                kLoads, Ms(median), Ms(longest));
    met = met && longest <= kGoal;
  }
  std::printf("goal every page load within 1000 ms: %s\n", met ? "met" : "MISSED");
  return met ? 0 : 1;
}
