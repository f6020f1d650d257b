// A runtime for the wrappers' tests: the real local runtime, except that
// steps fail on script and waits are only recorded.
#pragma once

#include <deque>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/rpc/rpc_runtime.h"

class ARpcTestRuntime : public lumora::LocalRpcRuntime {
 public:
  // Throw instead of returning, for the wrappers' exception paths.
  static constexpr RPC_STATUS kThrow = 0xFFFFFFFF;

  // The next calls of `step` return these codes, one each, before the
  // real runtime is called again.
  void FailNext(const std::string& step, std::deque<RPC_STATUS> codes) {
    std::lock_guard<std::mutex> l(mu_);
    script_[step] = std::move(codes);
  }
  std::vector<uint32_t> sleeps() {
    std::lock_guard<std::mutex> l(mu_);
    return sleeps_;
  }
  int calls(const std::string& step) {
    std::lock_guard<std::mutex> l(mu_);
    return calls_[step];
  }

  void Sleep(uint32_t ms) override {
    std::lock_guard<std::mutex> l(mu_);
    sleeps_.push_back(ms);
  }

#define ARPC_SCRIPTED(Step, params, args)            \
  RPC_STATUS Step params override {                  \
    RPC_STATUS scripted;                             \
    if (Scripted(#Step, &scripted)) return scripted; \
    return LocalRpcRuntime::Step args;               \
  }
  ARPC_SCRIPTED(StringBindingCompose,
                (const char* u, const char* p, const char* n, const char* e, const char* o,
                 char** s),
                (u, p, n, e, o, s))
  ARPC_SCRIPTED(BindingFromStringBinding, (const char* s, RPC_BINDING_HANDLE* b), (s, b))
  ARPC_SCRIPTED(StringFree, (char** s), (s))
  ARPC_SCRIPTED(BindingFree, (RPC_BINDING_HANDLE * b), (b))
  ARPC_SCRIPTED(ServerUseProtseq, (const char* p, unsigned m, const char* d), (p, m, d))
  ARPC_SCRIPTED(ServerRegisterIf, (RPC_IF_HANDLE i), (i))
  ARPC_SCRIPTED(ServerInqBindings, (RPC_BINDING_VECTOR * *v), (v))
  ARPC_SCRIPTED(EpRegister, (RPC_IF_HANDLE i, RPC_BINDING_VECTOR* v, const char* a), (i, v, a))
  ARPC_SCRIPTED(ServerListen, (unsigned a, unsigned b, unsigned c), (a, b, c))
  ARPC_SCRIPTED(MgmtStopServerListening, (), ())
  ARPC_SCRIPTED(EpUnregister, (RPC_IF_HANDLE i, RPC_BINDING_VECTOR* v), (i, v))
  ARPC_SCRIPTED(BindingVectorFree, (RPC_BINDING_VECTOR * *v), (v))
  ARPC_SCRIPTED(ServerUnregisterIf, (RPC_IF_HANDLE i, unsigned w), (i, w))
#undef ARPC_SCRIPTED

 private:
  bool Scripted(const char* step, RPC_STATUS* code) {
    std::lock_guard<std::mutex> l(mu_);
    ++calls_[step];
    auto it = script_.find(step);
    if (it == script_.end() || it->second.empty()) return false;
    *code = it->second.front();
    it->second.pop_front();
    if (*code == kThrow) throw std::runtime_error(step);
    return true;
  }

  std::mutex mu_;
  std::map<std::string, std::deque<RPC_STATUS>> script_;
  std::map<std::string, int> calls_;
  std::vector<uint32_t> sleeps_;
};
