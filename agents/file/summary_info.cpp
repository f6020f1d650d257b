// Summary information through libgsf's compound-file reader.
#include "agents/file/summary_info.h"

#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-stdio.h>
#include <gsf/gsf-input.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/files/fd.h"

namespace file_agent {

namespace {

constexpr size_t kMaxStream = 1 << 20;
constexpr uint32_t kTypeString = 30;
constexpr size_t kFirstSectionOffset = 44;

uint32_t U32(const unsigned char* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

// Every compound file begins with these bytes.
constexpr unsigned char kCompoundSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};

// True when the file begins as a compound file does: the other files (most
// of a crawl) are told apart without the reader's set-up.
bool StartsAsCompoundFile(int fd) {
  unsigned char head[sizeof kCompoundSignature];
  const ssize_t n = lumora::PreadFull(fd, head, sizeof head, 0);
  return n == static_cast<ssize_t>(sizeof head) &&
         std::memcmp(head, kCompoundSignature, sizeof head) == 0;
}

struct GObjectUnref {
  void operator()(void* object) const {
    if (object != nullptr) g_object_unref(object);
  }
};

}  // namespace

std::optional<SummaryInformation> ParseSummaryStream(const unsigned char* data, size_t size) {
  if (size < kFirstSectionOffset + 4) return std::nullopt;
  const size_t section = U32(data + kFirstSectionOffset);
  if (section > size || size - section < 8) return std::nullopt;
  const size_t section_size = std::min<size_t>(U32(data + section), size - section);
  if (section_size < 8) return std::nullopt;
  const unsigned char* base = data + section;
  const size_t count = std::min<size_t>(U32(base + 4), (section_size - 8) / 8);
  SummaryInformation info;
  for (size_t i = 0; i < count; ++i) {
    const uint32_t id = U32(base + 8 + 8 * i);
    const size_t offset = U32(base + 12 + 8 * i);
    std::string* field = nullptr;
    switch (id) {
      case 2:
        field = &info.title;
        break;
      case 3:
        field = &info.subject;
        break;
      case 4:
        field = &info.author;
        break;
      case 5:
        field = &info.keywords;
        break;
      case 6:
        field = &info.comments;
        break;
      case 7:
        field = &info.templ;
        break;
      default:
        continue;
    }
    if (offset > section_size || section_size - offset < 8) continue;
    if (U32(base + offset) != kTypeString) continue;
    const size_t length = std::min<size_t>(U32(base + offset + 4), section_size - offset - 8);
    const char* text = reinterpret_cast<const char*>(base + offset + 8);
    size_t n = 0;
    while (n < length && text[n] != '\0') ++n;
    field->assign(text, n);
  }
  return info;
}

std::optional<SummaryInformation> ReadSummaryInformation(const std::string& path) {
  const lumora::UniqueFd fd = lumora::OpenReadOnly(path, lumora::kOpenNonBlocking);
  if (!fd) return std::nullopt;
  return ReadSummaryInformation(fd.get());
}

std::optional<SummaryInformation> ReadSummaryInformation(int fd) {
  if (!StartsAsCompoundFile(fd)) return std::nullopt;
  GError* error = nullptr;
  const std::string same_file = lumora::ReopenPath(fd);
  std::unique_ptr<GsfInput, GObjectUnref> input(gsf_input_stdio_new(same_file.c_str(), &error));
  if (error != nullptr) g_clear_error(&error);
  if (!input) return std::nullopt;
  std::unique_ptr<GsfInfile, GObjectUnref> storage(gsf_infile_msole_new(input.get(), &error));
  if (error != nullptr) g_clear_error(&error);
  if (!storage) return std::nullopt;
  std::unique_ptr<GsfInput, GObjectUnref> stream(
      gsf_infile_child_by_name(storage.get(), "\005SummaryInformation"));
  if (!stream) return std::nullopt;
  const gsf_off_t stream_size = gsf_input_size(stream.get());
  if (stream_size <= 0) return std::nullopt;
  std::vector<unsigned char> bytes(std::min<size_t>(static_cast<size_t>(stream_size), kMaxStream));
  if (gsf_input_read(stream.get(), bytes.size(), bytes.data()) == nullptr) return std::nullopt;
  return ParseSummaryStream(bytes.data(), bytes.size());
}

}  // namespace file_agent
