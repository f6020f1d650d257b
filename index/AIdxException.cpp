#include "index/AIdxException.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "common/indexer_title.h"
#include "platform/controls/string_ids.h"

namespace {

// Faults are thrown by pointer to instances of the throwing thread, so that
// faults on two threads never share one. A thread fills its instances in
// turn: a fault raised while an earlier one is still being handled on the
// same thread (a cleanup that faults) leaves the earlier one as it was.
// They live as long as the thread; nobody deletes them.
constexpr size_t kThreadInstances = 4;
// Bytes reserved for the name and the source at construction.
constexpr size_t kReserved = 512;
struct ThreadInstances {
  std::array<AIdxException, kThreadInstances> slots;
  size_t next = 0;
  AIdxException* Take() { return &slots[next++ % kThreadInstances]; }
};
thread_local ThreadInstances t_instances;

std::atomic<Qe4LogProc> g_log{nullptr};
std::mutex g_default_dir_mu;
std::string g_default_dir;  // guarded by g_default_dir_mu

std::string DefaultDir() {
  std::lock_guard<std::mutex> l(g_default_dir_mu);
  return g_default_dir;
}

// Fills one of the thread's instances and throws it.
[[noreturn]] void Raise(int kind, int fault, uint32_t extra, const char* name, const char* source,
                        int line) {
  AIdxException* e = t_instances.Take();
  e->Create(kind, extra, name, source, line);
  e->m_fault = fault;
  throw e;
}

constexpr const char* kAppName = tiv_cmn::kIndexerTitle;

// The user messages by string id. Their texts are the product's own.
constexpr int kNoError = 200;
constexpr int kFileLocked = 300;
constexpr int kUnnamedFile = 301;
constexpr int kNoMemory = 302;
constexpr int kNoDiskSpace = 303;
constexpr int kCorrupted = 304;
struct IdxText {
  int id;
  const char* text;
};
constexpr IdxText kStrings[] = {
    {kNoError, "No error occured."},
    {kFileLocked,
     "%1!s! can not open the index file \n%2!s! for writing.  \n\nAnother application, such as a "
     "virus scanner, has the file \nlocked.  Configure other applications not to open files in "
     "the \ndatabase folder\n%3!s!."},
    {kUnnamedFile, "Unnamed file"},
    {kNoMemory,
     "%1!s! can not continue because there is\ninsufficient memory.  Exit some applications to "
     "free up memory. "},
    {kNoDiskSpace,
     "%1!s! can not continue because there is\ninsufficient disk space.  Free up some disk "
     "space. "},
    {kCorrupted,
     "%1!s! can not continue because the existing \nindex has been corrupted.  If this problem "
     "persists delete the contents \nof the index folder \n%2!s!."},
};
static_assert(lumora::RepeatedId(kStrings) == lumora::kNoRepeatedId, "two texts share an id");
constexpr uint32_t kSharingViolation = 32;

// Replaces %1!s!, %2!s!, %3!s! as FormatMessage would.
std::string Format(const char* text, const std::string& a1, const std::string& a2,
                   const std::string& a3) {
  std::string out;
  for (const char* p = text; *p != 0; ++p) {
    if (p[0] == '%' && p[1] >= '1' && p[1] <= '3' && std::strncmp(p + 2, "!s!", 3) == 0) {
      out += p[1] == '1' ? a1 : p[1] == '2' ? a2 : a3;
      p += 4;
    } else {
      out += *p;
    }
  }
  return out;
}

// The Windows error that stands for errno in the exception's extra code, so
// that a file held by someone else still reaches message 300.
uint32_t WinErrorFromErrno(int err) {
  switch (err) {
    case 0:
      return 0;
    case EAGAIN:
    case EBUSY:
    case ETXTBSY:
      return kSharingViolation;
    case ENOENT:
      return 2;
    case EACCES:
    case EPERM:
      return 5;
    case ENOMEM:
      return 8;
    case ENOSPC:
      return 112;
    default:
      return 31;  // a device does not work
  }
}

}  // namespace

AIdxException::AIdxException() {
  // Room for a path before any fault, so that raising one for exhausted
  // memory need not allocate.
  m_name.str().reserve(kReserved);
  m_source.str().reserve(kReserved);
}
AIdxException::~AIdxException() = default;

void AIdxException::Create(int kind, uint32_t extra, const char* name, const char* source,
                           int line) {
  m_kind = kind;
  m_extra = extra;
  m_name.str().assign(name != nullptr ? name : "");
  m_source.str().assign(source != nullptr ? source : "");
  m_line = line;
}

const char* AIdxException::what() const noexcept { return "index engine fault"; }

int AIdxException::GetErrorMessage(char* buffer, unsigned size, unsigned*) const {
  std::string text;
  if (m_kind == 2 && m_extra == kSharingViolation) {
    // A fault without a file's name still names something.
    const char* name = static_cast<const char*>(m_name);
    text = Format(IdxString(kFileLocked), kAppName,
                  name[0] != 0 ? std::string(name) : IdxString(kUnnamedFile), DefaultDir());
  } else if (m_kind == 12) {
    text = Format(IdxString(kCorrupted), kAppName, DefaultDir(), "");
  } else if (m_kind == 10) {
    text = Format(IdxString(kNoMemory), kAppName, "", "");
  } else {
    text = Format(IdxString(kNoDiskSpace), kAppName, "", "");
  }
  if (buffer != nullptr && size > 0) {
    size_t n = std::min<size_t>(text.size(), size - 1);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = 0;
  }
  return 1;
}

const char* IdxString(int id) {
  for (const IdxText& t : kStrings) {
    if (t.id == id) return t.text;
  }
  return "";
}

int AIdxException::Qe4ErrorToException(int fault) {
  return fault >= 1 && fault <= 12 ? fault + 1 : 1;
}

void AIdxException::ThrowQe4Error(int fault, uint32_t extra, const char* name, const char* source,
                                  int line) {
  ThrowIdxQe4Exception(fault, extra, name, source, line);
}

void ThrowIdxException(int kind, uint32_t extra, const char* name, const char* source, int line) {
  Raise(kind, AIdxException::kNoFault, extra, name, source, line);
}

void ThrowIdxQe4Exception(int fault, uint32_t extra, const char* name, const char* source,
                          int line) {
  Raise(AIdxException::Qe4ErrorToException(fault), fault, extra, name, source, line);
}

void qe4_set_log(Qe4LogProc proc) { g_log = proc; }
void qe4_set_default_index_dir(const char* dir) {
  std::lock_guard<std::mutex> l(g_default_dir_mu);
  g_default_dir = dir ? dir : "";
}

void qe4_abort(int fault, const char* name, const char* source, int line) {
  int err = errno;
  uint32_t winerror = WinErrorFromErrno(err);
  if (Qe4LogProc log = g_log.load(); log != nullptr) {
    char text[1024];
    std::snprintf(text, sizeof text,
                  "qe4_abort (%d, \"%s\", \"%s\", %d)  errno=%d, doserrno=%d, winerror=%ld", fault,
                  name ? name : "", source ? source : "", line, err, 0,
                  static_cast<long>(winerror));
    log(0, source, line, text);
  }
  ThrowIdxQe4Exception(fault, winerror, name, source, line);
}
