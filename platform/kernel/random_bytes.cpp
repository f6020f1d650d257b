// Random bytes through getrandom, retried over interruptions and short
// reads, and tokens made of them.
#include "platform/kernel/random_bytes.h"

#include <sys/random.h>

#include <cerrno>
#include <system_error>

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
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string raw(n, '\0');
  RandomBytes(raw.data(), n);
  std::string hex;
  hex.reserve(2 * n);
  for (const unsigned char c : raw) {
    hex += kDigits[c >> 4];
    hex += kDigits[c & 15];
  }
  return hex;
}

}  // namespace lumora
