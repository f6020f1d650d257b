// Fuzz target of the four mailbox scanners: the bytes as a mailbox file,
// cut into messages by each program in turn.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "agents/mailfile/mail_programs.h"
#include "platform/testing/fuzz_root.h"

namespace {
std::string g_path;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_path = lumora::testing::UseFuzzRoot("mailbox_scan") + "/mailbox";
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FILE* f = std::fopen(g_path.c_str(), "wb");
  if (f == nullptr) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  for (auto program : {mailfile::MailProgram::kEudora, mailfile::MailProgram::kInternetMail,
                       mailfile::MailProgram::kNetscape, mailfile::MailProgram::kPegasus}) {
    auto file = mailfile::NewMailFile(program);
    if (file->openMailbox(g_path) != 0) continue;
    // A scan for headers alone, beside it, finds the same messages with the
    // same checksums and fields.
    auto headers = mailfile::NewMailFile(program);
    headers->setTextRead(false);
    if (headers->openMailbox(g_path) != 0) __builtin_trap();
    uint32_t offset = 0, length = 0;
    uint64_t covered = 0;
    while (auto message = file->getNextMessage(&offset, &length)) {
      // Messages lie inside the file, in order, without overlap.
      if (uint64_t{offset} + length > size || offset < covered) __builtin_trap();
      covered = uint64_t{offset} + length;
      auto again = file->getMessageAt(offset, length);
      if (!again || again->checksum() != message->checksum()) __builtin_trap();
      uint32_t head_offset = 0, head_length = 0;
      auto head = headers->getNextMessage(&head_offset, &head_length);
      if (!head || head_offset != offset || head_length != length ||
          head->checksum() != message->checksum() || head->date() != message->date() ||
          head->subject() != message->subject()) {
        __builtin_trap();
      }
    }
  }
  return 0;
}
