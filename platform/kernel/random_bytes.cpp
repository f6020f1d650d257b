// Random bytes through getrandom, retried over interruptions and short
// reads, and tokens made of them.
#include "platform/kernel/random_bytes.h"

#include <sys/random.h>

#include <cerrno>
#include <system_error>

#include "platform/coding.h"

namespace lumora {

void RandomBytes(void* out, size_t n) {
  auto* bytes = static_cast<unsigned char*>(out);
  for (size_t got = 0; got < n;) {
    const ssize_t r = getrandom(bytes + got, n - got, 0);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) throw std::system_error(errno, std::generic_category(), "getrandom");
    got += static_cast<size_t>(r);
  }
}

std::string RandomHex(size_t n) {
  std::string raw(n, '\0');
  RandomBytes(raw.data(), n);
  return HexLower(raw);
}

}  // namespace lumora
