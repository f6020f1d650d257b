// The dispatcher's log file; see CLog.h for the line format.
#include "dispatcher/CLog.h"

#include <cstdarg>
#include <ctime>

#include "common/reg_helpers.h"
#include "dispatcher/data_folder.h"
#include "dispatcher/settings_key.h"
#include "platform/files/paths.h"

namespace {

std::string Now(const char* format) {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  char buf[64];
  size_t n = std::strftime(buf, sizeof buf, format, &tm);
  return std::string(buf, n);
}

const char* BaseName(const char* path) {
  const char* name = path;
  for (const char* p = path; *p; ++p)
    if (*p == '/' || *p == '\\') name = p + 1;
  return name;
}

}  // namespace

CLog::~CLog() { Close(); }

std::string CLog::Path() { return DataFolder() + "/logs/Dispatcher.log"; }

std::string CLog::OldPath() { return DataFolder() + "/logs/Dispatcher.old.log"; }

int CLog::Open() {
  std::lock_guard<std::mutex> lock(mu_);
  // The log belongs to the data folder of the settings; in the product that
  // folder never changes, in tests each test has its own.
  std::string path = Path();
  if (file_ && path != path_) file_.Close();
  if (!file_) {
    lumora::MakeDirs(DataFolder() + "/logs");
    path_ = path;
    old_path_ = OldPath();
    if (!StartFile()) {
      enabled_ = 0;
      return 0;
    }
  }
  // The setting is read afresh at every open, so a changed `Log` takes
  // effect at the next server start.
  uint32_t setting = 0;
  enabled_ = GetRegValue(kDispatcherKey, "Log", &setting) && setting != 0;
  return 1;
}

bool CLog::StartFile() {
  // Like every log of ours, the user's own to read.
  file_ = lumora::CreatePrivateFile(path_);
  if (!file_) return false;
  size_ = 0;
  Put("Log file created " + Now("%d %b, %Y at %H:%M.%S") + "\n");
  return true;
}

void CLog::Put(const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), file_.get());
  std::fflush(file_.get());
  size_ += text.size();
}

void CLog::Close() {
  std::lock_guard<std::mutex> lock(mu_);
  file_.Close();
}

bool CLog::IsOpen() const {
  std::lock_guard<std::mutex> lock(mu_);
  return static_cast<bool>(file_);
}

bool CLog::Enabled() const {
  std::lock_guard<std::mutex> lock(mu_);
  return enabled_ != 0;
}

void CLog::SetMaxBytes(uint64_t bytes) {
  std::lock_guard<std::mutex> lock(mu_);
  max_bytes_ = bytes;
}

void CLog::Write(bool always, const char* kind, const char* file, int line, const char* text) {
  std::lock_guard<std::mutex> lock(mu_);
  if (!file_ || (!always && !enabled_)) return;
  char where[300];
  std::snprintf(where, sizeof where, "%s: %d", BaseName(file ? file : ""), line);
  std::string out = Now("%H:%M.%S  ") + kind + where + " - " + (text ? text : "") + "\n";
  if (size_ + out.size() > max_bytes_) {
    // One old copy is kept. Should the new file not open, the log stays
    // closed until the next Open.
    file_.Close();
    std::rename(path_.c_str(), old_path_.c_str());
    if (!StartFile()) return;
  }
  Put(out);
}

void CLog::LogError(const char* file, int line, const char* text) {
  Write(true, "Err:\t", file, line, text);
}

void CLog::LogMessage(const char* file, int line, const char* text) {
  Write(false, "Msg:\t", file, line, text);
}

void CLog::LogErrorCode(const char* file, int line, unsigned code) {
  std::string scratch;
  Write(true, "Err:\t", file, line, ErrorCodeText(code, scratch));
}

void CLog::LogSocketError(const char* file, int line, int error) {
  std::string scratch;
  Write(false, "Socket Error:\t", file, line, SocketErrorText(error, scratch));
}

const char* CLog::ErrorCodeText(unsigned code, std::string& scratch) {
  switch (code) {
    case 0:
      return "None";
    case 1:
      return "CFile Exception occurred";
    case 2:
      return "Failure reading from an archive";
    case 4:
      return "CArchive Exception occurred";
    case 14:
      return "Timeout waiting for search result";
    case 18:
      return "Wait for worker thread failed";
    case 19:
      return "Error attaching/reattaching socket for external connection worker thread";
    case 100:
      return "HTTP Get line was invalid";
    case 101:
      return "Socket Read failed";
    case 102:
      return "HTTP error (non 200 return)";
    case 103:
      return "Couldn't attach socket in connection thread";
    case 104:
      return "Content-type was not valid";
  }
  scratch = "Unknown error: " + std::to_string(code);
  return scratch.c_str();
}

const char* CLog::SocketErrorText(int error, std::string& scratch) {
  switch (error) {
    case 10014:
      return "Invalid argument passed to Get/SetSockOpt.(WSAEFAULT)";
    case 10022:
      return "The socket has not been bound with Bind or is already connected.";
    case 10024:
      return "No more file descriptors are available.";
    case 10036:
      return "A blocking Windows Sockets operation is in progress.";
    case 10038:
      return "The descriptor is not a socket.";
    case 10041:
      return "The specified port is the wrong type for this socket.";
    case 10043:
      return "The specified port is not supported.";
    case 10044:
      return "The specified socket type is not supported in this address family.";
    case 10045:
      return "The referenced socket is not of a type that supports the Listen operation.";
    case 10047:
      return "The specified address family is not supported.";
    case 10048:
      return "An attempt has been made to listen on an address in use.";
    case 10050:
      return "The Windows Sockets implementation detected that the network subsystem failed";
    case 10051:
    case 10065:
      return "Remote host or network is unreachable.";
    case 10052:
    case 10054:
      return "Connection reset by peer or Network reset.";
    case 10053:
      return "Connection aborted.";
    case 10055:
      return "No buffer space is available.";
    case 10056:
      return "The socket is already connected.";
    case 10057:
      return "Socket is not connected.";
    case 10058:
      return "The socket has already been shutdown.";
    case 10060:
      return "Connection timed out.";
    case 10061:
      return "Connection refused.";
    case 10064:
      return "Remote host is down.";
    case 10093:
      return "A successful AfxSocketInit must occur before using this API.";
  }
  scratch = "Unknown socket error #" + std::to_string(error);
  return scratch.c_str();
}

namespace {

std::string Vformat(const char* format, va_list args) {
  char buf[1024];
  std::vsnprintf(buf, sizeof buf, format, args);
  return buf;
}

}  // namespace

void CLog::LogMessagef(const char* file, int line, const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string text = Vformat(format, args);
  va_end(args);
  LogMessage(file, line, text.c_str());
}

void CLog::LogErrorf(const char* file, int line, const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string text = Vformat(format, args);
  va_end(args);
  LogError(file, line, text.c_str());
}
