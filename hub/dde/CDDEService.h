// CDDEService: the process's one DDE instance. Its callback routes incoming
// connects to the CDDEObject whose own service name they name (the topic is
// not looked at) and pokes and requests to the conversation of their handle.
// All DDE work runs on the thread that initialised the instance.
#pragma once

#include "platform/windows/dde.h"

class CDDEService {
 public:
  CDDEService() = default;
  CDDEService(const CDDEService&) = delete;
  CDDEService& operator=(const CDDEService&) = delete;
  // Unregisters every name and ends the instance, when there is one.
  virtual ~CDDEService();

  // Starts the instance when there is none; true when one exists afterwards.
  static BOOL Initialize();
  // 0 when there is none.
  static DWORD Instance();

 private:
  static HDDEDATA Callback(UINT type, UINT format, HCONV conv, HSZ hsz1, HSZ hsz2, HDDEDATA data,
                           uintptr_t data1, uintptr_t data2);
};
