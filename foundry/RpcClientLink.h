// RpcClientLink: the client half of a two-way local RPC link. The process
// serves an interface of its own and calls its peer's; the client may start
// only once this process's server listens, so that the peer can call back
// while it handles a call.
//
// The client starts on the first call (after waiting, on the process's
// clock, at most the server wait for ServerReady). A call that raises (an
// RpcException or any other exception of the stub) is logged and made once
// more on a restarted client; what happened is the CallStatus.
//
// Locking: mu_ is held across each call, including the RPC itself, because a
// restart frees and replaces the binding that the call uses. The
// server-ready state is guarded by ready_mu_.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "foundry/ARpcClient.h"
#include "foundry/export.h"
#include "platform/rpc/rpc.h"
#include "platform/rpc/rpc_runtime.h"

class FOUNDRY_EXPORT RpcClientLink {
 public:
  enum class CallStatus {
    kDone,           // the call returned; *result holds its answer
    kNoClient,       // the client could not be started; nothing was called
    kRestartFailed,  // the call raised and the client could not be restarted
    kFailedTwice,    // the call raised on both clients
  };

  // One line for the owner's log.
  using LogProc = std::function<void(const std::string& text)>;

  // Binds "ncalrpc" clients on `runtime`, which must outlive this link.
  // `log` receives every failure; `start_failed` (may be empty) runs when
  // the client itself fails to start, after it is logged.
  RpcClientLink(lumora::RpcRuntime* runtime, unsigned server_wait_ms, LogProc log,
                std::function<void()> start_failed);
  ~RpcClientLink();
  RpcClientLink(const RpcClientLink&) = delete;
  RpcClientLink& operator=(const RpcClientLink&) = delete;

  // This process's server listens: clients may start.
  void ServerReady();

  // Makes `call` on the bound client, restarting the client once when the
  // call raises. *result is written only when the status is kDone.
  CallStatus Call(const std::function<int32_t(RPC_BINDING_HANDLE)>& call, int32_t* result);

 private:
  bool StartClient();  // REQUIRES: mu_ held
  void StopClient();   // REQUIRES: mu_ held
  bool Attempt(const std::function<int32_t(RPC_BINDING_HANDLE)>& call, int32_t* result);

  const unsigned server_wait_ms_;
  const LogProc log_;
  const std::function<void()> start_failed_;
  std::mutex ready_mu_;
  std::condition_variable ready_cv_;
  bool server_ready_ = false;  // guarded by ready_mu_
  std::mutex mu_;
  RPC_BINDING_HANDLE binding_ = nullptr;  // guarded by mu_
  std::unique_ptr<ARpcClient> client_;    // guarded by mu_
  bool client_started_ = false;           // guarded by mu_
};
