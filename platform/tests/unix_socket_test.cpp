#include "platform/rpc/unix_socket.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/coding.h"
#include "platform/files/paths.h"

namespace lumora {
namespace {

// A listener at a fresh endpoint and one accepted connection to it.
struct Connected {
  UnixListener listener;
  UnixSocket client;
  UnixSocket server;
};

void ConnectPair(Connected* c, const char* name = "test-ep") {
  ASSERT_EQ(SocketStatus::kOk, c->listener.Listen(EndpointPath(name)));
  ASSERT_EQ(SocketStatus::kOk, UnixSocket::Connect(EndpointPath(name), 1000, &c->client));
  ASSERT_EQ(SocketStatus::kOk, c->listener.Accept(&c->server, 1000));
}

TEST(UnixSocketTest, EndpointNamesStayInsideTheRuntimeFolder) {
  static const struct {
    const char* name;
    bool ok;
  } kCases[] = {
      {"rpc-2d722172-65ee-11d1-a6a7-0000f877dd14-1.0", true},
      {"a", true},
      {"", false},
      {"../x", false},
      {"a/b", false},
      {".hidden", false},
      {"sp ace", false},
      {"0123456789012345678901234567890123456789012345678901234567890123", true},
      {"01234567890123456789012345678901234567890123456789012345678901234", false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    std::string path = EndpointPath(c.name);
    if (c.ok) {
      EXPECT_EQ(RuntimeDir() + "/" + c.name, path);
    } else {
      EXPECT_EQ("", path);
    }
  }
}

TEST(UnixSocketTest, FramesRoundTripWhateverTheirSize) {
  Connected c;
  ConnectPair(&c);
  // Larger than a socket buffer, so both sides see short transfers.
  std::string big(3 << 20, 'x');
  for (size_t i = 0; i < big.size(); i += 4093) big[i] = static_cast<char>(i);
  const std::string kPayloads[] = {"", "hello", big};
  std::thread sender([&] {
    for (const auto& p : kPayloads) EXPECT_EQ(SocketStatus::kOk, c.client.SendFrame(p, 5000));
  });
  for (const auto& p : kPayloads) {
    std::string got = "stale";
    ASSERT_EQ(SocketStatus::kOk, c.server.ReceiveFrame(&got, 4 << 20, 5000));
    EXPECT_TRUE(got == p) << "size " << p.size();
  }
  sender.join();
}

TEST(UnixSocketTest, OversizedFrameIsRefusedBeforeAllocation) {
  Connected c;
  ConnectPair(&c);
  // Only the header is sent: a receiver that trusted it would wait for
  // 4 GB or try to allocate them.
  std::string header;
  PutFixed32(&header, 0xFFFFFFF0u);
  ASSERT_EQ(SocketStatus::kOk, c.client.SendAll(header.data(), header.size(), 1000));
  std::string got;
  EXPECT_EQ(SocketStatus::kTooLarge, c.server.ReceiveFrame(&got, 1 << 20, 1000));
  EXPECT_LE(got.capacity(), 15u);  // nothing beyond the inline buffer
  EXPECT_TRUE(got.empty());
}

TEST(UnixSocketTest, TruncatedOrSilentPeersEndTheReceive) {
  static const struct {
    const char* what;
    std::string bytes;  // sent before the client closes (or stays silent)
    bool close;
    SocketStatus expected;
  } kCases[] = {
      {"header only", std::string("\x0a\x00\x00\x00", 4), true, SocketStatus::kClosed},
      {"half a header", std::string("\x0a\x00", 2), true, SocketStatus::kClosed},
      {"short body",
       std::string("\x0a\x00\x00\x00"
                   "abc",
                   7),
       true, SocketStatus::kClosed},
      {"silent", std::string(), false, SocketStatus::kTimedOut},
      {"stalled body",
       std::string("\x0a\x00\x00\x00"
                   "abc",
                   7),
       false, SocketStatus::kTimedOut},
  };
  for (const auto& k : kCases) {
    SCOPED_TRACE(k.what);
    Connected c;
    ConnectPair(&c);
    ASSERT_EQ(SocketStatus::kOk, c.client.SendAll(k.bytes.data(), k.bytes.size(), 1000));
    if (k.close) c.client.Close();
    std::string got;
    EXPECT_EQ(k.expected, c.server.ReceiveFrame(&got, 1024, 50));
  }
}

TEST(UnixSocketTest, SendToAClosedPeerFailsWithoutSignal) {
  Connected c;
  ConnectPair(&c);
  c.server.Close();
  std::string data(1 << 20, 'y');
  EXPECT_EQ(SocketStatus::kClosed, c.client.SendAll(data.data(), data.size(), 1000));
}

TEST(UnixSocketTest, ConnectingWhereNobodyListensFailsAtOnce) {
  UnixSocket s;
  EXPECT_EQ(SocketStatus::kRefused, UnixSocket::Connect(EndpointPath("nobody"), -1, &s));
  EXPECT_FALSE(s.valid());
  {
    UnixListener gone;
    ASSERT_EQ(SocketStatus::kOk, gone.Listen(EndpointPath("gone")));
  }
  EXPECT_EQ(SocketStatus::kRefused, UnixSocket::Connect(EndpointPath("gone"), -1, &s));
}

TEST(UnixSocketTest, ListenReplacesStaleSocketsOnly) {
  std::string path = EndpointPath("ep");
  UnixListener live;
  ASSERT_EQ(SocketStatus::kOk, live.Listen(path));
  struct stat st;
  ASSERT_EQ(0, stat(path.c_str(), &st));
  EXPECT_EQ(0600u, st.st_mode & 0777);

  UnixListener second;
  EXPECT_EQ(SocketStatus::kInUse, second.Listen(path));

  // A socket file whose listener died without removing it.
  std::string stale = EndpointPath("stale");
  {
    UnixListener dead;
    ASSERT_EQ(SocketStatus::kOk, dead.Listen(stale));
    ASSERT_EQ(0, link(stale.c_str(), (stale + "-keep").c_str()));
  }
  ASSERT_EQ(0, rename((stale + "-keep").c_str(), stale.c_str()));
  UnixListener successor;
  EXPECT_EQ(SocketStatus::kOk, successor.Listen(stale));

  // A file that is not a socket is never removed.
  std::string plain = EndpointPath("plain");
  std::ofstream(plain) << "data";
  UnixListener other;
  EXPECT_EQ(SocketStatus::kError, other.Listen(plain));
  EXPECT_EQ(0, access(plain.c_str(), F_OK));
}

// Peers wait for an endpoint's file and connect as soon as it is there: the
// file must not appear before the socket listens.
TEST(UnixSocketTest, AnEndpointThatExistsAcceptsConnections) {
  for (int round = 0; round < 2000; ++round) {
    const std::string path = EndpointPath("race-" + std::to_string(round));
    std::atomic<bool> stop{false};
    SocketStatus connected = SocketStatus::kError;
    std::thread peer([&] {
      struct stat st;
      while (!stop && lstat(path.c_str(), &st) != 0) {
      }
      UnixSocket client;
      connected = UnixSocket::Connect(path, 0, &client);
    });
    UnixListener listener;
    const SocketStatus listened = listener.Listen(path);
    if (listened != SocketStatus::kOk) stop = true;
    peer.join();
    ASSERT_EQ(SocketStatus::kOk, listened);
    ASSERT_EQ(SocketStatus::kOk, connected) << "round " << round;
  }
  // Nothing is left beside the endpoints.
  for (const auto& e : std::filesystem::directory_iterator(
           std::filesystem::path(EndpointPath("x")).parent_path())) {
    EXPECT_NE('.', e.path().filename().string()[0]) << e.path();
  }
}

TEST(UnixSocketTest, AcceptRefusesAnotherUser) {
  UnixListener listener;
  ASSERT_EQ(SocketStatus::kOk, listener.Listen(EndpointPath("ep")));
  listener.SetCredentialSource([](int fd, PeerCredentials* out) {
    if (!KernelPeerCredentials(fd, out)) return false;
    out->uid += 1;
    return true;
  });
  UnixSocket client;
  ASSERT_EQ(SocketStatus::kOk, UnixSocket::Connect(EndpointPath("ep"), 1000, &client));
  UnixSocket server;
  EXPECT_EQ(SocketStatus::kRefused, listener.Accept(&server, 1000));
  EXPECT_FALSE(server.valid());
  std::string got;
  EXPECT_EQ(SocketStatus::kClosed, client.ReceiveFrame(&got, 16, 1000));

  // The same user passes and the kernel's credentials describe us.
  listener.SetCredentialSource(KernelPeerCredentials);
  ASSERT_EQ(SocketStatus::kOk, UnixSocket::Connect(EndpointPath("ep"), 1000, &client));
  PeerCredentials peer;
  ASSERT_EQ(SocketStatus::kOk, listener.Accept(&server, 1000, &peer));
  EXPECT_EQ(static_cast<uint32_t>(geteuid()), peer.uid);
  EXPECT_EQ(getpid(), peer.pid);
}

TEST(UnixSocketTest, WakeEndsAPendingAccept) {
  UnixListener listener;
  ASSERT_EQ(SocketStatus::kOk, listener.Listen(EndpointPath("ep")));
  UnixSocket s;
  EXPECT_EQ(SocketStatus::kTimedOut, listener.Accept(&s, 10));
  std::thread waker([&] { listener.Wake(); });
  EXPECT_EQ(SocketStatus::kClosed, listener.Accept(&s, -1));
  waker.join();
}

}  // namespace
}  // namespace lumora
