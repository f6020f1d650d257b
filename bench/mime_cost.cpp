// The first read of one stored message, as the Maildir store reads it: the
// message parsed once, for its properties and for its text and parts.
// Prints "seconds=X parts=N text_bytes=T cut=0|1" and leaves peak memory to
// the caller (mail_cost.sh measures the process).
//
//   mime_cost FILE
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <optional>
#include <string_view>

#include "agents/mime/gmime_owners.h"
#include "agents/mime/mime_reader.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: mime_cost FILE\n");
    return 2;
  }
  const int fd = open(argv[1], O_RDONLY);
  struct stat st {};
  if (fd < 0 || fstat(fd, &st) != 0) {
    std::perror(argv[1]);
    return 1;
  }
  const size_t size = static_cast<size_t>(st.st_size);
  void* map = size == 0 ? nullptr : mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
  if (map == MAP_FAILED) {
    std::perror("mmap");
    return 1;
  }
  // The store maps the file and reads no more of it than the message bound.
  const std::string_view bytes(static_cast<const char*>(map),
                               std::min(size, mime::MessageByteBound()));
  mime::UseGMime();
  const auto start = std::chrono::steady_clock::now();
  // Parsed once, for its properties and for the reader alike.
  size_t parts_past = 0;
  const mime::GObjectPtr<GMimeMessage> message = mime::ParseMessage(bytes, &parts_past);
  const bool parsed = static_cast<bool>(message);
  std::optional<mime::MimeMessage> read;
  if (message) read = mime::ReadParsedMessage(message.get(), bytes.size(), parts_past);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("seconds=%.3f parsed=%d parts=%zu unread=%zu text_bytes=%zu forwarded_bytes=%zu\n",
              seconds, parsed ? 1 : 0, read ? read->parts.size() : 0, read ? read->unread_parts : 0,
              read ? read->text.size() : 0, read ? read->forwarded.size() : 0);
  return 0;
}
