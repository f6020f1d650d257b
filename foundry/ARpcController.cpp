#include "foundry/ARpcController.h"

#include <cstring>

#include "platform/mfc/CException.h"

ARpcController::ARpcController(const unsigned char* protocolSequence, int value,
                               lumora::RpcRuntime* runtime)
    : m_value(value), m_runtime(runtime != nullptr ? runtime : lumora::LocalRpcRuntime::Process()) {
  if (protocolSequence == nullptr) throw CUserException("RPC protocol sequence missing");
  m_protocolSequence = reinterpret_cast<const char*>(protocolSequence);
}

ARpcController::~ARpcController() = default;

void ARpcController::SetStatus(const char* message, unsigned code, int line, const char* file) {
  const char* slash = strrchr(file, '/');
  m_status = code;
  m_statusText.Format("%s  status: %d line: %d file: %s", message, static_cast<int>(code), line,
                      slash != nullptr ? slash + 1 : file);
}

std::optional<std::string> ARpcController::Copy(const unsigned char* text) {
  if (text == nullptr) return std::nullopt;
  return std::string(reinterpret_cast<const char*>(text));
}
