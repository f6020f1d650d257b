// Update kit manifest and file operations; see kit.h.
#include "platform/kit/kit.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <set>

#include "platform/coding.h"
#include "platform/files/fd.h"
#include "platform/files/fs.h"
#include "platform/files/plain_names.h"

namespace lumora {

namespace {

constexpr size_t kIoChunk = 1 << 16;

bool IsHex64(std::string_view s) {
  if (s.size() != 64) return false;
  for (char c : s) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

bool PlainRelativePath(std::string_view path) {
  if (path.empty()) return false;
  for (unsigned char c : path) {
    if (c < 0x20 || c == 0x7f || c == '\\') return false;
  }
  return IsPlainRelativePath(path);
}

// Splits off the text up to the next blank.
bool NextField(std::string_view* rest, std::string_view* field) {
  const size_t blank = rest->find(' ');
  if (blank == std::string_view::npos || blank == 0) return false;
  *field = rest->substr(0, blank);
  rest->remove_prefix(blank + 1);
  return true;
}

template <typename T>
bool ParseNumber(std::string_view text, int base, T* out) {
  if (text.empty()) return false;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), *out, base);
  return ec == std::errc() && end == text.data() + text.size();
}

std::optional<KitManifest> Fail(std::string* error, const std::string& why) {
  if (error != nullptr) *error = why;
  return std::nullopt;
}

bool WriteAll(int fd, const char* data, size_t n) {
  while (n > 0) {
    const ssize_t w = write(fd, data, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    data += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

}  // namespace

bool IsPlainKitPath(std::string_view path) { return PlainRelativePath(path); }

const KitFile* KitManifest::Find(std::string_view path) const {
  for (const KitFile& f : files) {
    if (f.path == path) return &f;
  }
  return nullptr;
}

std::optional<KitManifest> ParseKitManifest(std::string_view text, std::string* error) {
  if (text.size() > kKitManifestMax) return Fail(error, "manifest too large");
  KitManifest manifest;
  std::set<std::string, std::less<>> seen;
  size_t line_no = 0;
  while (true) {
    const size_t nl = text.find('\n');
    if (nl == std::string_view::npos) return Fail(error, "no empty line after the files");
    std::string_view line = text.substr(0, nl);
    text.remove_prefix(nl + 1);
    ++line_no;
    if (line_no == 1) {
      if (line != kKitMagic) return Fail(error, "not a kit manifest");
      continue;
    }
    if (line_no == 2) {
      if (line.substr(0, 8) != "version ") return Fail(error, "no version line");
      manifest.version = std::string(line.substr(8));
      continue;
    }
    if (line.empty()) break;
    if (line.substr(0, 5) != "file ") return Fail(error, "bad line " + std::to_string(line_no));
    line.remove_prefix(5);
    KitFile file;
    std::string_view sha, size, mode;
    if (!NextField(&line, &sha) || !NextField(&line, &size) || !NextField(&line, &mode) ||
        !IsHex64(sha) || !ParseNumber(size, 10, &file.size) || !ParseNumber(mode, 8, &file.mode) ||
        file.mode > 0777 || !PlainRelativePath(line)) {
      return Fail(error, "bad file line " + std::to_string(line_no));
    }
    if (!seen.insert(std::string(line)).second) {
      return Fail(error, "path listed twice: " + std::string(line));
    }
    file.sha256 = std::string(sha);
    file.path = std::string(line);
    manifest.files.push_back(std::move(file));
  }
  manifest.notes = std::string(text);
  return manifest;
}

std::optional<std::string> ReadRegularFile(const std::string& path, size_t max_bytes) {
  UniqueFd fd(open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
  if (!fd.valid()) return std::nullopt;
  struct stat st;
  if (fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) ||
      static_cast<uint64_t>(st.st_size) > max_bytes) {
    return std::nullopt;
  }
  std::string bytes;
  char buffer[kIoChunk];
  while (true) {
    const ssize_t r = read(fd.get(), buffer, sizeof(buffer));
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return std::nullopt;
    if (r == 0) break;
    if (bytes.size() + static_cast<size_t>(r) > max_bytes) return std::nullopt;
    bytes.append(buffer, static_cast<size_t>(r));
  }
  return bytes;
}

std::string Sha256Hex(std::string_view bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
  return HexLower(std::string_view(reinterpret_cast<const char*>(digest), length));
}

bool VerifyKitFile(const std::string& folder, const KitFile& file) {
  const std::optional<std::string> bytes = ReadRegularFile(folder + "/" + file.path, file.size);
  return bytes && bytes->size() == file.size && Sha256Hex(*bytes) == file.sha256;
}

namespace {

bool WriteFileDurably(const std::string& to, std::string_view bytes, uint32_t mode) {
  std::string temp = to + ".XXXXXX";
  UniqueFd fd(mkstemp(temp.data()));
  if (!fd.valid()) return false;
  bool ok = WriteAll(fd.get(), bytes.data(), bytes.size()) && fchmod(fd.get(), mode) == 0 &&
            fsync(fd.get()) == 0;
  ok = fd.Close() && ok;
  if (ok && rename(temp.c_str(), to.c_str()) == 0) return SyncFolder(FolderOf(to));
  unlink(temp.c_str());
  return false;
}

}  // namespace

bool CopyFileDurably(const std::string& from, const std::string& to, uint32_t mode) {
  const std::optional<std::string> bytes = ReadRegularFile(from, SIZE_MAX);
  return bytes && WriteFileDurably(to, *bytes, mode);
}

bool InstallKitFile(const std::string& folder, const KitFile& file, const std::string& to) {
  const std::optional<std::string> bytes = ReadRegularFile(folder + "/" + file.path, file.size);
  return bytes && bytes->size() == file.size && Sha256Hex(*bytes) == file.sha256 &&
         WriteFileDurably(to, *bytes, file.mode);
}

bool FileReplaceable(const std::string& path) {
  if (StatPath(path) == PathKind::kMissing) return true;
  return access(path.c_str(), W_OK) == 0 && !IsFileLocked(path);
}

bool KitWaiting(const std::string& kit_folder, const std::string& system_folder) {
  return StatPath(kit_folder + "/" + kKitManifestName) != PathKind::kMissing &&
         StatPath(system_folder + "/" + kReleaseMarker) == PathKind::kMissing;
}

}  // namespace lumora
