// ALaunchLocalResult: a click on a local result without an address opens
// the object named by its object string, in its own application or in the
// quick viewer.
//
// Only documents that the index holds are opened: the object string must
// parse and name a stored document, or nothing starts. The file agent's
// (type 0) documents open in this process through its run operation, which
// hands the file's path to the opener (the person edits the original);
// other agents' documents open through the launcher TIV_RUN of the install
// folder. The quick viewer is the opener (platform/shell/shell_open.h),
// given one absolute path, always of a private copy in a showing folder of
// its own (platform/shell/show_copy.h), pruned as every copy made for
// showing: for the file agent, the file opened once inside one of the
// agent's roots, copied under the name of the path it was opened by; for
// other agents, the object under its file name (an attachment's,
// lumora::SafeAttachmentName). A copy of another agent's object that is a
// program, script or launcher (lumora::IsRunnable, as opening an attachment
// judges) is not shown. This runs on the request's connection thread, so no failure opens
// a window: each is a page to the browser.
#pragma once

#include <cstdint>
#include <string>

#include "dispatcher/export.h"
#include "platform/mfc/CString.h"

class CConnection;
class ServerContext;
struct AGENT_VECTORS;
struct OBJECT_HANDLE;

class DISPATCHER_EXPORT ALaunchLocalResult {
 public:
  // Opens the object and writes the reply (204, or a framed message page).
  ALaunchLocalResult(CConnection* connection, const CString& object_string, bool in_application);
  ~ALaunchLocalResult();
  ALaunchLocalResult(const ALaunchLocalResult&) = delete;
  ALaunchLocalResult& operator=(const ALaunchLocalResult&) = delete;

  // A copy of an object for the quick viewer: its path, its file name and
  // its first lumora::kRunnableHeadBytes.
  struct ObjectCopy {
    std::string path;
    std::string name;
    std::string head;
  };
  // Copies the object read through `vectors` into a new showing folder. 0,
  // or the string of the failure: 320 when the object does not open, 321
  // when no copy can be made. Every read's bytes are written, and the first
  // non-zero result ends the copy.
  unsigned CopyObject(OBJECT_HANDLE* handle, AGENT_VECTORS* vectors, ObjectCopy* copy);

 private:
  void RunNative(AGENT_VECTORS* vectors);
  void QuickView(AGENT_VECTORS* vectors);
  // The file agent's document as a private copy under its own name; 0, or
  // the string of the failure as for CopyObject.
  unsigned CopyFile(AGENT_VECTORS* vectors, ObjectCopy* copy);
  void StartLauncher();

  ServerContext& server_;
  CConnection* connection_;
  CString objectString_;
  uint32_t agentType_ = 0;
  OBJECT_HANDLE* handle_ = nullptr;
  uint32_t agentIndex_ = 0;
};
