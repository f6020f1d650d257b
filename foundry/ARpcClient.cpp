#include "foundry/ARpcClient.h"

ARpcClient::ARpcClient(const unsigned char* protocolSequence, void** bindingHandle, int value,
                       const unsigned char* objectUuid, const unsigned char* networkAddress,
                       const unsigned char* endpoint, const unsigned char* options,
                       lumora::RpcRuntime* runtime)
    : ARpcController(protocolSequence, value, runtime),
      m_objectUuid(Copy(objectUuid)),
      m_networkAddress(Copy(networkAddress)),
      m_endpoint(Copy(endpoint)),
      m_options(Copy(options)),
      m_bindingHandle(bindingHandle) {
  ARPC_STATUS("ARpcClient::ARpcClient", 0);
}

ARpcClient::~ARpcClient() {
  if (m_started) {
    stop();
  } else if (m_stringBinding != nullptr) {
    m_runtime->StringFree(&m_stringBinding);
  }
}

unsigned ARpcClient::start() {
  if (m_started) return 0;
  try {
    // Left over when an earlier start was cut short by an exception.
    if (m_stringBinding != nullptr) m_runtime->StringFree(&m_stringBinding);
    ARPC_STATUS("RpcStringBindingCompose", 0);
    unsigned status = m_runtime->StringBindingCompose(
        Text(m_objectUuid), m_protocolSequence.c_str(), Text(m_networkAddress), Text(m_endpoint),
        Text(m_options), &m_stringBinding);
    if (status != 0) {
      ARPC_STATUS("Error calling RpcStringBindingCompose", status);
      return status;
    }
    ARPC_STATUS("RpcBindingFromStringBinding", 0);
    status = m_runtime->BindingFromStringBinding(m_stringBinding, m_bindingHandle);
    if (status != 0) {
      ARPC_STATUS("Error calling RpcBindingFromStringBinding", status);
      m_runtime->StringFree(&m_stringBinding);
      return status;
    }
    m_started = 1;
    ARPC_STATUS("Rpc client started successfully", 0);
    return 0;
  } catch (...) {
    ARPC_STATUS("Caught exception starting RPC client.", RPC_S_INTERNAL_ERROR);
    return RPC_S_INTERNAL_ERROR;
  }
}

unsigned ARpcClient::stop() {
  if (!m_started) return 0;
  try {
    ARPC_STATUS("RpcStringFree", 0);
    unsigned status = m_runtime->StringFree(&m_stringBinding);
    if (status != 0) {
      ARPC_STATUS("Error calling RpcStringFree", status);
      m_started = 0;
      return status;
    }
    ARPC_STATUS("RpcBindingFree", 0);
    status = m_runtime->BindingFree(m_bindingHandle);
    if (status != 0) {
      ARPC_STATUS("Error calling RpcBindingFree", status);
      m_started = 0;
      return status;
    }
    m_started = 0;
    return 0;
  } catch (...) {
    ARPC_STATUS("Caught exception stopping RPC client.", RPC_S_INTERNAL_ERROR);
    m_started = 0;
    return RPC_S_INTERNAL_ERROR;
  }
}
