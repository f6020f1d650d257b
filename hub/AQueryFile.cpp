// The query-file worker and the wait for it; see AQueryFile.h.
#include "hub/AQueryFile.h"

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

#include "dispatcher/AUseDispatcher.h"
#include "hub/handover/hub_log.h"
#include "platform/files/fd.h"
#include "platform/files/tempfile.h"
#include "platform/kernel/clock.h"
#include "platform/net/tcp.h"
#include "platform/windows/message.h"
#include "platform/windows/message_wait.h"

namespace {

constexpr char kLogSource[] = "AQueryFile";
constexpr size_t kChunk = 2096;
// How often a blocked read looks whether it was asked to quit.
constexpr int kReadSliceMs = 50;
constexpr int kPostTries = 3;
constexpr DWORD kPostRetryMs = 100;

// What the worker and its caller share. Guarded by mu, apart from the
// atomics.
struct Shared {
  std::mutex mu;
  std::condition_variable cv;
  bool ready = false;
  bool done = false;
  DWORD thread_id = 0;  // the worker's
  DWORD caller_id = 0;  // the thread that waits for it
  int exit_code = 1;
  std::atomic<bool> quit{false};
  std::string file_name;
  std::string query_url;
  QueryFileOptions options;
};

// The fetch itself; 0 on success.
int Fetch(Shared& s) {
  const std::string request = QueryFileRequest(s.query_url, s.options.port);
  if (request.empty() || s.file_name.empty()) return 1;
  std::optional<lumora::TcpConnection> conn =
      lumora::TcpConnection::Connect("127.0.0.1", s.options.port, s.options.connect_ms);
  if (!conn) {
    HubLog(kLogSource, __LINE__, "Cannot connect to port %u", s.options.port);
    return 1;
  }
  if (!conn->SetTimeouts(kReadSliceMs, s.options.connect_ms) || !conn->WriteAll(request)) return 1;
  // The namer's fresh empty file is given up and the name taken anew, so a
  // link planted meanwhile fails the open instead of being followed.
  lumora::RemoveOwnFile(s.file_name);
  lumora::UniqueFd file = lumora::OpenNewFile(s.file_name);
  if (!file.valid()) {
    HubLog(kLogSource, __LINE__, "Cannot create %s", s.file_name.c_str());
    return 1;
  }
  AnswerFilter filter;
  bool received = false;
  char buf[kChunk];
  std::string out;
  for (;;) {
    if (s.quit.load()) return 1;
    const ssize_t n = conn->ReadSome(buf, sizeof buf);
    if (n < 0) {
      if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) continue;
      return 1;
    }
    if (n == 0) break;
    received = true;
    out.clear();
    if (!filter.Feed(std::string_view(buf, static_cast<size_t>(n)), &out)) {
      HubLog(kLogSource, __LINE__, "Answer header too long");
      return 1;
    }
    if (!out.empty() && lumora::WriteFull(file.get(), out.data(), out.size()) < 0) return 1;
  }
  out.clear();
  if (!received || !filter.Finish(&out)) return 1;
  if (!out.empty() && lumora::WriteFull(file.get(), out.data(), out.size()) < 0) return 1;
  return file.Close() ? 0 : 1;
}

void WorkerMain(Shared& s) {
  MSG msg;
  PeekMessage(&msg, 0, WM_USER, WM_USER, PM_NOREMOVE);  // the queue exists before the id is known
  {
    std::lock_guard<std::mutex> l(s.mu);
    s.thread_id = lumora::CurrentThreadId();
    s.ready = true;
  }
  s.cv.notify_all();
  int code = 1;
  while (GetMessage(&msg, 0, 0, 0)) {
    if (msg.message == kQueryFileStart) {
      code = Fetch(s);
      break;
    }
  }
  {
    std::lock_guard<std::mutex> l(s.mu);
    s.exit_code = code;
    s.done = true;
  }
  lumora::WakeMessageWait(s.caller_id);
}

}  // namespace

bool AnswerFilter::Feed(std::string_view chunk, std::string* out) {
  if (state_ == State::kBody) {
    out->append(chunk);
    return true;
  }
  held_.append(chunk);
  if (state_ == State::kStart) {
    const size_t n = std::min<size_t>(held_.size(), 4);
    if (held_.compare(0, n, std::string_view("HTTP").substr(0, n)) != 0) {
      state_ = State::kBody;  // no header: every byte is the answer
      out->append(held_);
      held_.clear();
      return true;
    }
    if (held_.size() < 4) return true;
    state_ = State::kHeader;
  }
  const size_t end = held_.find("\r\n\r\n");
  if (end == std::string::npos) return held_.size() <= kMaxHeader;
  if (end + 4 > kMaxHeader) return false;
  out->append(held_, end + 4, std::string::npos);
  held_.clear();
  state_ = State::kBody;
  return true;
}

bool AnswerFilter::Finish(std::string* out) {
  if (state_ == State::kHeader) return false;
  out->append(held_);  // a short answer that began like "HTTP" but ended sooner
  held_.clear();
  return true;
}

std::string QueryFileRequest(std::string_view query_url, uint16_t port) {
  const size_t q = query_url.find('?');
  if (q == std::string_view::npos) return {};
  std::string request = "GET /";
  request.append(query_url.substr(q));
  request.append("&offline= HTTP/1.0\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n\r\n");
  return request;
}

bool RunQueryFile(const CString& file_name, const CString& query_url,
                  const QueryFileOptions& options) {
  if (QueryFileRequest(query_url.str(), options.port).empty())
    return false;  // no connection at all
  Shared s;
  s.file_name = file_name.str();
  s.query_url = query_url.str();
  s.options = options;
  s.caller_id = lumora::CurrentThreadId();
  s.options.connect_ms =
      std::max(1, std::min<int>(options.connect_ms, static_cast<int>(options.wait_ms)));
  std::thread worker([&s] { WorkerMain(s); });
  {
    std::unique_lock<std::mutex> l(s.mu);
    s.cv.wait(l, [&] { return s.ready; });
  }
  bool posted = false;
  for (int i = 0; i < kPostTries && !posted; ++i) {
    posted = PostThreadMessage(s.thread_id, kQueryFileStart, 0, 0) != 0;
    if (!posted) lumora::GetClock()->SleepMs(kPostRetryMs);
  }
  bool good = false;
  if (posted) {
    // Wait for the worker while this thread's messages keep running.
    lumora::MessageWait wait;
    wait.done = [&s] {
      std::lock_guard<std::mutex> l(s.mu);
      return s.done;
    };
    wait.timeout_ms = options.wait_ms;
    good = lumora::WaitRunningMessages(wait) == lumora::MessageWaitEnd::kDone;
  }
  if (!good) {
    // Late or never started: ask it to quit; a read in progress notices
    // within one slice and gives up its socket.
    s.quit = true;
    PostThreadMessage(s.thread_id, WM_QUIT, 0, 0);
    HubLog(kLogSource, __LINE__, "Query file worker did not end in time");
  }
  worker.join();
  return good && s.exit_code == 0;
}

bool RunQueryFile(const CString& file_name, const CString& query_url) {
  QueryFileOptions options;
  options.port = AUseDispatcher().GetPort();
  return RunQueryFile(file_name, query_url, options);
}
