// Tests of the url helpers: host and domain of a URL.
#include "tagsieve/url.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

std::string Str(const text& t) {
  return t.IsEmpty() ? "<empty>" : std::string(t.m_pStart, t.GetLength());
}

// A text over a heap block exactly as long as s, with no terminating zero.
struct Exact {
  explicit Exact(const std::string& s) : block(new char[s.size() + 1]) {
    s.copy(block.get(), s.size());
    t = s.empty() ? text() : text(block.get(), block.get() + s.size() - 1, 0);
  }
  std::unique_ptr<char[]> block;
  text t;
};

TEST(url, HostNameSkipsTheSchemeItFinds) {
  static const struct {
    const char* in;
    const char* host;    // tGetHostName
    const char* server;  // tGetHostName with a CString
    const char* domain;  // tGetDomainName
  } kCases[] = {
      {"http://www.example.com/a/b", "www.example.com", "www.example.com", "com"},
      {"https://www.example.com", "www.example.com", "www.example.com", "com"},
      {"ftp://ftp.host.org/pub", "ftp.host.org", "ftp.host.org", "org"},
      {"http://user:pw@a.b.net:8080/x", "user:pw@a.b.net:8080", "a.b.net", "net"},
      {"http://localhost/", "localhost", "localhost", "localhost"},
      {"http://host.?q=1", "host.", "host.", "<empty>"},
      {"http://example.com#top", "example.com", "example.com", "com"},
      {"http://[::1]:80/", "[::1]:80", "[::1]", "[::1]"},
      {"file:///home/u/a.html", "<empty>", "", "<empty>"},
      {"http:/", "<empty>", "", "<empty>"},
      {"ab", "<empty>", "", "<empty>"},
      {"www.example.com/x", "<empty>", "", "<empty>"},
      {"http://", "<empty>", "", "<empty>"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(Str(url::tGetHostName(c.in)), c.host);
    const Exact e(c.in);
    EXPECT_EQ(Str(url::tGetHostName(e.t)), c.host);
    CString server("unchanged");
    url::tGetHostName(e.t, server);
    EXPECT_EQ(server.str(), c.server);
    EXPECT_EQ(Str(url::tGetDomainName(e.t)), c.domain);
  }
}

TEST(url, EmptyUrlLeavesHostUnchanged) {
  CString server("kept");
  url::tGetHostName(text(), server);
  EXPECT_EQ(server.str(), "kept");
  EXPECT_TRUE(url::tGetHostName(static_cast<const char*>(nullptr)).IsEmpty());
  EXPECT_TRUE(url::tGetDomainName(text()).IsEmpty());
}

TEST(url, ResultsPointIntoTheUrl) {
  const char* s = "http://a.example.org/";
  const text domain = url::tGetDomainName(text(s));
  EXPECT_EQ(domain.m_pStart, s + 17);
  EXPECT_EQ(domain.GetLength(), 3);
}

}  // namespace
