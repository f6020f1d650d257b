// DDE as the system's Win32-shaped code calls it: instances, string and data
// handles, service names, conversations and client transactions, carried by a
// bus of our own.
//
// Bus. A registered service name is the endpoint "dde-" + the lower-cased
// name in the runtime folder, held by its one live owner; its listener takes
// only peers of this user (the credential source is replaceable for tests).
// Each conversation is one stream connection. Frames (platform/rpc/unix_socket.h)
// from the client:
//
//   connect   fixed8 1, lp service, lp topic
//   transact  fixed8 2, fixed32 type, fixed32 format, lp item,
//             fixed8 has_data, lp data (only when has_data is 1)
//
// and the server's replies:
//
//   connect   fixed8 accepted (0 or 1)
//   transact  fixed8 kind (0 nothing, 1 flags, 2 data), fixed32 flags,
//             lp data (only for kind 2)
//
// where lp is a varint32 length and that many bytes. Items, texts and data
// are capped at kDdeMaxBytes before anything is allocated. Closing the
// connection ends the conversation (XTYP_DISCONNECT on the server).
//
// Threads. An instance's callback runs on the thread that initialised it,
// inside its message loop: the bus hands each incoming connect and
// transaction to it as a sent message. While a client connect or
// transaction waits (on the process's clock), the thread runs its sent and
// posted messages, and so its own callbacks. In-process services go through
// the same code.
#pragma once

#include <cstdint>

#include "platform/export.h"
#include "platform/rpc/unix_socket.h"
#include "platform/win_types.h"

struct HSZ__;
struct HCONV__;
struct HDDEDATA__;
using HSZ = HSZ__*;
using HCONV = HCONV__*;
using HDDEDATA = HDDEDATA__*;

using PFNCALLBACK = HDDEDATA (*)(UINT type, UINT format, HCONV conv, HSZ hsz1, HSZ hsz2,
                                 HDDEDATA data, uintptr_t data1, uintptr_t data2);

constexpr UINT CF_TEXT = 1;
constexpr int CP_WINANSI = 1004;
constexpr DWORD APPCLASS_STANDARD = 0;
constexpr UINT DNS_REGISTER = 0x0001;
constexpr UINT DNS_UNREGISTER = 0x0002;
constexpr UINT DDE_FACK = 0x8000;
constexpr DWORD TIMEOUT_ASYNC = 0xFFFFFFFF;

constexpr UINT XTYP_CONNECT = 0x1062;
constexpr UINT XTYP_CONNECT_CONFIRM = 0x8072;
constexpr UINT XTYP_DISCONNECT = 0x80C2;
constexpr UINT XTYP_POKE = 0x4090;
constexpr UINT XTYP_REQUEST = 0x20B0;

constexpr UINT DMLERR_NO_ERROR = 0;
constexpr UINT DMLERR_ADVACKTIMEOUT = 0x4000;
constexpr UINT DMLERR_BUSY = 0x4001;
constexpr UINT DMLERR_DATAACKTIMEOUT = 0x4002;
constexpr UINT DMLERR_DLL_NOT_INITIALIZED = 0x4003;
constexpr UINT DMLERR_DLL_USAGE = 0x4004;
constexpr UINT DMLERR_EXECACKTIMEOUT = 0x4005;
constexpr UINT DMLERR_INVALIDPARAMETER = 0x4006;
constexpr UINT DMLERR_LOW_MEMORY = 0x4007;
constexpr UINT DMLERR_MEMORY_ERROR = 0x4008;
constexpr UINT DMLERR_NOTPROCESSED = 0x4009;
constexpr UINT DMLERR_NO_CONV_ESTABLISHED = 0x400A;
constexpr UINT DMLERR_POKEACKTIMEOUT = 0x400B;
constexpr UINT DMLERR_POSTMSG_FAILED = 0x400C;
constexpr UINT DMLERR_REENTRANCY = 0x400D;
constexpr UINT DMLERR_SERVER_DIED = 0x400E;
constexpr UINT DMLERR_SYS_ERROR = 0x400F;
constexpr UINT DMLERR_UNADVACKTIMEOUT = 0x4010;
constexpr UINT DMLERR_UNFOUND_QUEUE_ID = 0x4011;

// A new instance owned by the calling thread; *inst gets its id (never 0).
// Returns DMLERR_NO_ERROR or an error code.
PLATFORM_EXPORT UINT DdeInitialize(DWORD* inst, PFNCALLBACK callback, DWORD flags, DWORD reserved);
// Unregisters the instance's names, ends its conversations and forgets it.
PLATFORM_EXPORT BOOL DdeUninitialize(DWORD inst);
// The instance's last error, which is then cleared.
PLATFORM_EXPORT UINT DdeGetLastError(DWORD inst);

// String handles: the same text gives the same handle, counted; an empty
// text gives 0.
PLATFORM_EXPORT HSZ DdeCreateStringHandle(DWORD inst, const char* text, int code_page);
PLATFORM_EXPORT BOOL DdeFreeStringHandle(DWORD inst, HSZ hsz);
PLATFORM_EXPORT BOOL DdeKeepStringHandle(DWORD inst, HSZ hsz);
// Copies at most max - 1 bytes and a NUL (buffer may be null to ask the
// length); returns the text's length.
PLATFORM_EXPORT DWORD DdeQueryString(DWORD inst, HSZ hsz, char* buffer, DWORD max, int code_page);

// Data handles.
PLATFORM_EXPORT HDDEDATA DdeCreateDataHandle(DWORD inst, const void* data, DWORD size, DWORD offset,
                                             HSZ item, UINT format, UINT flags);
// The data and (size may be null) its byte count; null for no handle.
PLATFORM_EXPORT BYTE* DdeAccessData(HDDEDATA data, DWORD* size);
PLATFORM_EXPORT BOOL DdeUnaccessData(HDDEDATA data);
PLATFORM_EXPORT BOOL DdeFreeDataHandle(HDDEDATA data);

// Registers (DNS_REGISTER) or unregisters (DNS_UNREGISTER; a null name:
// all of the instance's) a service name. Registering fails while a live
// owner holds the name.
PLATFORM_EXPORT HDDEDATA DdeNameService(DWORD inst, HSZ service, HSZ reserved, UINT command);

// A client conversation with the service on `topic`, 0 on failure
// (DMLERR_NO_CONV_ESTABLISHED). `context` is not looked at.
PLATFORM_EXPORT HCONV DdeConnect(DWORD inst, HSZ service, HSZ topic, void* context);
PLATFORM_EXPORT BOOL DdeDisconnect(HCONV conv);

// XTYP_REQUEST gives a new data handle (the caller frees it), XTYP_POKE a
// non-zero value when the server acknowledged; 0 on failure with the error
// left for DdeGetLastError (a time-out gives DMLERR_DATAACKTIMEOUT or
// DMLERR_POKEACKTIMEOUT). `timeout_ms` is on the process's clock.
PLATFORM_EXPORT HDDEDATA DdeClientTransaction(const void* data, DWORD size, HCONV conv, HSZ item,
                                              UINT format, UINT type, DWORD timeout_ms,
                                              DWORD* result);

namespace lumora {

// The cap on an item, a name or a data block on the bus.
constexpr uint32_t kDdeMaxBytes = 64 * 1024;

// Replaces the credential source of every bus listener of this process,
// now and later; an empty one restores the kernel's.
PLATFORM_EXPORT void SetDdeCredentialSource(CredentialSource source);

}  // namespace lumora
