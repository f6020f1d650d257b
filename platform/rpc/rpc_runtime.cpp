#include "platform/rpc/rpc_runtime.h"

#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "platform/coding.h"
#include "platform/rpc/rpc_wire.h"

constexpr uint32_t kVectorTag = 0xBEC70C05;

// What RpcServerInqBindings hands out: the one local protocol sequence has
// nothing to list, so only the tag that later calls check.
struct RpcBindingVector {
  uint32_t tag = kVectorTag;
};

namespace lumora {

namespace {

uint32_t MessageCap(RPC_IF_HANDLE iface) {
  uint32_t cap = iface->max_message == 0 ? kRpcDefaultMaxMessage : iface->max_message;
  return cap > kRpcMaxMessageCap ? kRpcMaxMessageCap : cap;
}

// One interface's endpoint socket and the calls running on it.
struct Endpoint {
  RPC_IF_HANDLE iface = nullptr;
  std::string path;
  // Used by the acceptor thread while it runs; by the control calls (under
  // State::mu) only when no acceptor runs, except for Wake().
  UnixListener listener;
  std::thread acceptor;

  std::mutex mu;
  std::condition_variable cv;  // signalled when `active` falls or on stop
  uint32_t active = 0;         // calls in progress; guarded by mu
  uint32_t max_calls = 1;      // guarded by mu
  bool stopping = false;       // guarded by mu

  void WaitIdle() {
    std::unique_lock<std::mutex> l(mu);
    cv.wait(l, [this] { return active == 0; });
  }
};

}  // namespace

struct LocalRpcRuntime::State {
  Options options;
  std::string refusal;  // the framed reply a caller of another user gets

  std::mutex mu;  // guards everything below
  std::condition_variable listen_cv;
  bool protseq = false;
  unsigned protseq_max_calls = 0;
  bool listening = false;
  unsigned max_calls = 1;
  std::vector<RPC_IF_HANDLE> interfaces;
  std::map<std::string, std::shared_ptr<Endpoint>> endpoints;  // by endpoint name

  bool Registered(RPC_IF_HANDLE iface) {
    std::lock_guard<std::mutex> l(mu);
    for (RPC_IF_HANDLE i : interfaces)
      if (i == iface) return true;
    return false;
  }

  // REQUIRES: mu held, no acceptor running on ep.
  RPC_STATUS StartAcceptor(const std::shared_ptr<State>& self, const std::shared_ptr<Endpoint>& ep);
  // REQUIRES: mu held. Stops accepting and closes the socket, so that
  // callers still queued on it fail at once.
  static void StopAcceptor(Endpoint* ep);
};

namespace {

void ServeCall(const std::shared_ptr<LocalRpcRuntime::State>& state, Endpoint* ep, UnixSocket s,
               const PeerCredentials& peer) {
  RPC_IF_HANDLE iface = ep->iface;
  const uint32_t cap = MessageCap(iface);
  const int timeout = state->options.io_timeout_ms;
  std::string request;
  SocketStatus got = s.ReceiveFrame(&request, cap, timeout);
  if (got != SocketStatus::kOk && got != SocketStatus::kTooLarge) return;  // caller gone

  RPC_STATUS status = RPC_S_OK;
  RpcWriter out;
  RpcRequestHeader header;
  std::string_view args;
  if (got == SocketStatus::kTooLarge || !DecodeRpcRequest(request, &header, &args)) {
    status = RPC_S_PROTOCOL_ERROR;
  } else if (!SameUuid(header.uuid, iface->uuid) || header.major != iface->major ||
             header.minor > iface->minor || !state->Registered(iface)) {
    status = RPC_S_UNKNOWN_IF;
  } else if (iface->procedures == nullptr || header.procnum >= iface->procedure_count ||
             iface->procedures[header.procnum] == nullptr) {
    status = RPC_S_PROCNUM_OUT_OF_RANGE;
  } else {
    RpcCallInfo info{iface->context, peer};
    RpcReader in(args);
    // No exception leaves a call thread: it becomes the caller's fault code.
    try {
      status = iface->procedures[header.procnum](info, in, out);
    } catch (const RpcException& e) {
      status = e.code();
    } catch (const std::bad_alloc&) {
      status = RPC_S_OUT_OF_MEMORY;
    } catch (...) {
      status = RPC_S_CALL_FAILED;
    }
    if (status == RPC_S_OK && !in.ok()) status = RPC_X_BAD_STUB_DATA;
    if (status == RPC_S_OK && !out.ok()) status = out.error();
  }
  std::string reply = EncodeRpcReply(status, out.data());
  if (reply.size() > cap) reply = EncodeRpcReply(RPC_X_BAD_STUB_DATA, {});
  s.SendFrame(reply, timeout);
}

void AcceptLoop(std::shared_ptr<LocalRpcRuntime::State> state, std::shared_ptr<Endpoint> ep) {
  for (;;) {
    {
      std::unique_lock<std::mutex> l(ep->mu);
      ep->cv.wait(l, [&] { return ep->stopping || ep->active < ep->max_calls; });
      if (ep->stopping) return;
    }
    UnixSocket s;
    PeerCredentials peer;
    SocketStatus st = ep->listener.Accept(&s, -1, &peer);
    if (st == SocketStatus::kClosed) return;  // woken to stop
    if (st == SocketStatus::kRefused) continue;
    if (st != SocketStatus::kOk) {
      // Out of descriptors or the like: let calls end before trying again.
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      continue;
    }
    {
      std::lock_guard<std::mutex> l(ep->mu);
      ++ep->active;
    }
    try {
      std::thread([state, ep, sock = std::move(s), peer]() mutable {
        ServeCall(state, ep.get(), std::move(sock), peer);
        std::lock_guard<std::mutex> l(ep->mu);
        --ep->active;
        ep->cv.notify_all();
      }).detach();
    } catch (const std::system_error&) {
      // No thread for this call: its connection closes and the caller fails.
      std::lock_guard<std::mutex> l(ep->mu);
      --ep->active;
    }
  }
}

}  // namespace

RPC_STATUS LocalRpcRuntime::State::StartAcceptor(const std::shared_ptr<State>& self,
                                                 const std::shared_ptr<Endpoint>& ep) {
  if (!ep->listener.valid()) {
    if (ep->listener.Listen(ep->path) != SocketStatus::kOk) return EPT_S_CANT_CREATE;
    ep->listener.SetCredentialSource(options.credentials ? options.credentials
                                                         : CredentialSource(KernelPeerCredentials));
    ep->listener.SetRefusalReply(refusal);
  }
  {
    std::lock_guard<std::mutex> l(ep->mu);
    ep->stopping = false;
    ep->max_calls = max_calls;
  }
  try {
    ep->acceptor = std::thread(AcceptLoop, self, ep);
  } catch (const std::system_error&) {
    return RPC_S_OUT_OF_RESOURCES;
  }
  return RPC_S_OK;
}

void LocalRpcRuntime::State::StopAcceptor(Endpoint* ep) {
  if (ep->acceptor.joinable()) {
    {
      std::lock_guard<std::mutex> l(ep->mu);
      ep->stopping = true;
      ep->cv.notify_all();
    }
    ep->listener.Wake();
    ep->acceptor.join();
  }
  ep->listener.Close();
}

RpcRuntime::~RpcRuntime() = default;

LocalRpcRuntime::LocalRpcRuntime() : LocalRpcRuntime(Options()) {}

LocalRpcRuntime::LocalRpcRuntime(Options options) : state_(std::make_shared<State>()) {
  state_->options = std::move(options);
  std::string frame;
  std::string reply = EncodeRpcReply(RPC_S_ACCESS_DENIED, {});
  PutFixed32(&frame, static_cast<uint32_t>(reply.size()));
  state_->refusal = frame + reply;
}

LocalRpcRuntime::~LocalRpcRuntime() {
  std::vector<std::shared_ptr<Endpoint>> endpoints;
  {
    std::lock_guard<std::mutex> l(state_->mu);
    state_->listening = false;
    state_->listen_cv.notify_all();
    for (auto& [name, ep] : state_->endpoints) {
      State::StopAcceptor(ep.get());
      endpoints.push_back(ep);
    }
    state_->endpoints.clear();
  }
  // Procedures may reach objects that die with the runtime's owner.
  for (auto& ep : endpoints) ep->WaitIdle();
}

LocalRpcRuntime* LocalRpcRuntime::Process() {
  static LocalRpcRuntime* runtime = new LocalRpcRuntime();
  return runtime;
}

RPC_STATUS LocalRpcRuntime::StringBindingCompose(const char* obj_uuid, const char* protseq,
                                                 const char* network_addr, const char* endpoint,
                                                 const char* options, char** string_binding) {
  return ::RpcStringBindingCompose(obj_uuid, protseq, network_addr, endpoint, options,
                                   string_binding);
}

RPC_STATUS LocalRpcRuntime::BindingFromStringBinding(const char* string_binding,
                                                     RPC_BINDING_HANDLE* binding) {
  return ::RpcBindingFromStringBinding(string_binding, binding);
}

RPC_STATUS LocalRpcRuntime::StringFree(char** string) { return ::RpcStringFree(string); }

RPC_STATUS LocalRpcRuntime::BindingFree(RPC_BINDING_HANDLE* binding) {
  return ::RpcBindingFree(binding);
}

RPC_STATUS LocalRpcRuntime::ServerUseProtseq(const char* protseq, unsigned max_calls,
                                             const char* security_descriptor) {
  // Callers are always checked to be this user, whatever the descriptor.
  if (protseq == nullptr || std::string(protseq) != "ncalrpc") return RPC_S_PROTSEQ_NOT_SUPPORTED;
  std::lock_guard<std::mutex> l(state_->mu);
  state_->protseq = true;
  state_->protseq_max_calls = max_calls;
  return RPC_S_OK;
}

RPC_STATUS LocalRpcRuntime::ServerRegisterIf(RPC_IF_HANDLE iface) {
  if (iface == nullptr || iface->uuid == nullptr) return RPC_S_INVALID_ARG;
  if (!IsUuidText(iface->uuid)) return RPC_S_INVALID_STRING_UUID;
  std::lock_guard<std::mutex> l(state_->mu);
  for (RPC_IF_HANDLE i : state_->interfaces) {
    if (i == iface) return RPC_S_OK;
    if (SameUuid(i->uuid, iface->uuid) && i->major == iface->major) return RPC_S_ALREADY_REGISTERED;
  }
  state_->interfaces.push_back(iface);
  return RPC_S_OK;
}

RPC_STATUS LocalRpcRuntime::ServerInqBindings(RPC_BINDING_VECTOR** vector) {
  if (vector == nullptr) return RPC_S_INVALID_ARG;
  *vector = nullptr;
  std::lock_guard<std::mutex> l(state_->mu);
  if (!state_->protseq) return RPC_S_NO_BINDINGS;
  *vector = new RpcBindingVector;
  return RPC_S_OK;
}

RPC_STATUS LocalRpcRuntime::EpRegister(RPC_IF_HANDLE iface, RPC_BINDING_VECTOR* vector,
                                       const char* annotation) {
  if (iface == nullptr || iface->uuid == nullptr) return RPC_S_INVALID_ARG;
  if (!IsUuidText(iface->uuid)) return RPC_S_INVALID_STRING_UUID;
  if (vector == nullptr || vector->tag != kVectorTag) return RPC_S_NO_BINDINGS;
  std::string name = RpcEndpointName(iface->uuid, iface->major, iface->minor);
  std::lock_guard<std::mutex> l(state_->mu);
  auto it = state_->endpoints.find(name);
  if (it != state_->endpoints.end()) {
    it->second->iface = iface;
    return RPC_S_OK;
  }
  auto ep = std::make_shared<Endpoint>();
  ep->iface = iface;
  ep->path = InstallationEndpointPath(name);
  if (ep->path.empty()) return EPT_S_CANT_CREATE;
  // The socket is bound now, so that a live holder shows here.
  if (ep->listener.Listen(ep->path) != SocketStatus::kOk) return EPT_S_CANT_CREATE;
  ep->listener.SetCredentialSource(state_->options.credentials
                                       ? state_->options.credentials
                                       : CredentialSource(KernelPeerCredentials));
  ep->listener.SetRefusalReply(state_->refusal);
  if (state_->listening) {
    RPC_STATUS s = state_->StartAcceptor(state_, ep);
    if (s != RPC_S_OK) return s;
  }
  state_->endpoints.emplace(name, ep);
  return RPC_S_OK;
}

RPC_STATUS LocalRpcRuntime::ServerListen(unsigned min_threads, unsigned max_calls,
                                         unsigned dont_wait) {
  std::unique_lock<std::mutex> l(state_->mu);
  if (!state_->protseq) return RPC_S_NO_PROTSEQS_REGISTERED;
  if (state_->listening) return RPC_S_ALREADY_LISTENING;
  if (max_calls == 0 || min_threads > max_calls) return RPC_S_INVALID_ARG;
  unsigned limit = max_calls;
  if (state_->protseq_max_calls != 0 && state_->protseq_max_calls < limit)
    limit = state_->protseq_max_calls;
  state_->max_calls = limit;
  for (auto& [name, ep] : state_->endpoints) {
    RPC_STATUS s = state_->StartAcceptor(state_, ep);
    if (s != RPC_S_OK) {
      for (auto& [n, e] : state_->endpoints) State::StopAcceptor(e.get());
      return s;
    }
  }
  state_->listening = true;
  if (dont_wait) return RPC_S_OK;
  // Waits under the lock that began the listen, so a stop that comes at
  // once ends this listen instead of finding it not yet waited on.
  state_->listen_cv.wait(l, [this] { return !state_->listening; });
  return RPC_S_OK;
}

RPC_STATUS LocalRpcRuntime::MgmtWaitServerListen() {
  std::unique_lock<std::mutex> l(state_->mu);
  if (!state_->listening) return RPC_S_NOT_LISTENING;
  state_->listen_cv.wait(l, [this] { return !state_->listening; });
  return RPC_S_OK;
}

RPC_STATUS LocalRpcRuntime::MgmtStopServerListening() {
  std::lock_guard<std::mutex> l(state_->mu);
  if (!state_->listening) return RPC_S_NOT_LISTENING;
  for (auto& [name, ep] : state_->endpoints) State::StopAcceptor(ep.get());
  state_->listening = false;
  state_->listen_cv.notify_all();
  return RPC_S_OK;
}

RPC_STATUS LocalRpcRuntime::EpUnregister(RPC_IF_HANDLE iface, RPC_BINDING_VECTOR* vector) {
  if (iface == nullptr || iface->uuid == nullptr || !IsUuidText(iface->uuid))
    return RPC_S_INVALID_ARG;
  std::lock_guard<std::mutex> l(state_->mu);
  auto it = state_->endpoints.find(RpcEndpointName(iface->uuid, iface->major, iface->minor));
  if (it == state_->endpoints.end()) return EPT_S_NOT_REGISTERED;
  State::StopAcceptor(it->second.get());
  state_->endpoints.erase(it);
  return RPC_S_OK;
}

RPC_STATUS LocalRpcRuntime::BindingVectorFree(RPC_BINDING_VECTOR** vector) {
  if (vector == nullptr || *vector == nullptr || (*vector)->tag != kVectorTag)
    return RPC_S_INVALID_BINDING;
  (*vector)->tag = 0;
  delete *vector;
  *vector = nullptr;
  return RPC_S_OK;
}

RPC_STATUS LocalRpcRuntime::ServerUnregisterIf(RPC_IF_HANDLE iface, unsigned wait_for_calls) {
  std::vector<std::shared_ptr<Endpoint>> busy;
  {
    std::lock_guard<std::mutex> l(state_->mu);
    auto& ifs = state_->interfaces;
    bool found = false;
    for (auto it = ifs.begin(); it != ifs.end();) {
      if (iface == nullptr || *it == iface) {
        it = ifs.erase(it);
        found = true;
      } else {
        ++it;
      }
    }
    if (!found && iface != nullptr) return RPC_S_UNKNOWN_IF;
    for (auto& [name, ep] : state_->endpoints)
      if (iface == nullptr || ep->iface == iface) busy.push_back(ep);
  }
  // Waited for outside the lock: the calls look the interface up under it.
  if (wait_for_calls)
    for (auto& ep : busy) ep->WaitIdle();
  return RPC_S_OK;
}

void LocalRpcRuntime::Sleep(uint32_t ms) {
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

}  // namespace lumora

// The Win32-shaped server calls act on the process's runtime.

RPC_STATUS RpcServerUseProtseq(const char* protseq, unsigned max_calls,
                               const char* security_descriptor) {
  return lumora::LocalRpcRuntime::Process()->ServerUseProtseq(protseq, max_calls,
                                                              security_descriptor);
}
RPC_STATUS RpcServerRegisterIf(RPC_IF_HANDLE iface) {
  return lumora::LocalRpcRuntime::Process()->ServerRegisterIf(iface);
}
RPC_STATUS RpcServerInqBindings(RPC_BINDING_VECTOR** vector) {
  return lumora::LocalRpcRuntime::Process()->ServerInqBindings(vector);
}
RPC_STATUS RpcEpRegister(RPC_IF_HANDLE iface, RPC_BINDING_VECTOR* vector, const char* annotation) {
  return lumora::LocalRpcRuntime::Process()->EpRegister(iface, vector, annotation);
}
RPC_STATUS RpcServerListen(unsigned min_threads, unsigned max_calls, unsigned dont_wait) {
  return lumora::LocalRpcRuntime::Process()->ServerListen(min_threads, max_calls, dont_wait);
}
RPC_STATUS RpcMgmtWaitServerListen() {
  return lumora::LocalRpcRuntime::Process()->MgmtWaitServerListen();
}
RPC_STATUS RpcMgmtStopServerListening() {
  return lumora::LocalRpcRuntime::Process()->MgmtStopServerListening();
}
RPC_STATUS RpcEpUnregister(RPC_IF_HANDLE iface, RPC_BINDING_VECTOR* vector) {
  return lumora::LocalRpcRuntime::Process()->EpUnregister(iface, vector);
}
RPC_STATUS RpcBindingVectorFree(RPC_BINDING_VECTOR** vector) {
  return lumora::LocalRpcRuntime::Process()->BindingVectorFree(vector);
}
RPC_STATUS RpcServerUnregisterIf(RPC_IF_HANDLE iface, unsigned wait_for_calls) {
  return lumora::LocalRpcRuntime::Process()->ServerUnregisterIf(iface, wait_for_calls);
}
