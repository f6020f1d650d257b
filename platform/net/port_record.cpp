// Port records; see port_record.h.
#include "platform/net/port_record.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>

#include "platform/files/fs.h"

namespace lumora {
namespace {

// The port and process the record names; false for a missing or malformed
// one.
bool ReadRecord(const std::string& path, uint16_t* port, pid_t* pid) {
  std::ifstream in(path);
  unsigned long p = 0;
  long id = 0;
  if (!(in >> p >> id) || p == 0 || p > 65535 || id <= 0) return false;
  *port = static_cast<uint16_t>(p);
  *pid = static_cast<pid_t>(id);
  return true;
}

}  // namespace

bool PublishPortRecord(const std::string& path, uint16_t port) {
  return ReplaceFileContents(path, std::to_string(port) + " " + std::to_string(getpid()) + "\n");
}

uint16_t ReadLivePortRecord(const std::string& path) {
  uint16_t port = 0;
  pid_t pid = 0;
  if (!ReadRecord(path, &port, &pid)) return 0;
  // EPERM: the process lives, though signals to it are refused.
  if (kill(pid, 0) != 0 && errno != EPERM) return 0;
  return port;
}

void WithdrawPortRecord(const std::string& path, uint16_t port) {
  uint16_t published = 0;
  pid_t pid = 0;
  if (ReadRecord(path, &published, &pid) && pid == getpid() && (port == 0 || published == port)) {
    unlink(path.c_str());
  }
}

}  // namespace lumora
