// libFuzzer target over an engine's reply as web access reads it: the bytes
// arrive in pieces, are turned from UTF-8 into the system's code page (the
// pieces must convert as the whole does), split into lines, and decoded as
// web or news records into a result page with the shipped template.
//
// Input: one byte choosing the kind (bit 0: news), the piece size (bits
// 1-6, plus one) and whether the bytes count as UTF-8 (bit 7); one byte
// giving `stq`; then the reply.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "dispatcher/AHttpFile.h"
#include "dispatcher/CExternalSearch.h"
#include "dispatcher/CRequestParser.h"
#include "dispatcher/fuzz/fuzz_setup.h"
#include "platform/cp1252.h"

namespace {

// The reply handed out in pieces of a fixed size, converted piece by piece.
class PieceStream : public AInetStream {
 public:
  PieceStream(std::string bytes, size_t piece, bool utf8)
      : bytes_(std::move(bytes)), piece_(piece), utf8_(utf8) {}
  size_t Read(void* buffer, size_t n) override {
    while (out_.empty() && pos_ <= bytes_.size() && !ended_) {
      size_t take = std::min(piece_, bytes_.size() - pos_);
      std::string_view piece(bytes_.data() + pos_, take);
      pos_ += take;
      bool last = pos_ >= bytes_.size();
      out_ = utf8_ ? converter_.Convert(piece, last) : std::string(piece);
      converted_ += out_;
      if (last) ended_ = true;
    }
    size_t give = std::min(n, out_.size());
    out_.copy(static_cast<char*>(buffer), give);
    out_.erase(0, give);
    return give;
  }
  const std::string& converted() const { return converted_; }

 private:
  std::string bytes_;
  size_t piece_;
  bool utf8_;
  size_t pos_ = 0;
  bool ended_ = false;
  std::string out_;
  std::string converted_;
  Utf8Piecewise converter_;
};

dispatcher_fuzz::Spaces spaces;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  spaces = dispatcher_fuzz::SetUpDispatcher(
      dispatcher_fuzz::ReadBytes(std::string(DISPATCHER_SOURCE_DIR) + "/Template.htm"));
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const bool news = data[0] & 1;
  const size_t piece = ((data[0] >> 1) & 0x3F) + 1;
  const bool utf8 = data[0] & 0x80;
  std::string request_text =
      "req=s&pg=q&q=apple&svc=" + std::to_string(spaces.web) + "&stq=" + std::to_string(data[1]);
  std::string reply(reinterpret_cast<const char*>(data) + 2, size - 2);

  CRequestParser request{dispatcher_fuzz::Server(), CString(request_text)};
  PieceStream stream(reply, piece, utf8);
  StringSink sink;
  int result = CExternalSearch::DecodeReply(stream, news ? CResult::kNews : CResult::kWeb, request,
                                            sink, [] { return false; });
  if (result != 0) std::abort();
  // Drain what the decoder left (it stops at the end), then check the pieces
  // converted as the whole.
  char rest[256];
  while (stream.Read(rest, sizeof rest) > 0) {
  }
  if (utf8 && stream.converted() != lumora::Utf8ToCp1252(reply)) std::abort();
  // The template is 7-bit and every text put in carries its high bytes as
  // character references: no byte from 0x80 up reaches the page.
  for (char c : sink.text)
    if (static_cast<unsigned char>(c) >= 0x80) std::abort();
  return 0;
}
