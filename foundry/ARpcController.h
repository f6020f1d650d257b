// ARpcController: what the local RPC wrappers share. Each keeps the runtime's
// result of its last step and a text naming that step, for the caller's log:
//
//   "<message>  status: <code> line: <line> file: <source file>"
//
// A step records its own name with code 0 before it runs and, when it
// fails, "Error calling <call>" with the runtime's code.
//
// The wrappers make their calls through an RpcRuntime (the process's runtime
// unless one is given), so that tests can fail any step or skip its waits.
#pragma once

#include <optional>
#include <string>

#include "foundry/export.h"
#include "platform/mfc/CString.h"
#include "platform/rpc/rpc_runtime.h"

class FOUNDRY_EXPORT ARpcController {
 public:
  ARpcController(const ARpcController&) = delete;
  ARpcController& operator=(const ARpcController&) = delete;
  virtual ~ARpcController();

  virtual unsigned stop() = 0;

  unsigned getStatus() const { return m_status; }
  const char* getStatusString() const { return m_statusText; }
  int isStarted() const { return m_started; }

 protected:
  // Throws CUserException when protocolSequence is null.
  ARpcController(const unsigned char* protocolSequence, int value, lumora::RpcRuntime* runtime);

  void SetStatus(const char* message, unsigned code, int line, const char* file);

  // A heap copy of a text argument; empty when the argument is null.
  static std::optional<std::string> Copy(const unsigned char* text);
  static const char* Text(const std::optional<std::string>& text) {
    return text ? text->c_str() : nullptr;
  }

  std::string m_protocolSequence;
  int m_value;  // the caller's, kept and not used here
  int m_started = 0;
  unsigned m_status = 0;
  CString m_statusText;
  lumora::RpcRuntime* m_runtime;
};

// Records a step's status with the place it was made.
#define ARPC_STATUS(message, code) SetStatus((message), (code), __LINE__, __FILE__)
