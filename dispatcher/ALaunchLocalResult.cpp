// Local results opened from their object strings; see ALaunchLocalResult.h.
#include "dispatcher/ALaunchLocalResult.h"

#include <chrono>
#include <cstring>

#include "common/agent_contract.h"
#include "common/common_library.h"
#include "common/object_string.h"
#include "common/redirected_io.h"
#include "dispatcher/AHtml.h"
#include "dispatcher/CConnection.h"
#include "dispatcher/file_roots.h"
#include "dispatcher/server_context.h"
#include "dispatcher/strings.h"
#include "dispatcher/temp_copies.h"
#include "platform/files/fd.h"
#include "platform/files/fs.h"
#include "platform/files/paths.h"
#include "platform/files/tempfile.h"
#include "platform/kernel/process.h"

namespace {

constexpr uint32_t kFileAgentType = 0;
constexpr uint32_t kCopyBlock = 1000;
// The path a file agent's handle holds: its bytes up to the NUL, the name as
// the file system has it. (The document's location attribute is the name
// as shown, in the system's code page: another name once it holds a
// character beyond ASCII.) "" when the handle holds no NUL.
std::string HandlePath(const OBJECT_HANDLE& handle) {
  const auto* begin = reinterpret_cast<const char*>(handle.data);
  const auto* nul = static_cast<const char*>(std::memchr(begin, '\0', handle.size));
  return nul != nullptr ? std::string(begin, nul) : std::string();
}

bool StartViewer(CLog& log, const std::string& path) {
  std::string error;
  auto viewer = lumora::Process::Start({"xdg-open", path}, "", &error);
  if (!viewer) log.LogErrorf(__FILE__, __LINE__, "Quick viewer not started: %s", error.c_str());
  return viewer.has_value();
}

}  // namespace

ALaunchLocalResult::ALaunchLocalResult(CConnection* connection, const CString& object_string,
                                       bool in_application)
    : server_(connection->server()), connection_(connection), objectString_(object_string) {
  if (objectString_.IsEmpty()) {
    // A server thread never opens a window: the browser gets the error page.
    server_.Log().LogError(__FILE__, __LINE__, "No object ID");
    connection_->WriteErrorPage(400, kStrProcessingError);
    return;
  }
  server_.Log().LogMessage(__FILE__, __LINE__, objectString_);
  const auto started = std::chrono::steady_clock::now();

  // Only a document of the index is opened: a link can name nothing else.
  if (!ObjectStringToObject(objectString_, &agentType_, &handle_)) {
    server_.Log().LogError(__FILE__, __LINE__, "Malformed object ID");
    connection_->WriteErrorPage(400, kStrProcessingError);
    return;
  }
  if (!server_.IndexHoldsObject(handle_)) {
    server_.Log().LogError(__FILE__, __LINE__, "Object ID not in the index");
    connection_->WriteErrorPage(404, kStrObjectNotFound);
    return;
  }

  bool shown = server_.WithAgents([&](CAgent& agents) {
    if (!agents.GetIndexEnabled(agentType_, &agentIndex_)) return false;
    AGENT_VECTORS* vectors = agents[agentIndex_].vectors;
    if (!in_application)
      QuickView(vectors);
    else if (agentType_ == kFileAgentType)
      RunNative(vectors);
    else
      StartLauncher();
    return true;
  });
  if (!shown) {
    connection_->WriteErrorPage(503, kStrAgentDisabled);
    return;
  }
  const auto seconds =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - started)
          .count();
  server_.Log().LogMessagef(__FILE__, __LINE__, "Total Launch time: %u seconds",
                            static_cast<unsigned>(seconds));
}

ALaunchLocalResult::~ALaunchLocalResult() {
  if (handle_) FreeObjectHandle(handle_);
}

void ALaunchLocalResult::RunNative(AGENT_VECTORS* vectors) {
  server_.Log().LogMessage(__FILE__, __LINE__, "Launching native app");
  int32_t rc =
      vectors && vectors->RunObject ? vectors->RunObject(handle_) : 1;  // ERROR_INVALID_FUNCTION
  if (rc == 0) {
    connection_->SendNoContent();
  } else {
    CString text;
    GetSystemErrorString(rc, &text);
    server_.Log().LogErrorf(__FILE__, __LINE__, "RunObject failed (%d): %s", rc,
                            text.str().c_str());
    if (rc == 2 || rc == 3)
      connection_->WriteErrorPage(404, kStrObjectNotFound);
    else
      connection_->WriteErrorPage(500, kStrCannotLaunch);
  }
  server_.Log().LogMessage(__FILE__, __LINE__, "Done");
}

void ALaunchLocalResult::StartLauncher() {
  // The launcher of the install folder, never one found on PATH.
  std::string launcher = server_.Config().AppPath();
  if (!launcher.empty() && launcher.back() != '/') launcher += '/';
  launcher += "TIV_RUN";
  std::string error;
  if (!lumora::Process::Start({launcher, objectString_.str()}, "", &error))
    server_.Log().LogErrorf(__FILE__, __LINE__, "TIV_RUN not started: %s", error.c_str());
  connection_->SendNoContent();
}

unsigned ALaunchLocalResult::CopyObject(OBJECT_HANDLE* handle, AGENT_VECTORS* vectors,
                                        std::string* path) {
  uint32_t doc_time = 0;
  void* reading = rIoConnect(handle, &vectors->read, &doc_time);
  if (reading == RIO_CONNECT_FAILED) return kStrObjectNotFound;
  server_.Log().LogMessage(__FILE__, __LINE__, "Got object");
  std::string folder = TempCopiesFolder();
  folder.pop_back();
  lumora::UniqueFd out;
  if (lumora::MakeDirs(lumora::FolderOf(folder)) && lumora::MakeTempFolder(folder))
    out = lumora::CreateUniqueFile(folder, "TIV", ".tmp", path);
  if (!out) {
    server_.Log().LogError(__FILE__, __LINE__, "No temporary file for the quick viewer");
    rIoCloseObject(reading);
    return kStrNoTempCopy;
  }
  uint8_t block[kCopyBlock];
  bool first = true, written = true;
  for (;;) {
    uint32_t n = 0;
    int32_t rc = rIoReadObject(reading, block, sizeof block, &n);
    if (first)
      server_.Log().LogMessagef(__FILE__, __LINE__, "Initial rIoReadObject returned %d", rc);
    first = false;
    // An agent may hand its last bytes over with the end (-9): they count.
    if (n > sizeof block) n = 0;
    if (n > 0 && lumora::WriteFull(out.get(), block, n) != static_cast<ssize_t>(n)) {
      written = false;
      break;
    }
    if (rc != 0) break;
  }
  rIoCloseObject(reading);
  if (!out.Close() || !written) {
    server_.Log().LogError(__FILE__, __LINE__, "Writing the temporary copy failed");
    lumora::RemoveOwnFile(*path);
    path->clear();
    return kStrNoTempCopy;
  }
  return 0;
}

void ALaunchLocalResult::QuickView(AGENT_VECTORS* vectors) {
  server_.Log().LogMessage(__FILE__, __LINE__, "LaunchQuickView");
  std::string path;
  unsigned failure = 0;
  if (agentType_ == kFileAgentType) {
    uint32_t doc_time = 0;
    void* reading = rIoConnect(handle_, &vectors->read, &doc_time);
    if (reading == RIO_CONNECT_FAILED) {
      failure = kStrObjectNotFound;
    } else {
      server_.Log().LogMessage(__FILE__, __LINE__, "Got object");
      rIoCloseObject(reading);
      path = HandlePath(*handle_);
      // xdg-open is given absolute paths only, never an option, and only
      // files inside the named folders, as the agent's own run operation.
      if (path.empty() || path[0] != '/' || !InFileAgentRoots(path)) failure = kStrObjectNotFound;
    }
  } else {
    failure = CopyObject(handle_, vectors, &path);
  }
  if (failure) {
    connection_->WriteErrorPage(failure == kStrObjectNotFound ? 404 : 500, failure);
    return;
  }
  server_.Log().LogMessage(__FILE__, __LINE__, "Got temp file");
  // xdg-open returns at once; the browser gets its reply as the viewer starts.
  StartViewer(server_.Log(), path);
  connection_->SendNoContent();
  server_.Log().LogMessage(__FILE__, __LINE__, "Quickview thread started - exiting");
}
