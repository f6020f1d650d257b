// The RPC runtime: the calls that set a server up and take it down, and the
// client binding calls, behind one replaceable interface (as LevelDB passes
// its Env), so that a test can fail any step or skip a wait.
//
// LocalRpcRuntime serves interfaces over the Unix-domain transport:
//   - RpcServerUseProtseq accepts "ncalrpc" only and keeps the call limit;
//   - RpcEpRegister binds the interface's endpoint socket (rpc_wire.h) in the
//     runtime folder, the installation's own; a live server of the same
//     interface and version of the installation holds it, which gives
//     EPT_S_CANT_CREATE until that one ends, as does a path too long for a
//     socket (reported on stderr);
//   - RpcServerListen accepts calls on every registered endpoint: one thread
//     per call, at most `max_calls` at a time per endpoint (further callers
//     wait in the socket's queue); RpcMgmtStopServerListening closes the
//     endpoints, so that queued callers fail instead of hanging.
// Every caller's user is checked (peer credentials); a caller of another
// user gets ERROR_ACCESS_DENIED and no procedure runs. Requests and replies
// above the interface's cap are refused before anything is allocated.
//
// The process has one runtime (Process()), which the Win32-shaped functions
// of rpc.h use; tests make their own.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/export.h"
#include "platform/rpc/rpc.h"
#include "platform/rpc/unix_socket.h"

namespace lumora {

class PLATFORM_EXPORT RpcRuntime {
 public:
  virtual ~RpcRuntime();

  virtual RPC_STATUS StringBindingCompose(const char* obj_uuid, const char* protseq,
                                          const char* network_addr, const char* endpoint,
                                          const char* options, char** string_binding) = 0;
  virtual RPC_STATUS BindingFromStringBinding(const char* string_binding,
                                              RPC_BINDING_HANDLE* binding) = 0;
  virtual RPC_STATUS StringFree(char** string) = 0;
  virtual RPC_STATUS BindingFree(RPC_BINDING_HANDLE* binding) = 0;

  virtual RPC_STATUS ServerUseProtseq(const char* protseq, unsigned max_calls,
                                      const char* security_descriptor) = 0;
  virtual RPC_STATUS ServerRegisterIf(RPC_IF_HANDLE iface) = 0;
  virtual RPC_STATUS ServerInqBindings(RPC_BINDING_VECTOR** vector) = 0;
  virtual RPC_STATUS EpRegister(RPC_IF_HANDLE iface, RPC_BINDING_VECTOR* vector,
                                const char* annotation) = 0;
  virtual RPC_STATUS ServerListen(unsigned min_threads, unsigned max_calls, unsigned dont_wait) = 0;
  virtual RPC_STATUS MgmtWaitServerListen() = 0;
  virtual RPC_STATUS MgmtStopServerListening() = 0;
  virtual RPC_STATUS EpUnregister(RPC_IF_HANDLE iface, RPC_BINDING_VECTOR* vector) = 0;
  virtual RPC_STATUS BindingVectorFree(RPC_BINDING_VECTOR** vector) = 0;
  virtual RPC_STATUS ServerUnregisterIf(RPC_IF_HANDLE iface, unsigned wait_for_calls) = 0;

  // The waits of the wrappers' start-up and retries.
  virtual void Sleep(uint32_t ms) = 0;
};

class PLATFORM_EXPORT LocalRpcRuntime : public RpcRuntime {
 public:
  struct Options {
    // Source of callers' credentials; null means the kernel's.
    CredentialSource credentials;
    // Time a caller has to send its request, and the server its reply.
    int io_timeout_ms = 30000;
  };

  LocalRpcRuntime();
  explicit LocalRpcRuntime(Options options);
  // Stops listening, closes the endpoints and waits for calls in progress.
  ~LocalRpcRuntime() override;

  // The process's runtime, never destroyed.
  static LocalRpcRuntime* Process();

  RPC_STATUS StringBindingCompose(const char* obj_uuid, const char* protseq,
                                  const char* network_addr, const char* endpoint,
                                  const char* options, char** string_binding) override;
  RPC_STATUS BindingFromStringBinding(const char* string_binding,
                                      RPC_BINDING_HANDLE* binding) override;
  RPC_STATUS StringFree(char** string) override;
  RPC_STATUS BindingFree(RPC_BINDING_HANDLE* binding) override;

  RPC_STATUS ServerUseProtseq(const char* protseq, unsigned max_calls,
                              const char* security_descriptor) override;
  RPC_STATUS ServerRegisterIf(RPC_IF_HANDLE iface) override;
  RPC_STATUS ServerInqBindings(RPC_BINDING_VECTOR** vector) override;
  RPC_STATUS EpRegister(RPC_IF_HANDLE iface, RPC_BINDING_VECTOR* vector,
                        const char* annotation) override;
  RPC_STATUS ServerListen(unsigned min_threads, unsigned max_calls, unsigned dont_wait) override;
  RPC_STATUS MgmtWaitServerListen() override;
  RPC_STATUS MgmtStopServerListening() override;
  RPC_STATUS EpUnregister(RPC_IF_HANDLE iface, RPC_BINDING_VECTOR* vector) override;
  RPC_STATUS BindingVectorFree(RPC_BINDING_VECTOR** vector) override;
  RPC_STATUS ServerUnregisterIf(RPC_IF_HANDLE iface, unsigned wait_for_calls) override;

  void Sleep(uint32_t ms) override;

  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace lumora
