// Pinning the local zone: TZ names the zone file, in one of two spellings
// of the same path. The C library reads the zone again only when TZ's text
// changes, so a refresh switches to the other spelling.
#include "platform/kernel/time_zone.h"

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>

namespace lumora {

namespace {

// What tells one zone file from another: a replaced file (a new link, as a
// zone change makes) has another inode, a rewritten one another time.
struct FileMark {
  bool present = false;
  dev_t dev = 0;
  ino_t ino = 0;
  off_t size = 0;
  timespec mtime{};
  timespec ctime{};

  bool operator==(const FileMark& o) const {
    return present == o.present && dev == o.dev && ino == o.ino && size == o.size &&
           mtime.tv_sec == o.mtime.tv_sec && mtime.tv_nsec == o.mtime.tv_nsec &&
           ctime.tv_sec == o.ctime.tv_sec && ctime.tv_nsec == o.ctime.tv_nsec;
  }
};

FileMark MarkOf(const std::string& path) {
  FileMark mark;
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return mark;
  mark.present = true;
  mark.dev = st.st_dev;
  mark.ino = st.st_ino;
  mark.size = st.st_size;
  mark.mtime = st.st_mtim;
  mark.ctime = st.st_ctim;
  return mark;
}

struct Pinned {
  std::mutex mu;
  std::string file;        // empty: not pinned; guarded by mu
  FileMark mark;           // the file as last read; guarded by mu
  bool alternate = false;  // which spelling TZ holds; guarded by mu
};

Pinned& State() {
  static Pinned* pinned = new Pinned;  // never destroyed: used until exit
  return *pinned;
}

// ":" asks for a zone file by path. The second spelling names the same
// file through "/." in front of an absolute path (or "./" before a
// relative one).
std::string Spelling(const std::string& file, bool alternate) {
  if (!alternate) return ":" + file;
  return file[0] == '/' ? ":/." + file : ":./" + file;
}

// Marks the file before the library reads it: a change in between is
// seen by the next refresh rather than missed.
void ReadZone(Pinned& s) {
  s.mark = MarkOf(s.file);
  setenv("TZ", Spelling(s.file, s.alternate).c_str(), 1);
  tzset();
}

}  // namespace

void PinLocalZone(const char* zone_file) {
  if (std::getenv("TZ") != nullptr || zone_file == nullptr || *zone_file == '\0') return;
  Pinned& s = State();
  std::lock_guard<std::mutex> lock(s.mu);
  s.file = zone_file;
  s.alternate = false;
  ReadZone(s);
}

void RefreshLocalZone() {
  Pinned& s = State();
  std::lock_guard<std::mutex> lock(s.mu);
  if (s.file.empty()) return;
  // A TZ set since by someone else is theirs.
  const char* tz = std::getenv("TZ");
  if (tz == nullptr || Spelling(s.file, s.alternate) != tz || MarkOf(s.file) == s.mark) return;
  s.alternate = !s.alternate;
  ReadZone(s);
}

bool IsPinnedZoneEntry(const char* entry) {
  if (std::strncmp(entry, "TZ=", 3) != 0) return false;
  Pinned& s = State();
  std::lock_guard<std::mutex> lock(s.mu);
  return !s.file.empty() && Spelling(s.file, s.alternate) == entry + 3;
}

}  // namespace lumora
