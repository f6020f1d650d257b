// CQuillApp: the text converter process. It loads the agents that may run
// in the converter (client kind 3: "SafeMode" not 0), opens the channel of
// QuillBlock.h and serves one command at a time: OPEN an agent's object
// through redirected reading and the text layer, GET_ATTR its attribute
// record, READ its text block by block, CLOSE it, QUIT.
//
// One thread. Between commands it waits for "TivQuillEventCmd" and looks at
// its message queue every 50 ms; WM_QUIT (posted to its thread from this or another of the
// user's processes) ends the process at once. After an unknown command it
// stops serving and idles in a message loop until WM_QUIT or its end.
//
// State: only one document is open at a time, the one of the last OPEN that
// answered 0; GET_ATTR, READ and CLOSE act on it.
#pragma once

#include <cstdint>
#include <vector>

#include "common/CAgent.h"
#include "converters/quill/QuillBlock.h"
#include "converters/quill/text_access.h"

class CQuillApp {
 public:
  CQuillApp() = default;
  CQuillApp(const CQuillApp&) = delete;
  CQuillApp& operator=(const CQuillApp&) = delete;

  // Sets up and runs the command loop; the process's exit code. Returns
  // only after QUIT, or after an unknown command once WM_QUIT arrives.
  int Run();

 private:
  enum class Served { kAnswered, kQuit, kUnknown };

  bool InitChannel();
  void LoadAgents();
  // The commands, on the block as it stands.
  void DoOpen();
  void DoGetAttr();
  void DoRead();
  void DoClose();
  void DoQuit();
  uint8_t* block() const { return objects_.block(); }

  Served Perform(uint32_t command);
  // Waits for a command; false when WM_QUIT arrived or the indexer that
  // started this process has gone (the caller ends).
  bool WaitCommand();
  // True when the channel's owner word names an indexer other than the
  // one that started this process.
  bool ServesAnother() const;
  // Runs every queued message; false on WM_QUIT.
  bool Pump();
  void CloseDocument();
  void Idle();

  CAgent agents_;
  void* reading_ = nullptr;     // rIoConnect's handle, or none
  quill::DAHDOC document_ = 0;  // owns reading_ while open
  quill::TAHTEXT text_ = 0;
  bool first_read_ = false;
  // The open object's handle, copied out of the block; agents may keep a
  // pointer to it while the object is open.
  std::vector<uint32_t> handle_;
  quill::QuillObjects objects_;
};
