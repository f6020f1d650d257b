// ARpcClient makes a binding handle to a local RPC server in the caller's
// variable. Without an endpoint the server is found, at each call, by the
// interface that the call names.
#pragma once

#include "foundry/ARpcController.h"
#include "foundry/export.h"

class FOUNDRY_EXPORT ARpcClient : public ARpcController {
 public:
  // Copies the texts (null ones stay null). Throws CUserException when
  // protocolSequence is null. bindingHandle is the caller's variable that
  // start() fills and stop() frees; it must outlive this object.
  ARpcClient(const unsigned char* protocolSequence, void** bindingHandle, int value,
             const unsigned char* objectUuid, const unsigned char* networkAddress,
             const unsigned char* endpoint, const unsigned char* options,
             lumora::RpcRuntime* runtime = nullptr);
  // Stops the client when it is started.
  ~ARpcClient() override;

  // 0 when bound (or already bound), else the runtime's code.
  unsigned start();
  unsigned stop() override;

 private:
  std::optional<std::string> m_objectUuid;
  std::optional<std::string> m_networkAddress;
  std::optional<std::string> m_endpoint;
  std::optional<std::string> m_options;
  char* m_stringBinding = nullptr;  // from the runtime; freed by stop()
  void** m_bindingHandle;
};
