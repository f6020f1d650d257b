// CommandHost: what the command objects, the summarizer and the bar need of
// the program that holds them: its slots of command objects, its managers,
// its bar window, its folders and temporary files. Command objects are made
// by slot and the bar by the program's start, both long before they first
// ask, so they reach the program through the one host the program gives at
// its start; without one, each call answers as a program that holds none
// of these would.
#pragma once

#include "platform/mfc/CString.h"
#include "platform/win_types.h"

class CPCHookManager;
class CPCPlugIn;
class IContentSourceMgr;
class IHook;

class CommandHost {
 public:
  virtual ~CommandHost() = default;
  // The content-source manager's interfaces; no new reference.
  virtual IHook* GetHook() const = 0;
  virtual IContentSourceMgr* GetContentSourceMgr() const = 0;
  virtual CPCHookManager* GetHookManager() const = 0;
  // The bar dialog's window; 0 when there is none.
  virtual HWND GetBarWindow() const = 0;
  // The command object in slot n, or null (also for n outside the slots).
  virtual CPCPlugIn* GetPlugIn(int n) const = 0;
  // The product's program folder; "." when it has none. True.
  virtual bool GetAppPath(CString& path) const = 0;
  // The temporary-file folder; true when there is one.
  virtual bool GetTempDirectory(CString& path) const = 0;
  // A new temporary file; true when one was made.
  virtual bool NewTempFileName(CString& path) = 0;
};

// The program's host; never null.
CommandHost& CommandsHost();
// Sets the host (null: none) and returns the one before (null when none).
// The caller keeps `host` alive while it is set.
CommandHost* SetCommandsHost(CommandHost* host);
