// Inflating gzip files with a bound on their output.
#include "converters/quill/gzip_text.h"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <new>
#include <string>

#include "converters/quill/extract_error.h"

namespace quill {

namespace {

// Magic bytes and the one compression method a gzip member may name.
constexpr unsigned char kGzipMagic1 = 0x1F;
constexpr unsigned char kGzipMagic2 = 0x8B;
constexpr unsigned char kMethodDeflate = 8;
// zlib's window bits for a gzip wrapper with the largest window.
constexpr int kGzipWindowBits = 15 + 16;
constexpr size_t kOutChunk = 64 * 1024;

// Owns an inflate stream for its life.
class Inflater {
 public:
  Inflater() {
    const int rc = inflateInit2(&z_, kGzipWindowBits);
    if (rc == Z_MEM_ERROR) throw std::bad_alloc();
    // A zlib of another version than built against, or one refusing the
    // window: no gzip file can be read, whatever it holds.
    if (rc != Z_OK) throw ExtractError(rc, std::string("zlib cannot inflate: ") + zError(rc));
  }
  ~Inflater() { inflateEnd(&z_); }
  Inflater(const Inflater&) = delete;
  Inflater& operator=(const Inflater&) = delete;
  z_stream* get() { return &z_; }

 private:
  z_stream z_{};
};

}  // namespace

bool IsGzip(std::string_view bytes) {
  return bytes.size() >= 3 && static_cast<unsigned char>(bytes[0]) == kGzipMagic1 &&
         static_cast<unsigned char>(bytes[1]) == kGzipMagic2 &&
         static_cast<unsigned char>(bytes[2]) == kMethodDeflate;
}

bool Gunzip(std::string_view gz, size_t cap, std::string* out) {
  out->clear();
  Inflater inflater;
  z_stream* z = inflater.get();
  const auto* in = reinterpret_cast<const Bytef*>(gz.data());
  size_t in_left = gz.size();
  for (;;) {
    if (out->size() >= cap) return true;
    // zlib counts in uInt: the input and the output go in slices.
    if (z->avail_in == 0) {
      z->next_in = const_cast<Bytef*>(in);
      z->avail_in = static_cast<uInt>(std::min<size_t>(in_left, UINT_MAX));
      in += z->avail_in;
      in_left -= z->avail_in;
    }
    const size_t used = out->size();
    const size_t room = std::min(kOutChunk, cap - used);
    out->resize(used + room);
    z->next_out = reinterpret_cast<Bytef*>(out->data() + used);
    z->avail_out = static_cast<uInt>(room);
    const int rc = inflate(z, Z_NO_FLUSH);
    out->resize(used + room - z->avail_out);
    if (rc == Z_STREAM_END) {
      // Another member may follow; anything else after one is ignored.
      const std::string_view rest(reinterpret_cast<const char*>(z->next_in), z->avail_in + in_left);
      if (!IsGzip(rest)) return true;
      if (inflateReset(z) != Z_OK) break;
      continue;
    }
    if (rc == Z_OK) continue;
    // Z_BUF_ERROR with output room left: the input ended inside a member.
    break;
  }
  out->clear();
  return false;
}

}  // namespace quill
