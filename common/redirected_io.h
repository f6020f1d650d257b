// Redirected reading: an agent's READ_VECTORS wrapped in a handle that reads
// a document through its agent as if it were a file (the converter and the
// dispatcher read documents this way).
//
// Handle layout, in order: close, read, write (none), seek, tell, get-info
// and open (none) procedures, each taking the handle first; five reserved
// words; the tag kRioTag; the agent's READ_VECTORS; the agent's object.
//
// The library keeps a table of live handles: every rIo* call but rIoConnect
// returns -4 without calling the agent for a handle that is not live, so a
// handle closed twice or never opened is harmless. A handle belongs to the
// thread that reads the document.
#pragma once

#include <cstdint>

#include "common/agent_contract.h"
#include "common/export.h"

inline constexpr uint32_t kRioTag = 0xD0DC0DE;

extern "C" {

struct RIO_HANDLE {
  int32_t (*close)(void* handle);
  int32_t (*read)(void* handle, uint8_t* buffer, uint32_t length, uint32_t* read);
  void* write;
  int32_t (*seek)(void* handle, uint16_t origin, int32_t offset);
  int32_t (*tell)(void* handle, uint32_t* position);
  int32_t (*getInfo)(void* handle, uint32_t code, void* out);
  void* open;
  void* reserved[5];
  uint32_t tag;
  READ_VECTORS* vectors;
  void* object;
};

// The value rIoConnect returns when the object cannot be opened.
#define RIO_CONNECT_FAILED (reinterpret_cast<void*>(static_cast<intptr_t>(-1)))

// Opens the object through the agent's openObject. Returns a live handle, or
// RIO_CONNECT_FAILED (and no handle) when the open fails.
TIV_CMN_EXPORT void* rIoConnect(OBJECT_HANDLE* object, READ_VECTORS* vectors, uint32_t* docTime);
TIV_CMN_EXPORT int32_t rIoReadObject(void* handle, uint8_t* buffer, uint32_t length,
                                     uint32_t* read);
TIV_CMN_EXPORT int32_t rIoReadObjectAttributes(void* handle, uint8_t* buffer, uint32_t length,
                                               uint32_t* used, uint32_t* count);
TIV_CMN_EXPORT int32_t rIoSeekObject(void* handle, uint16_t origin, int32_t offset);
TIV_CMN_EXPORT int32_t rIoTellObject(void* handle, uint32_t* position);
TIV_CMN_EXPORT int32_t rIoGetInfoObject(void* handle, uint32_t code, void* out);
// The agent's closeObject, then frees the handle; the agent's result.
TIV_CMN_EXPORT int32_t rIoCloseObject(void* handle);

}  // extern "C"
