// ARpcServer registers an interface with the local RPC runtime, registers
// its dynamic endpoint (retrying while the endpoint cannot be created yet:
// a previous server of the interface may still be ending) and listens.
//
// start() waits the retry delay once before anything else and again after
// each failed endpoint registration. The delay is fixed at construction
// from DefaultRetryDelay(), 3000 ms unless a test has shortened it.
#pragma once

#include <thread>

#include "foundry/ARpcController.h"
#include "foundry/export.h"

class FOUNDRY_EXPORT ARpcServer : public ARpcController {
 public:
  // Copies the texts. Throws CUserException when protocolSequence is null.
  // interfaceSpec is the RPC_IF_HANDLE of the interface served. endpoint is
  // kept but not used: the server always takes a dynamic endpoint.
  ARpcServer(const unsigned char* protocolSequence, void* interfaceSpec, int value, int dontWait,
             const unsigned char* endpoint, unsigned minCallThreads, unsigned maxCalls,
             const unsigned char* securityDescriptor, lumora::RpcRuntime* runtime = nullptr);
  // Stops the server when it is started.
  ~ARpcServer() override;

  // The listen result (0, or 1713 when the process already listens), or the
  // failing step's code.
  unsigned start();
  unsigned stop() override;

  static unsigned DefaultRetryDelay();
  static void SetDefaultRetryDelay(unsigned ms);

 private:
  RPC_IF_HANDLE m_interfaceSpec;
  int m_dontWait;
  std::optional<std::string> m_endpoint;
  unsigned m_minCallThreads;
  unsigned m_maxCalls;
  std::optional<std::string> m_securityDescriptor;
  RPC_BINDING_VECTOR* m_bindingVector = nullptr;
  unsigned m_retryDelay;
  unsigned m_maxRegistrations = 5;
  // Without don't-wait: blocked in the runtime until listening stops.
  std::thread m_listenThread;
};
