// CExternalConnection: the frame of every outgoing request of the server.
// The work runs on a worker thread of its own; the connection thread waits
// for it, at most kWatchMs of the process clock at a time, and ends it
// (Cancel) when that passes, when the server stops, or when the wait fails.
//
// The browser's connection is used by one thread at a time: the worker
// writes while the connection thread waits, and Run returns only after the
// worker has ended. Cancel closes the worker's stream, which ends whatever
// wait the worker is in (name look-up, connect, read).
#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "dispatcher/AHttpFile.h"
#include "dispatcher/export.h"
#include "platform/mfc/CString.h"

class AHttpConnection;
class CConnection;
class ServerContext;

// Worker result codes; 0: done, the reply was written.
inline constexpr int kWorkDone = 0;
inline constexpr int kWorkException = 8;
inline constexpr int kWorkOpenFailed = 13;
inline constexpr int kWorkTimeout = 14;
inline constexpr int kWorkCancelled = 15;
inline constexpr int kWorkNoService = 17;
inline constexpr int kWorkWaitFailed = 18;
inline constexpr int kWorkNoSocket = 19;
inline constexpr int kWorkNoConnection = 20;
inline constexpr int kWorkBadStatus = 21;
inline constexpr int kWorkNoRequest = 22;

// The error text of an address that cannot be found or may not be shown.
inline constexpr char kMissingFileText[] = "Trovix was unable to find the requested file";

class DISPATCHER_EXPORT CExternalConnection {
 public:
  // Milliseconds the connection thread waits for the worker without a
  // sign of life before it gives up.
  static constexpr uint64_t kWatchMs = 45000;

  CExternalConnection(ServerContext& server, CConnection* connection);
  virtual ~CExternalConnection();
  CExternalConnection(const CExternalConnection&) = delete;
  CExternalConnection& operator=(const CExternalConnection&) = delete;

  // Runs `worker` on its own thread and waits for it; its result code, or
  // 14 (time-out), 15 (server stopping) or 18.
  int Run(const std::function<int()>& worker);
  // Stops the worker and waits for it to end.
  void Cancel();

  int AttachSocket();
  int DetachSocket();
  int WriteBytes(const void* data, size_t n);
  int WriteText(const CString& text);
  // The header of a page whose body comes from outside: sandboxed, an
  // engine's page with its forms (CConnection::PageKind).
  int SendResponseHeader(int status);

  // A comment and a base tag for `url` (backslashes as "/"), escaped for
  // its attribute.
  static CString MakeBaseTag(const CString& url);

 protected:
  // The worker's stream, which Cancel closes. A stream set after a cancel
  // is closed at once.
  void SetFile(std::shared_ptr<AInetStream> file);
  bool Cancelled() const;

  ServerContext& server_;
  CConnection* connection_;
  CString errorText_;
  std::shared_ptr<AHttpConnection> httpConnection_;

 private:
  mutable std::mutex mu_;
  std::condition_variable cv_;
  bool worker_done_ = false;           // guarded by mu_
  int worker_result_ = 0;              // guarded by mu_
  bool cancelled_ = false;             // guarded by mu_
  std::shared_ptr<AInetStream> file_;  // guarded by mu_
  std::thread worker_;
};

// Writes the framed error page that follows a worker's result: nothing for
// 0, 19 and 21; else `error_text`, or string 310 when it is empty, under an
// error status (404 for a missing file, 502 for an address that could not
// be opened, 504 for a time-out, else 500).
void WriteWorkerFailure(CConnection* connection, int result, const CString& error_text);
