// Free space through statvfs, or the probe a test put in its place.
#include "platform/files/diskspace.h"

#include <errno.h>
#include <sys/statvfs.h>

#include <mutex>

namespace lumora {

namespace {

std::mutex g_probe_mu;
FreeSpaceProbe g_probe;  // guarded by g_probe_mu

}  // namespace

void SetFreeSpaceProbeForTest(FreeSpaceProbe probe) {
  std::lock_guard<std::mutex> lock(g_probe_mu);
  g_probe = std::move(probe);
}

bool FreeBytesAvailable(const std::string& path, uint64_t* bytes) {
  FreeSpaceProbe probe;
  {
    std::lock_guard<std::mutex> lock(g_probe_mu);
    probe = g_probe;
  }
  if (probe) return probe(path, bytes);
  std::string p = path.empty() ? std::string(".") : path;
  for (;;) {
    struct statvfs st;
    int rc;
    do {
      rc = statvfs(p.c_str(), &st);
    } while (rc != 0 && errno == EINTR);
    if (rc == 0) {
      *bytes = static_cast<uint64_t>(st.f_bavail) * st.f_frsize;
      return true;
    }
    if (errno != ENOENT && errno != ENOTDIR) return false;
    // Ask the parent folder instead.
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    const size_t slash = p.rfind('/');
    if (slash == std::string::npos) {
      if (p == ".") return false;
      p.assign(1, '.');
    } else if (slash == 0) {
      if (p == "/") return false;
      p.assign(1, '/');
    } else {
      p.resize(slash);
    }
  }
}

}  // namespace lumora
