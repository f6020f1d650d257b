// The client half of a two-way local RPC link; see RpcClientLink.h.
#include "foundry/RpcClientLink.h"

#include <cstdio>
#include <exception>

#include "platform/kernel/clock.h"

namespace {

const auto* Protseq() { return reinterpret_cast<const unsigned char*>("ncalrpc"); }

std::string ExceptionLine(RPC_STATUS code) {
  char text[80];
  std::snprintf(text, sizeof text, "Runtime RPC exception: %d (0x%lx)", static_cast<int>(code),
                static_cast<unsigned long>(code));
  return text;
}

}  // namespace

RpcClientLink::RpcClientLink(lumora::RpcRuntime* runtime, unsigned server_wait_ms, LogProc log,
                             std::function<void()> start_failed)
    : server_wait_ms_(server_wait_ms),
      log_(std::move(log)),
      start_failed_(std::move(start_failed)),
      client_(std::make_unique<ARpcClient>(Protseq(), &binding_, 0, nullptr, nullptr, nullptr,
                                           nullptr, runtime)) {}

RpcClientLink::~RpcClientLink() {
  std::lock_guard<std::mutex> l(mu_);
  client_.reset();
}

void RpcClientLink::ServerReady() {
  std::lock_guard<std::mutex> l(ready_mu_);
  server_ready_ = true;
  ready_cv_.notify_all();
}

bool RpcClientLink::StartClient() {
  if (client_started_) return true;
  {
    lumora::Clock* clock = lumora::GetClock();
    const uint64_t deadline = lumora::DeadlineAfter(server_wait_ms_);
    std::unique_lock<std::mutex> l(ready_mu_);
    while (!server_ready_ && clock->NowMs() < deadline) clock->WaitUntil(l, ready_cv_, deadline);
    if (!server_ready_) {
      log_("Timed out waiting for server.");
      return false;
    }
  }
  if (client_->start() != 0) {
    log_(std::string("Error starting RPC client: ") + client_->getStatusString());
    if (start_failed_) start_failed_();
    return false;
  }
  client_started_ = true;
  return true;
}

void RpcClientLink::StopClient() {
  if (!client_started_) return;
  // A client that will not stop stays bound, and the second try uses it.
  if (client_->stop() != 0) {
    log_(std::string("Error stopping RPC client: ") + client_->getStatusString());
    return;
  }
  client_started_ = false;
}

bool RpcClientLink::Attempt(const std::function<int32_t(RPC_BINDING_HANDLE)>& call,
                            int32_t* result) {
  try {
    *result = call(binding_);
    return true;
  } catch (const RpcException& e) {
    log_(ExceptionLine(e.code()));
  } catch (const std::exception&) {
    log_(ExceptionLine(0));
  }
  log_("Runtime RPC exception.");
  return false;
}

RpcClientLink::CallStatus RpcClientLink::Call(
    const std::function<int32_t(RPC_BINDING_HANDLE)>& call, int32_t* result) {
  std::lock_guard<std::mutex> l(mu_);
  if (!StartClient()) return CallStatus::kNoClient;
  int32_t answer = 0;
  if (!Attempt(call, &answer)) {
    StopClient();
    if (!StartClient()) return CallStatus::kRestartFailed;
    if (!Attempt(call, &answer)) return CallStatus::kFailedTwice;
  }
  *result = answer;
  return CallStatus::kDone;
}
