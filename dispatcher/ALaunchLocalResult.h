// ALaunchLocalResult: a click on a local result without an address opens
// the object named by its object string, in its own application or in the
// quick viewer.
//
// Only documents that the index holds are opened: the object string must
// parse and name a stored document, or nothing starts. The file agent's
// (type 0) documents open in this process through its run operation; other
// agents' documents open through the launcher TIV_RUN of the install
// folder. The shell and the quick viewer are xdg-open, given the path as one
// argument. The quick viewer shows the file agent's file itself and, for
// other agents, a private copy ("TIV*.tmp" in TempCopiesFolder) that stays
// until the server stops; a file of the file agent opens only when it lies
// inside one of the agent's roots. This runs on the request's connection
// thread, so no failure opens a window: each is a page to the browser.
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

  // Copies the object read through `vectors` into a new temporary copy at
  // *path. 0, or the string of the failure: 320 when the object does not
  // open, 321 when no copy can be made. Every read's bytes are written, and
  // the first non-zero result ends the copy.
  unsigned CopyObject(OBJECT_HANDLE* handle, AGENT_VECTORS* vectors, std::string* path);

 private:
  void RunNative(AGENT_VECTORS* vectors);
  void QuickView(AGENT_VECTORS* vectors);
  void StartLauncher();

  ServerContext& server_;
  CConnection* connection_;
  CString objectString_;
  uint32_t agentType_ = 0;
  OBJECT_HANDLE* handle_ = nullptr;
  uint32_t agentIndex_ = 0;
};
