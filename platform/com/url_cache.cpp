// Index file <root>/urlcache/index, replaced whole on every change:
//
//   index := magic fixed32 (kIndexMagic) | count varint32 | entry{count}
//   entry := url length-prefixed (at most kMaxUrl bytes)
//          | local file name length-prefixed (at most kMaxName bytes)
//          | header text length-prefixed (at most kMaxHeaders bytes)
//
// A later entry of the same URL replaces an earlier one. An index that does
// not decode whole is treated as empty: the cache is a stand-in that only
// tests fill, and a partial read could pair a URL with a wrong file.
#include "platform/com/url_cache.h"

#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/coding.h"
#include "platform/files/fd.h"
#include "platform/files/fs.h"
#include "platform/files/paths.h"
#include "platform/files/plain_names.h"
#include "platform/kernel/last_error.h"

namespace {

constexpr uint32_t kIndexMagic = 0x4C435255;  // "URCL"
constexpr size_t kMaxUrl = 8192;
constexpr size_t kMaxName = 255;
constexpr size_t kMaxHeaders = 65536;
constexpr size_t kMaxIndex = 64 << 20;

struct Entry {
  std::string url;
  std::string name;
  std::string headers;
};

std::mutex locks_mutex;
std::map<std::string, int> locks;  // guarded by locks_mutex
std::mutex index_mutex;            // serialises this process's index rewrites

std::string IndexPath() { return lumora::UrlCacheFolder() + "/index"; }

std::vector<Entry> ReadIndex() {
  std::vector<Entry> entries;
  lumora::UniqueFd fd = lumora::OpenFd(IndexPath(), O_RDONLY);
  if (!fd) return entries;
  struct stat st;
  if (fstat(fd.get(), &st) != 0 || st.st_size < 4 || static_cast<size_t>(st.st_size) > kMaxIndex) {
    return entries;
  }
  std::string bytes(static_cast<size_t>(st.st_size), '\0');
  if (lumora::ReadFull(fd.get(), bytes.data(), bytes.size()) != st.st_size) return entries;
  lumora::Decoder in(bytes);
  uint32_t magic = 0, count = 0;
  if (!in.GetFixed32(&magic) || magic != kIndexMagic || !in.GetVarint32(&count)) return entries;
  for (uint32_t i = 0; i < count; ++i) {
    std::string_view url, name, headers;
    if (!in.GetLengthPrefixed(&url, kMaxUrl) || !in.GetLengthPrefixed(&name, kMaxName) ||
        !in.GetLengthPrefixed(&headers, kMaxHeaders)) {
      return {};
    }
    entries.push_back({std::string(url), std::string(name), std::string(headers)});
  }
  if (!in.empty()) return {};
  return entries;
}

bool WriteIndex(const std::vector<Entry>& entries) {
  std::string bytes;
  lumora::PutFixed32(&bytes, kIndexMagic);
  lumora::PutVarint32(&bytes, static_cast<uint32_t>(entries.size()));
  for (const Entry& e : entries) {
    lumora::PutLengthPrefixed(&bytes, e.url);
    lumora::PutLengthPrefixed(&bytes, e.name);
    lumora::PutLengthPrefixed(&bytes, e.headers);
  }
  return lumora::ReplaceFileContents(IndexPath(), bytes);
}

bool PutEntry(Entry entry) {
  if (entry.url.size() > kMaxUrl || entry.name.size() > kMaxName ||
      entry.headers.size() > kMaxHeaders) {
    return false;
  }
  std::lock_guard<std::mutex> hold(index_mutex);
  std::vector<Entry> entries = ReadIndex();
  std::erase_if(entries, [&](const Entry& e) { return e.url == entry.url; });
  entries.push_back(std::move(entry));
  return WriteIndex(entries);
}

// The canonical path of a bare name that is a regular file directly inside
// the cache folder; nothing otherwise.
std::optional<std::string> LocalFile(const std::string& name) {
  if (!lumora::IsPlainFileName(name)) return std::nullopt;
  char folder[PATH_MAX], file[PATH_MAX];
  if (realpath(lumora::UrlCacheFolder().c_str(), folder) == nullptr) return std::nullopt;
  const std::string joined = std::string(folder) + "/" + name;
  if (realpath(joined.c_str(), file) == nullptr) return std::nullopt;
  const std::string canonical(file);
  const std::string prefix = std::string(folder) + "/";
  if (canonical.compare(0, prefix.size(), prefix) != 0 ||
      canonical.find('/', prefix.size()) != std::string::npos) {
    return std::nullopt;
  }
  struct stat st;
  if (stat(canonical.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return canonical;
}

struct Found {
  Entry entry;
  std::string path;
  uint64_t size = 0;
};

std::optional<Found> Find(const char* url) {
  if (url == nullptr) return std::nullopt;
  std::vector<Entry> entries = ReadIndex();
  for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
    if (it->url != url) continue;
    std::optional<std::string> path = LocalFile(it->name);
    if (!path) return std::nullopt;
    struct stat st;
    if (stat(path->c_str(), &st) != 0) return std::nullopt;
    return Found{std::move(*it), std::move(*path), static_cast<uint64_t>(st.st_size)};
  }
  return std::nullopt;
}

// Writes the record of `found` into the caller's buffer. False with
// ERROR_INSUFFICIENT_BUFFER (and *size the needed size) when it does not fit.
bool FillRecord(const Found& found, INTERNET_CACHE_ENTRY_INFO* info, DWORD* size) {
  const std::string& name = found.entry.name;
  const size_t dot = name.rfind('.');
  const std::string ext = dot == std::string::npos ? std::string() : name.substr(dot + 1);
  const size_t needed = sizeof(INTERNET_CACHE_ENTRY_INFO) + found.entry.url.size() + 1 +
                        found.path.size() + 1 + found.entry.headers.size() + 1 + ext.size() + 1;
  if (size == nullptr || info == nullptr || *size < needed) {
    if (size != nullptr) *size = static_cast<DWORD>(needed);
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return false;
  }
  char* text = reinterpret_cast<char*>(info) + sizeof(INTERNET_CACHE_ENTRY_INFO);
  auto put = [&text](const std::string& s) {
    char* at = text;
    memcpy(at, s.data(), s.size());
    at[s.size()] = '\0';
    text += s.size() + 1;
    return at;
  };
  *info = INTERNET_CACHE_ENTRY_INFO{};
  info->dwStructSize = sizeof(INTERNET_CACHE_ENTRY_INFO);
  info->lpszSourceUrlName = put(found.entry.url);
  info->lpszLocalFileName = put(found.path);
  info->lpHeaderInfo = put(found.entry.headers);
  info->dwHeaderInfoSize = static_cast<DWORD>(found.entry.headers.size());
  info->lpszFileExtension = put(ext);
  info->dwSizeLow = static_cast<DWORD>(found.size);
  info->dwSizeHigh = static_cast<DWORD>(found.size >> 32);
  *size = static_cast<DWORD>(needed);
  return true;
}

void ChangeLock(const std::string& url, int by) {
  std::lock_guard<std::mutex> hold(locks_mutex);
  int& count = locks[url];
  count += by;
  if (count <= 0) locks.erase(url);
}

struct CacheStream {
  lumora::UniqueFd fd;
  std::string url;
};

}  // namespace

BOOL RetrieveUrlCacheEntryFile(const char* url, INTERNET_CACHE_ENTRY_INFO* info, DWORD* size,
                               DWORD) {
  std::optional<Found> found = Find(url);
  if (!found) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return FALSE;
  }
  if (!FillRecord(*found, info, size)) return FALSE;
  ChangeLock(found->entry.url, 1);
  return TRUE;
}

BOOL UnlockUrlCacheEntryFile(const char* url, DWORD) {
  if (url == nullptr || lumora::UrlCacheLockCount(url) == 0) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return FALSE;
  }
  ChangeLock(url, -1);
  return TRUE;
}

BOOL GetUrlCacheEntryInfo(const char* url, INTERNET_CACHE_ENTRY_INFO* info, DWORD* size) {
  std::optional<Found> found = Find(url);
  if (!found) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return FALSE;
  }
  return FillRecord(*found, info, size) ? TRUE : FALSE;
}

HANDLE RetrieveUrlCacheEntryStream(const char* url, INTERNET_CACHE_ENTRY_INFO* info, DWORD* size,
                                   BOOL, DWORD) {
  std::optional<Found> found = Find(url);
  if (!found) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return nullptr;
  }
  if (!FillRecord(*found, info, size)) return nullptr;
  auto stream = std::make_unique<CacheStream>();
  stream->fd = lumora::OpenFd(found->path, O_RDONLY | O_NOFOLLOW);
  if (!stream->fd) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return nullptr;
  }
  stream->url = found->entry.url;
  ChangeLock(stream->url, 1);
  return stream.release();
}

BOOL ReadUrlCacheEntryStream(HANDLE handle, DWORD location, void* buffer, DWORD* length, DWORD) {
  auto* stream = static_cast<CacheStream*>(handle);
  if (stream == nullptr || buffer == nullptr || length == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const ssize_t n = lumora::PreadFull(stream->fd.get(), buffer, *length, location);
  if (n < 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  *length = static_cast<DWORD>(n);
  return TRUE;
}

BOOL UnlockUrlCacheEntryStream(HANDLE handle, DWORD) {
  std::unique_ptr<CacheStream> stream(static_cast<CacheStream*>(handle));
  if (!stream) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  ChangeLock(stream->url, -1);
  return TRUE;
}

namespace lumora {

std::string UrlCacheFolder() {
  const std::string folder = RootDir() + "/urlcache";
  MakeDirs(folder);
  return folder;
}

std::string AddUrlCacheEntry(const std::string& url, const std::string& headers,
                             const std::string& content) {
  const std::string folder = UrlCacheFolder();
  for (int n = 0; n < 100000; ++n) {
    const std::string name = "entry" + std::to_string(n) + ".cache";
    UniqueFd fd = OpenFd(folder + "/" + name, O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (!fd) {
      if (errno == EEXIST) continue;
      return std::string();
    }
    if (WriteFull(fd.get(), content.data(), content.size()) !=
            static_cast<ssize_t>(content.size()) ||
        !fd.Close() || !PutEntry({url, name, headers})) {
      return std::string();
    }
    std::optional<std::string> path = LocalFile(name);
    return path ? *path : std::string();
  }
  return std::string();
}

bool AddUrlCacheRecord(const std::string& url, const std::string& local_name,
                       const std::string& headers) {
  return PutEntry({url, local_name, headers});
}

int UrlCacheLockCount(const std::string& url) {
  std::lock_guard<std::mutex> hold(locks_mutex);
  auto it = locks.find(url);
  return it == locks.end() ? 0 : it->second;
}

int UrlCacheTotalLocks() {
  std::lock_guard<std::mutex> hold(locks_mutex);
  int total = 0;
  for (const auto& [url, count] : locks) total += count;
  return total;
}

}  // namespace lumora
