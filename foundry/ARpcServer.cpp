#include "foundry/ARpcServer.h"

#include <atomic>

namespace {

// The retry delay of servers constructed from now on.
std::atomic<unsigned> g_retry_delay_ms{3000};

}  // namespace

unsigned ARpcServer::DefaultRetryDelay() { return g_retry_delay_ms; }
void ARpcServer::SetDefaultRetryDelay(unsigned ms) { g_retry_delay_ms = ms; }

ARpcServer::ARpcServer(const unsigned char* protocolSequence, void* interfaceSpec, int value,
                       int dontWait, const unsigned char* endpoint, unsigned minCallThreads,
                       unsigned maxCalls, const unsigned char* securityDescriptor,
                       lumora::RpcRuntime* runtime)
    : ARpcController(protocolSequence, value, runtime),
      m_interfaceSpec(static_cast<RPC_IF_HANDLE>(interfaceSpec)),
      m_dontWait(dontWait),
      m_endpoint(Copy(endpoint)),
      m_minCallThreads(minCallThreads),
      m_maxCalls(maxCalls),
      m_securityDescriptor(Copy(securityDescriptor)),
      m_retryDelay(DefaultRetryDelay()) {
  ARPC_STATUS("ARpcServer::ARpcServer", 0);
}

ARpcServer::~ARpcServer() {
  if (m_started) stop();
  if (m_bindingVector != nullptr) m_runtime->BindingVectorFree(&m_bindingVector);
  // A listen that could not be stopped must not take the destructor with it.
  if (m_listenThread.joinable()) m_listenThread.detach();
}

unsigned ARpcServer::start() {
  try {
    m_runtime->Sleep(m_retryDelay);

    ARPC_STATUS("RpcServerUseProtseq", 0);
    unsigned status = m_runtime->ServerUseProtseq(m_protocolSequence.c_str(), m_maxCalls,
                                                  Text(m_securityDescriptor));
    if (status != 0) {
      ARPC_STATUS("Error calling RpcServerUseProtseq", status);
      return status;
    }

    ARPC_STATUS("RpcServerRegisterIf", 0);
    status = m_runtime->ServerRegisterIf(m_interfaceSpec);
    if (status != 0) {
      ARPC_STATUS("Error calling RpcServerRegisterIf", status);
      return status;
    }

    ARPC_STATUS("RpcServerInqBindings", 0);
    status = m_runtime->ServerInqBindings(&m_bindingVector);
    if (status != 0) {
      ARPC_STATUS("Error calling RpcServerInqBindings", status);
      m_runtime->ServerUnregisterIf(m_interfaceSpec, 0);
      return status;
    }

    for (unsigned attempt = 1;; ++attempt) {
      ARPC_STATUS("RpcEpRegister", 0);
      status = m_runtime->EpRegister(m_interfaceSpec, m_bindingVector, "");
      if (status == 0) break;
      ARPC_STATUS("Error calling RpcEpRegister", status);
      m_runtime->Sleep(m_retryDelay);
      if (status != EPT_S_CANT_CREATE || attempt >= m_maxRegistrations) {
        m_runtime->BindingVectorFree(&m_bindingVector);
        m_runtime->ServerUnregisterIf(m_interfaceSpec, 0);
        return status;
      }
    }

    ARPC_STATUS("RpcServerListen", 0);
    status = m_runtime->ServerListen(m_minCallThreads, m_maxCalls, 1);
    if (status != 0 && status != RPC_S_ALREADY_LISTENING) {
      ARPC_STATUS("Error calling listen", status);
      // The endpoint goes too: callers must not queue where nobody answers.
      m_runtime->EpUnregister(m_interfaceSpec, m_bindingVector);
      m_runtime->BindingVectorFree(&m_bindingVector);
      m_runtime->ServerUnregisterIf(m_interfaceSpec, 0);
      return status;
    }
    if (status == 0 && !m_dontWait) {
      lumora::RpcRuntime* runtime = m_runtime;
      m_listenThread = std::thread([runtime] { runtime->MgmtWaitServerListen(); });
    }
    m_started = 1;
    ARPC_STATUS("RPC server started successfully", 0);
    return status;
  } catch (...) {
    ARPC_STATUS("Caught exception starting RPC server", RPC_S_INTERNAL_ERROR);
    return RPC_S_INTERNAL_ERROR;
  }
}

unsigned ARpcServer::stop() {
  try {
    ARPC_STATUS("RpcMgmtStopServerListening", 0);
    unsigned status = m_runtime->MgmtStopServerListening();
    if (status != 0 && status != RPC_S_NOT_LISTENING) {
      ARPC_STATUS("Error calling RpcMgmtStopServerListening", status);
      return status;
    }
    // Listening has stopped, so the waiting thread returns.
    if (m_listenThread.joinable()) m_listenThread.join();

    ARPC_STATUS("RpcEpUnregister", 0);
    status = m_runtime->EpUnregister(m_interfaceSpec, m_bindingVector);
    if (status != 0) {
      ARPC_STATUS("Error calling RpcEpUnregister", status);
      return status;
    }
    ARPC_STATUS("RpcBindingVectorFree", 0);
    status = m_runtime->BindingVectorFree(&m_bindingVector);
    if (status != 0) {
      ARPC_STATUS("Error calling RpcBindingVectorFree", status);
      return status;
    }
    ARPC_STATUS("RpcServerUnregisterIf", 0);
    status = m_runtime->ServerUnregisterIf(m_interfaceSpec, 0);
    if (status != 0) {
      ARPC_STATUS("Error calling RpcServerUnregisterIf", status);
      return status;
    }
    m_started = 0;
    return 0;
  } catch (...) {
    ARPC_STATUS("Caught exception stopping RPC server", RPC_S_INTERNAL_ERROR);
    m_started = 0;
    return RPC_S_INTERNAL_ERROR;
  }
}
