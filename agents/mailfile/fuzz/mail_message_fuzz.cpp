// Fuzz target of the message parser and the date reader: the bytes as one
// stored message, read, sought and written as attributes; parsed with its
// fields and text made later, the same fields and text.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "agents/mailfile/CMailDate.h"
#include "agents/mailfile/CMailMsg.h"
#include "agents/mailfile/netscape_separator.h"
#include "platform/testing/fuzz_root.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  lumora::testing::UseFuzzRoot("mail_message");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  mailfile::CMailMsg message;
  if (message.parse(bytes, "/m/In.mbx") != 0) return 0;
  mailfile::CMailMsg later;
  if (later.parseTextLater(std::string(bytes), "/m/In.mbx", mailfile::CurrentHeaderKeys()) == 0) {
    if (later.date() != message.date() || later.checksum() != message.checksum()) __builtin_trap();
    // Every second input reads the text before the fields.
    char first[1];
    uint32_t n = 0;
    if (size % 2 == 0) later.read(first, 0, &n);
    if (later.subject() != message.subject() || later.to() != message.to() ||
        later.from() != message.from() || later.cc() != message.cc()) {
      __builtin_trap();
    }
    later.seek(0, 0);
    if (later.bodyText() != message.bodyText()) __builtin_trap();
  }
  mailfile::CMailDate date(message.date());
  mailfile::CMailDate raw(bytes.substr(0, 200));
  mailfile::IsNetscapeSeparator(bytes.substr(0, 400));
  char buffer[64];
  uint32_t got = 0, total = 0;
  while (message.read(buffer, sizeof buffer, &got) == 0) total += got;
  if (total != message.bodyLength()) __builtin_trap();
  message.seek(2, -static_cast<int32_t>(size % 7));
  message.seek(1, static_cast<int32_t>(size % 5) - 2);
  std::vector<unsigned char> record(size % 300);
  uint32_t used = 0, count = 0;
  message.writeAttributes(record.data(), static_cast<uint32_t>(record.size()), &used, &count);
  return 0;
}
