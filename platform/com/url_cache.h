// The browser's URL cache, as a folder in the per-user root: the cached
// files and one index of entries (URL, local file name, header text). The
// product only reads it; tests fill it with lumora::AddUrlCacheEntry.
//
// An entry counts only when its local file name is a bare name (no "/",
// not "." or "..") that, joined to the cache folder and canonicalised, is a
// regular file inside that folder; any other entry is missing.
//
// Retrieving an entry's file or stream locks the entry; each lock is undone
// by one unlock call (per process). Entry records are written into the
// caller's buffer: the record first, then its texts, which its pointers
// address. REQUIRES: the buffer is aligned for INTERNET_CACHE_ENTRY_INFO.
// A buffer too small fails with ERROR_INSUFFICIENT_BUFFER and the needed
// size; a missing entry with ERROR_FILE_NOT_FOUND (GetLastError).
#pragma once

#include <string>

#include "platform/export.h"
#include "platform/win_types.h"

struct INTERNET_CACHE_ENTRY_INFO {
  DWORD dwStructSize;
  char* lpszSourceUrlName;
  char* lpszLocalFileName;
  DWORD CacheEntryType;
  DWORD dwUseCount;
  DWORD dwHitRate;
  DWORD dwSizeLow;
  DWORD dwSizeHigh;
  char* lpHeaderInfo;  // not NUL-ended
  DWORD dwHeaderInfoSize;
  char* lpszFileExtension;
};

PLATFORM_EXPORT BOOL RetrieveUrlCacheEntryFile(const char* url, INTERNET_CACHE_ENTRY_INFO* info,
                                               DWORD* size, DWORD reserved);
PLATFORM_EXPORT BOOL UnlockUrlCacheEntryFile(const char* url, DWORD reserved);
PLATFORM_EXPORT BOOL GetUrlCacheEntryInfo(const char* url, INTERNET_CACHE_ENTRY_INFO* info,
                                          DWORD* size);
// A handle that reads the entry's file; null on failure.
PLATFORM_EXPORT HANDLE RetrieveUrlCacheEntryStream(const char* url, INTERNET_CACHE_ENTRY_INFO* info,
                                                   DWORD* size, BOOL random_read, DWORD reserved);
// Reads up to *length bytes at `location`; *length becomes the count read
// (0 at the end).
PLATFORM_EXPORT BOOL ReadUrlCacheEntryStream(HANDLE stream, DWORD location, void* buffer,
                                             DWORD* length, DWORD reserved);
// Closes the handle and undoes its lock.
PLATFORM_EXPORT BOOL UnlockUrlCacheEntryStream(HANDLE stream, DWORD reserved);

namespace lumora {

// <root>/urlcache, made when missing.
PLATFORM_EXPORT std::string UrlCacheFolder();
// Writes `content` to a new file in the cache folder and records it for
// `url` with its headers, replacing an entry of the same URL. Returns the
// file's path, "" on failure.
PLATFORM_EXPORT std::string AddUrlCacheEntry(const std::string& url, const std::string& headers,
                                             const std::string& content);
// Records an entry as given, without writing a file (hostile entries).
PLATFORM_EXPORT bool AddUrlCacheRecord(const std::string& url, const std::string& local_name,
                                       const std::string& headers);
// Locks this process holds on the URL's entry, files and streams together.
PLATFORM_EXPORT int UrlCacheLockCount(const std::string& url);
// Every lock this process holds.
PLATFORM_EXPORT int UrlCacheTotalLocks();

}  // namespace lumora
