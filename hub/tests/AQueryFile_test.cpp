// Tests of the query file: the answer's header stripped, and a query run against a fake server.

#include "hub/AQueryFile.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/net/tcp.h"
#include "platform/testing/test_root.h"

namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(AnswerFilterTest, HeaderIsStrippedOnceWhereverTheReadsSplitIt) {
  const std::string big_header =
      "HTTP/1.0 200 OK\r\nX: " + std::string(AnswerFilter::kMaxHeader, 'x');
  struct Case {
    const char* name;
    std::vector<std::string> reads;
    bool ok;
    std::string written;
  } cases[] = {
      {"no header", {"<html>", "body"}, true, "<html>body"},
      {"short answer not HTTP", {"HT", "ML"}, true, "HTML"},
      {"header in one read", {"HTTP/1.0 200 OK\r\n\r\nbody"}, true, "body"},
      {"HTTP split over reads", {"HT", "TP/1.0 200 OK\r\n", "\r", "\nbo", "dy"}, true, "body"},
      {"later read starting like a header",
       {"HTTP/1.0 200\r\n\r\na", "HTTP\r\n\r\nb"},
       true,
       "aHTTP\r\n\r\nb"},
      {"header never ends", {"HTTP/1.0 200 OK\r\n"}, false, ""},
      {"header over the bound", {big_header, "\r\n\r\nbody"}, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AnswerFilter filter;
    std::string out;
    bool ok = true;
    for (const std::string& r : c.reads) ok = ok && filter.Feed(r, &out);
    ok = ok && filter.Finish(&out);
    EXPECT_EQ(c.ok, ok);
    if (c.ok) {
      EXPECT_EQ(c.written, out);
    }
  }
}

TEST(AnswerFilterTest, RequestTakesTheQueryFromItsFirstQuestionMark) {
  EXPECT_EQ("GET /?pg=q&q=a?b&offline= HTTP/1.0\r\nHost: 127.0.0.1:7655\r\n\r\n",
            QueryFileRequest("http://127.0.0.1:7654/?pg=q&q=a?b", 7655));
  EXPECT_EQ("", QueryFileRequest("http://127.0.0.1:7654/index.htm", 7654));
}

// A server on a free loopback port that answers one connection with the
// given writes, or keeps silent until told to stop.
class FakeServer {
 public:
  explicit FakeServer(std::vector<std::string> writes, bool silent = false)
      : listener_(lumora::TcpListener::Listen("127.0.0.1", 0)) {
    thread_ = std::thread([this, writes, silent] {
      auto conn = listener_->Accept(5000);
      if (!conn) return;
      connected_ = true;
      conn->SetTimeouts(5000, 5000);
      char c;
      while (request_.find("\r\n\r\n") == std::string::npos && conn->ReadSome(&c, 1) == 1) {
        request_ += c;
      }
      if (silent) {
        // Holds the connection until the client gives it up.
        while (conn->ReadSome(&c, 1) > 0) {
        }
        return;
      }
      for (const std::string& w : writes) conn->WriteAll(w);
    });
  }
  ~FakeServer() { thread_.join(); }
  uint16_t port() const { return listener_->port(); }
  const std::string& request() const { return request_; }
  bool connected() const { return connected_; }

 private:
  std::optional<lumora::TcpListener> listener_;
  std::thread thread_;
  std::string request_;
  std::atomic<bool> connected_{false};
};

TEST(RunQueryFileTest, WritesTheAnswerOfAFakeServer) {
  const std::string header = "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n\r\n";
  struct Case {
    const char* name;
    std::vector<std::string> writes;
    bool ok;
    std::string file;
  } cases[] = {
      {"no HTTP: all bytes", {"<html>plain</html>"}, true, "<html>plain</html>"},
      {"header stripped",
       {header.substr(0, 7), header.substr(7), "<p>hit</p>"},
       true,
       "<p>hit</p>"},
      {"later read starting HTTP: kept", {header + "a", "HTTP\r\n\r\nb"}, true, "aHTTP\r\n\r\nb"},
      {"header over 16 KB",
       {"HTTP/1.0 200 OK\r\nX: " + std::string(17000, 'y') + "\r\n\r\nz"},
       false,
       ""},
      {"nothing at all", {}, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = lumora::testing::TestRoot() + "/answer.htm";
    std::remove(file.c_str());
    FakeServer server(c.writes);
    QueryFileOptions options;
    options.port = server.port();
    options.wait_ms = 5000;
    EXPECT_EQ(c.ok, RunQueryFile(file.c_str(), "http://127.0.0.1:1/?pg=q&q=word", options));
    if (c.ok) {
      EXPECT_EQ(c.file, ReadFile(file));
    }
    EXPECT_EQ("GET /?pg=q&q=word&offline= HTTP/1.0\r\nHost: 127.0.0.1:" +
                  std::to_string(server.port()) + "\r\n\r\n",
              server.request());
  }
}

TEST(RunQueryFileTest, FailsWithoutConnectingWhenTheUrlHasNoQuery) {
  auto listener = lumora::TcpListener::Listen("127.0.0.1", 0);
  ASSERT_TRUE(listener);
  QueryFileOptions options;
  options.port = listener->port();
  EXPECT_FALSE(RunQueryFile((lumora::testing::TestRoot() + "/a.htm").c_str(),
                            "http://127.0.0.1:1/index.htm", options));
  EXPECT_FALSE(listener->Accept(0).has_value());
}

TEST(RunQueryFileTest, ASilentServerFailsWithinTheBoundAndLeavesNoWorker) {
  FakeServer server({}, /*silent=*/true);
  QueryFileOptions options;
  options.port = server.port();
  options.wait_ms = 300;
  EXPECT_FALSE(RunQueryFile((lumora::testing::TestRoot() + "/slow.htm").c_str(),
                            "http://127.0.0.1:1/?q=x", options));
  // The worker gave up its socket when it quit, so the server's read ends
  // and the server joins: nothing of the fetch is left running.
  EXPECT_TRUE(server.connected());
}

TEST(RunQueryFileTest, NeverWritesThroughAPlantedLinkOrIntoAFileWithContent) {
  const std::string root = lumora::testing::TestRoot();
  const std::string target = root + "/victim";
  { std::ofstream(target) << "keep"; }
  const std::string link = root + "/answer.htm";
  std::filesystem::create_symlink(target, link);
  FakeServer server({"<html>x</html>"});
  QueryFileOptions options;
  options.port = server.port();
  EXPECT_FALSE(RunQueryFile(link.c_str(), "http://127.0.0.1:1/?q=x", options));
  EXPECT_EQ("keep", ReadFile(target));
}

}  // namespace
