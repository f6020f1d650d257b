// The contract between an agent plug-in and the programs that load it.
//
// An agent library exports one C entry point, initAgent, which the loader
// (CAgent) calls with an AGENT_INIT_IN record and which fills an
// AGENT_INIT_OUT record with its table of 22 procedures. No exception
// crosses initAgent or any slot: results are Win32 codes (0 success, 18 no
// more items, 122 buffer too small with the size needed written back, 6
// invalid handle, 8 no memory) and, on slots 4-10, the redirected-IO
// negatives (kRio* below).
//
// Numeric fields are 32 bits wide; pointers stay native, as the records
// live only inside one process. `initAgent` may be called several times in
// one process; the agent releases its resources when terminateAgent has
// balanced every call.
//
// OBJECT_HANDLE: u32 size, then size bytes defined by the agent. A caller
// that passes a buffer to be filled sets size to the capacity of its data
// area; the agent writes the real size, or the size it needs and returns 122.
//
// Attribute record (slot 6): an ACDR record of a u32 count, then per
// attribute its name (string), value (string) and u32 kind (0 shown only,
// 1 indexed only, 2 both).
//
// Attribute names (slot 18): the buffer holds count u32 offsets from the
// buffer's start, then the NUL-terminated names they point at.
#pragma once

#include <cstdint>

#include "common/TIVLog.h"
#include "platform/win_types.h"

extern "C" {

struct OBJECT_HANDLE {
  uint32_t size;
  unsigned char data[];  // size bytes
};

// The handle's size word and data bytes, as they are copied everywhere.
inline uint32_t ObjectHandleBytes(const OBJECT_HANDLE* h) { return 4 + h->size; }

// The indexer's request to index one object now; returns 0 and only queues
// the request. The agent keeps the handle valid until slot 11 reports.
using IndexObjectProc = uint32_t (*)(uint32_t agentType, OBJECT_HANDLE* handle);

struct BrindoIFVectors {
  IndexObjectProc indexObject;
};

// The kind of program that loads the agents.
enum TIVClientType : uint32_t {
  TIVClientDefault = 0,    // dispatcher, launcher, application library
  TIVClientIndexer = 1,    // passes its BrindoIFVectors
  TIVClientReserved = 2,   // unused; the toolbar agent treats it like 1
  TIVClientConverter = 3,  // loads only agents whose "SafeMode" is not 0
};

inline constexpr uint32_t kAgentInterfaceVersion = 0x30000;

// Slot results beyond the Win32 codes, every agent's, named here once. -4
// and -9 are the redirected-IO convention's own; the other negatives are
// the agents' own failures on slots 4-10. These numbers cross the plug-in
// boundary and should not be changed.
//
// Slot 9 of the toolbar and mail-file agents; a mailbox that does not open
// (mail-file slot 4).
inline constexpr int32_t kRioFailed = -1;
// File agent: nothing mapped to read.
inline constexpr int32_t kRioNoMapping = -3;
// Not an opened object; also the file agent's refused seek.
inline constexpr int32_t kRioBadObject = -4;
// The object is gone: MAPI attributes; the file agent's open, which slot 4
// answers with 6.
inline constexpr int32_t kRioObjectGone = -5;
// A position outside the text, or a seek the stream refused.
inline constexpr int32_t kRioBadSeek = -8;
inline constexpr int32_t kRioEndOfData = -9;
// No way to the object's bytes: the toolbar agent's link failed twice; the
// file agent's open (answered with 6).
inline constexpr int32_t kRioCannotRead = -10;
// Slot 6: the record does not fit; *used holds the size it needs.
inline constexpr int32_t kRioBufferTooSmall = -11;
// Slot 9 of the file and MAPI agents.
inline constexpr int32_t kNoObjectInfo = 42;

struct READ_VECTORS {
  int32_t (*openObject)(void** object, OBJECT_HANDLE* handle, uint32_t* docTime);         // 4
  int32_t (*readObject)(void* object, uint8_t* buffer, uint32_t length, uint32_t* read);  // 5
  int32_t (*readObjectAttributes)(void* object, uint8_t* buffer, uint32_t length, uint32_t* used,
                                  uint32_t* count);                      // 6
  int32_t (*seekObject)(void* object, uint16_t origin, int32_t offset);  // 7
  int32_t (*tellObject)(void* object, uint32_t* position);               // 8
  int32_t (*getInfoObject)(void* object, uint32_t code, void* out);      // 9
  int32_t (*closeObject)(void* object);                                  // 10
};

// The 22 slots in order; slots 4-10 are READ_VECTORS, so that &read is the
// pointer to slot 4 that the redirected-IO functions take. Slot 11 and slots
// 12-15 may be null.
struct AGENT_VECTORS {
  int32_t (*findFirstObjectHandle)(const char* rootKey, HANDLE* find, OBJECT_HANDLE* buffer,
                                   uint32_t* docTime);                                     // 0
  int32_t (*findNextObjectHandle)(HANDLE find, OBJECT_HANDLE* buffer, uint32_t* docTime);  // 1
  int32_t (*closeFindObjectHandle)(HANDLE find);                                           // 2
  int32_t (*keepObject)(OBJECT_HANDLE* handle, uint32_t docTime);                          // 3
  READ_VECTORS read;                                                                       // 4-10
  int32_t (*objectIndexStatus)(OBJECT_HANDLE* handle, uint32_t status);                    // 11
  int32_t (*propPageInit)(HWND parent, const char* rootKey, HWND* page);                   // 12
  int32_t (*propPageValidate)(int32_t save);                                               // 13
  void (*propPageDestroy)();                                                               // 14
  void (*propPageActivate)();                                                              // 15
  int32_t (*getObjectIcon)(OBJECT_HANDLE* handle, int32_t* icon, int32_t* second);         // 16
  int32_t (*RunObject)(OBJECT_HANDLE* handle);                                             // 17
  int32_t (*getAttributeNames)(char* buffer, uint32_t size, uint32_t* needed,
                               uint32_t* count);  // 18
  int32_t (*getDebugFlag)();                      // 19
  void (*setDebugFlag)(int32_t on);               // 20
  int32_t (*terminateAgent)();                    // 21
};

struct AGENT_INIT_IN {
  const char* agentKey;             // ROOT\Agents\<subkey>
  TIVLogProc logProc;               // TIVLog of the loading process
  const char* language;             // e.g. "EN"
  uint32_t interfaceVersion;        // kAgentInterfaceVersion
  uint32_t agentType;               // registry "Type"
  IndexObjectProc indexObjectProc;  // the indexer's callback, or null
  uint32_t clientType;              // TIVClientType
};

struct AGENT_INIT_OUT {
  AGENT_VECTORS* vectors;   // the agent's static table
  const char* displayName;  // copied by the loader
  uint32_t agentVersion;    // 0x10001
  uint32_t reserved1;       // kept in the agent record
  uint32_t reserved2;
};

// The entry point every agent exports as "initAgent"; 0 on success.
using InitAgentProc = int32_t (*)(AGENT_INIT_IN* in, AGENT_INIT_OUT* out);

}  // extern "C"
