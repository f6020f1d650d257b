// Local results opened from their object strings; see ALaunchLocalResult.h.
#include "dispatcher/ALaunchLocalResult.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#include "common/ACDR.h"
#include "common/agent_attributes.h"
#include "common/agent_contract.h"
#include "common/common_library.h"
#include "common/object_string.h"
#include "common/redirected_io.h"
#include "dispatcher/AHtml.h"
#include "dispatcher/CConnection.h"
#include "dispatcher/file_roots.h"
#include "dispatcher/server_context.h"
#include "dispatcher/strings.h"
#include "platform/files/fd.h"
#include "platform/files/fs.h"
#include "platform/files/tempfile.h"
#include "platform/kernel/process.h"
#include "platform/shell/shell_open.h"
#include "platform/shell/show_copy.h"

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

// Past this size an agent's attribute record is not read.
constexpr uint32_t kMaxAttributeRecord = 64 * 1024;

// The name under which an object of another agent is a file of its own:
// the "title" of an object that carries no "subject", as a mail
// attachment's file name is (a message's title is its subject and names
// no file). "" when it has none or its record cannot be read.
std::string FileNameOf(void* reading) {
  std::vector<uint8_t> record(1024);
  uint32_t used = 0, count = 0;
  int32_t rc = rIoReadObjectAttributes(reading, record.data(), static_cast<uint32_t>(record.size()),
                                       &used, &count);
  // Agents say "too small" in codes of their own; the size they ask for is
  // what counts.
  if (rc != 0 && used > record.size() && used <= kMaxAttributeRecord) {
    record.assign(used, 0);
    rc = rIoReadObjectAttributes(reading, record.data(), used, &used, &count);
  }
  if (rc != 0 || used > record.size()) return std::string();
  std::string title;
  try {
    const std::string bytes(reinterpret_cast<const char*>(record.data()), used);
    for (const AgentAttribute& a : ReadAttributeRecord(bytes, count)) {
      if (a.name == "subject") return std::string();
      if (a.name == "title") title = a.value;
    }
  } catch (const ACDR&) {
    return std::string();
  }
  return title;
}

// The last component of a path.
std::string BaseName(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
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
    // Gone, or refused as no longer the agent's (swapped for a link that
    // leads out of its folders): either way not to be found where indexed.
    if (rc == 2 || rc == 3 || rc == ERROR_ACCESS_DENIED)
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
                                        ObjectCopy* copy) {
  uint32_t doc_time = 0;
  void* reading = rIoConnect(handle, &vectors->read, &doc_time);
  if (reading == RIO_CONNECT_FAILED) return kStrObjectNotFound;
  server_.Log().LogMessage(__FILE__, __LINE__, "Got object");
  // In a showing folder of its own, pruned as every copy made for showing.
  copy->name = lumora::SafeAttachmentName(FileNameOf(reading));
  const std::string folder = lumora::NewShowFolder();
  auto file = folder.empty() ? std::nullopt : lumora::NewFileIn(folder, copy->name);
  if (!file) {
    server_.Log().LogError(__FILE__, __LINE__, "No private copy for the quick viewer");
    rIoCloseObject(reading);
    return kStrNoTempCopy;
  }
  copy->path = file->path;
  lumora::UniqueFd out = std::move(file->fd);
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
    if (copy->head.size() < lumora::kRunnableHeadBytes)
      copy->head.append(reinterpret_cast<const char*>(block),
                        std::min<size_t>(n, lumora::kRunnableHeadBytes - copy->head.size()));
    if (rc != 0) break;
  }
  rIoCloseObject(reading);
  if (!out.Close() || !written) {
    server_.Log().LogError(__FILE__, __LINE__, "Writing the temporary copy failed");
    lumora::RemoveOwnFile(copy->path);
    copy->path.clear();
    return kStrNoTempCopy;
  }
  return 0;
}

unsigned ALaunchLocalResult::CopyFile(AGENT_VECTORS* vectors, ObjectCopy* copy) {
  uint32_t doc_time = 0;
  void* reading = rIoConnect(handle_, &vectors->read, &doc_time);
  if (reading == RIO_CONNECT_FAILED) return kStrObjectNotFound;
  server_.Log().LogMessage(__FILE__, __LINE__, "Got object");
  rIoCloseObject(reading);
  // The file is opened once, inside the roots, and the copy read from that
  // handle: a file swapped for a link meanwhile is never what is shown.
  const std::string path = HandlePath(*handle_);
  lumora::UniqueFd in;
  if (!path.empty() && path[0] == '/') in = OpenInFileAgentRoots(path);
  const auto status = in ? lumora::StatFd(in.get()) : std::nullopt;
  if (!status) return kStrObjectNotFound;
  // Under the name it was opened by, so that the viewer picks the program
  // of its type (the kernel's name of a file replaced since ends in
  // " (deleted)").
  copy->name = BaseName(path);
  const std::string folder = copy->name.empty() ? std::string() : lumora::NewShowFolder();
  auto out = folder.empty() ? std::nullopt : lumora::NewFileIn(folder, copy->name);
  if (!out) {
    server_.Log().LogError(__FILE__, __LINE__, "No private copy for the quick viewer");
    return kStrNoTempCopy;
  }
  copy->path = out->path;
  if (lumora::CopyFull(in.get(), out->fd.get(), status->size) != status->size || !out->fd.Close()) {
    server_.Log().LogError(__FILE__, __LINE__, "Writing the private copy failed");
    lumora::RemoveOwnFile(copy->path);
    copy->path.clear();
    return kStrNoTempCopy;
  }
  return 0;
}

void ALaunchLocalResult::QuickView(AGENT_VECTORS* vectors) {
  server_.Log().LogMessage(__FILE__, __LINE__, "LaunchQuickView");
  ObjectCopy copy;
  const unsigned failure =
      agentType_ == kFileAgentType ? CopyFile(vectors, &copy) : CopyObject(handle_, vectors, &copy);
  if (failure) {
    connection_->WriteErrorPage(failure == kStrObjectNotFound ? 404 : 500, failure);
    return;
  }
  server_.Log().LogMessage(__FILE__, __LINE__, "Got temp file");
  // What opening an attachment refuses is not shown either; the copy stays
  // as the one opening writes does. A file of the person's own folders is
  // shown as it opens in its application.
  if (agentType_ != kFileAgentType && lumora::IsRunnable(copy.name, copy.head)) {
    server_.Log().LogError(__FILE__, __LINE__, "Not shown: a program, script or launcher");
    CString text = LoadDispatcherString(kStrRunnableSaved);
    text.Replace("%1", AHtml::HtmlEscape(CString(copy.path)));
    connection_->WriteErrorPage(403, text);
    return;
  }
  // The opener returns at once; the browser gets its reply as the viewer
  // starts.
  if (!lumora::ShellOpen(copy.path))
    server_.Log().LogError(__FILE__, __LINE__, "Quick viewer not started");
  connection_->SendNoContent();
  server_.Log().LogMessage(__FILE__, __LINE__, "Quickview thread started - exiting");
}
