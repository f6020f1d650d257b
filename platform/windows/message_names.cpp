// RegisterWindowMessage: one table of names per user, kept in the runtime
// folder so that every process of the user gets the same numbers.
//
// File "window-messages" (mode 0600), changed only under an exclusive flock:
//   record*      record i names message 0xC000 + i
//   record :=    fixed32 length (1..kMaxName), that many bytes of the name
// A trailing record cut short (a writer that died) is dropped and
// overwritten by the next name.
#include <fcntl.h>
#include <strings.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <string>

#include "platform/coding.h"
#include "platform/files/fd.h"
#include "platform/files/paths.h"
#include "platform/text_case.h"
#include "platform/windows/message.h"

namespace {

constexpr size_t kMaxName = 255;
constexpr size_t kMaxNames = kLastRegisteredMessage - kFirstRegisteredMessage + 1;
constexpr off_t kMaxFile = static_cast<off_t>(kMaxNames * (4 + kMaxName));

std::mutex g_mu;
std::map<std::string, UINT>* g_cache = new std::map<std::string, UINT>;  // guarded by g_mu

bool ReadAll(int fd, std::string* out) {
  struct stat st;
  if (fstat(fd, &st) != 0 || st.st_size > kMaxFile) return false;
  out->resize(static_cast<size_t>(st.st_size));
  const ssize_t n = lumora::PreadFull(fd, out->data(), out->size(), 0);
  if (n < 0) return false;
  out->resize(static_cast<size_t>(n));
  return true;
}

UINT LookUpOrAdd(const std::string& name) {
  const std::string folded = lumora::AsciiLower(name);
  const std::string path = lumora::RuntimeDir() + "/window-messages";
  lumora::UniqueFd fd(open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (fd.get() < 0 || flock(fd.get(), LOCK_EX) != 0) return 0;
  std::string data;
  if (!ReadAll(fd.get(), &data)) return 0;
  lumora::Decoder d(data);
  size_t index = 0;
  for (;;) {
    uint32_t len;
    std::string_view stored;
    lumora::Decoder rec = d;
    if (!rec.GetFixed32(&len) || len == 0 || len > kMaxName || !rec.GetBytes(len, &stored)) break;
    if (lumora::AsciiLower(stored) == folded) return kFirstRegisteredMessage + index;
    d = rec;
    ++index;
  }
  if (index >= kMaxNames) return 0;
  std::string record;
  lumora::PutFixed32(&record, static_cast<uint32_t>(name.size()));
  record += name;
  const off_t end = static_cast<off_t>(data.size() - d.remaining());
  if (lseek(fd.get(), end, SEEK_SET) != end ||
      lumora::WriteFull(fd.get(), record.data(), record.size()) !=
          static_cast<ssize_t>(record.size())) {
    return 0;
  }
  if (ftruncate(fd.get(), end + static_cast<off_t>(record.size())) != 0) return 0;
  return kFirstRegisteredMessage + index;
}

}  // namespace

UINT RegisterWindowMessage(const char* name) {
  if (name == nullptr || name[0] == '\0') return 0;
  const std::string n = name;
  if (n.size() > kMaxName) return 0;
  std::lock_guard<std::mutex> l(g_mu);
  auto it = g_cache->find(lumora::AsciiLower(n));
  if (it != g_cache->end()) return it->second;
  const UINT id = LookUpOrAdd(n);
  if (id != 0) (*g_cache)[lumora::AsciiLower(n)] = id;
  return id;
}
