// The worker frame of outgoing requests; see CExternalConnection.h.
#include "dispatcher/CExternalConnection.h"

#include "dispatcher/AHtml.h"
#include "dispatcher/AInternetSession.h"
#include "dispatcher/CConnection.h"
#include "dispatcher/CRequestParser.h"
#include "dispatcher/server_context.h"
#include "dispatcher/strings.h"
#include "platform/kernel/clock.h"

CExternalConnection::CExternalConnection(ServerContext& server, CConnection* connection)
    : server_(server), connection_(connection) {}

CExternalConnection::~CExternalConnection() {
  if (worker_.joinable()) {
    Cancel();
    worker_.join();
  }
  {
    std::lock_guard<std::mutex> lock(mu_);
    file_.reset();
  }
}

int CExternalConnection::Run(const std::function<int()>& worker) {
  {
    std::lock_guard<std::mutex> lock(mu_);
    worker_done_ = false;
    cancelled_ = false;
  }
  worker_ = std::thread([this, worker] {
    int result;
    try {
      result = worker();
    } catch (const std::exception& e) {
      // The workers catch what they expect; anything else ends them here.
      server_.Log().LogError(__FILE__, __LINE__, e.what());
      result = kWorkException;
    }
    std::lock_guard<std::mutex> lock(mu_);
    worker_done_ = true;
    worker_result_ = result;
    cv_.notify_all();
  });

  StopSignal* stop = connection_ ? connection_->stop() : nullptr;
  if (stop) stop->Watch(&mu_, &cv_);
  lumora::Clock* clock = lumora::GetClock();
  int result = kWorkDone;
  bool stopped = false, timed_out = false;
  {
    std::unique_lock<std::mutex> lock(mu_);
    uint64_t deadline = clock->NowMs() + kWatchMs;
    while (!worker_done_) {
      if (stop && stop->IsSet()) {
        stopped = true;
        break;
      }
      if (clock->NowMs() >= deadline) {
        timed_out = true;
        break;
      }
      clock->WaitUntil(lock, cv_, deadline);
    }
    if (worker_done_) result = worker_result_;
  }
  if (stop) stop->Unwatch(&cv_);
  if (stopped || timed_out) {
    Cancel();
    result = stopped ? kWorkCancelled : kWorkTimeout;
    if (timed_out) errorText_ = LoadDispatcherString(209);
  }
  worker_.join();
  return result;
}

void CExternalConnection::Cancel() {
  std::shared_ptr<AInetStream> file;
  {
    std::lock_guard<std::mutex> lock(mu_);
    cancelled_ = true;
    file = file_;
  }
  if (file) file->Cancel();
  std::unique_lock<std::mutex> lock(mu_);
  if (worker_.joinable()) cv_.wait(lock, [this] { return worker_done_; });
}

void CExternalConnection::SetFile(std::shared_ptr<AInetStream> file) {
  bool cancelled;
  {
    std::lock_guard<std::mutex> lock(mu_);
    file_ = file;
    cancelled = cancelled_;
  }
  if (cancelled && file) file->Cancel();
}

bool CExternalConnection::Cancelled() const {
  std::lock_guard<std::mutex> lock(mu_);
  return cancelled_;
}

int CExternalConnection::AttachSocket() { return connection_ ? 0 : kWorkNoSocket; }

int CExternalConnection::DetachSocket() { return 0; }

int CExternalConnection::WriteBytes(const void* data, size_t n) {
  return connection_ ? connection_->WriteBytes(data, n) : kWorkNoConnection;
}

int CExternalConnection::WriteText(const CString& text) {
  return connection_ ? connection_->WriteText(text) : kWorkNoConnection;
}

int CExternalConnection::SendResponseHeader(int status) {
  if (!connection_) return kWorkNoConnection;
  // Whatever comes through here is outside content at this server's own
  // address. An engine's pages (its results, `req=s`, and its default
  // page, `req=d`) keep their forms; a page shown as a result (`req=r`) or
  // a tagged page (`req=o`) keeps none.
  const CRequestParser* request = connection_->request();
  const REQUEST_TYPE kind = request ? request->Kind() : kRequestNone;
  const bool engine = kind == kRequestSearch || kind == kRequestDefaultPage;
  return connection_->SendResponseHeader(
      status, nullptr, engine ? CConnection::kEnginePage : CConnection::kOutsidePage);
}

CString CExternalConnection::MakeBaseTag(const CString& url) {
  CString slashed = url;
  slashed.Replace("\\", "/");
  return CString("\n<!-- Lumora Trovix inserted BASE tag -->\n<BASE HREF=\"") +
         AHtml::HtmlEscape(slashed) + "\">\n";
}

void WriteWorkerFailure(CConnection* connection, int result, const CString& error_text) {
  if (!connection || result == kWorkDone || result == kWorkNoSocket || result == kWorkBadStatus)
    return;
  int status = 500;
  if (result == kWorkOpenFailed)
    status = error_text == kMissingFileText ? 404 : 502;
  else if (result == kWorkTimeout)
    status = 504;
  if (error_text.IsEmpty())
    connection->WriteErrorPage(status, kStrUnknownError);
  else
    connection->WriteErrorPage(status, error_text);
}
