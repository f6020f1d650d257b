#include "common/process_lookup.h"

#include <vector>

#include "platform/kernel/process.h"

namespace {

struct ProcHandle {
  pid_t pid;
};

}  // namespace

void GetProcHandleFromNameInit() {}

void GetProcHandleFromNameDeinit() {}

HANDLE GetProcHandleFromName(const CString& name) {
  const std::vector<pid_t> pids = lumora::FindProcessesByName(name.str());
  if (pids.empty()) return nullptr;
  return new ProcHandle{pids.front()};
}

uint32_t GetProcHandleId(HANDLE process) {
  return process != nullptr ? static_cast<uint32_t>(static_cast<ProcHandle*>(process)->pid) : 0;
}

BOOL TerminateProcHandle(HANDLE process) {
  if (process == nullptr) return FALSE;
  return lumora::EndProcess(static_cast<ProcHandle*>(process)->pid) == ERROR_SUCCESS ? TRUE : FALSE;
}

void CloseProcHandle(HANDLE process) { delete static_cast<ProcHandle*>(process); }
