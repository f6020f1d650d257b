// The values, records and buffer calls of the MAPI layer: result codes,
// property types and tags, flags, and the property value, row and tag array
// records in which properties travel.
//
// Codes and tags are those of the published MAPI interfaces; they reach the
// index inside object handles and must not change. Texts are 8-bit
// Windows-1252 (PT_STRING8); the layer holds no Unicode properties.
//
// Memory handed out by the layer (property values, rows, tag arrays, error
// records) comes from MAPIAllocateBuffer: one block with its MAPIAllocateMore
// children, all freed together by MAPIFreeBuffer. A row set is the one
// exception: FreeProws frees each row's values and then the set.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/win_types.h"

using HRESULT = int32_t;
using SCODE = int32_t;

// Results.
constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001u);
constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
constexpr HRESULT E_ACCESSDENIED = static_cast<HRESULT>(0x80070005u);
constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);
constexpr HRESULT MAPI_E_CALL_FAILED = E_FAIL;
constexpr HRESULT MAPI_E_NOT_ENOUGH_MEMORY = E_OUTOFMEMORY;
constexpr HRESULT MAPI_E_INVALID_PARAMETER = E_INVALIDARG;
constexpr HRESULT MAPI_E_INTERFACE_NOT_SUPPORTED = E_NOINTERFACE;
constexpr HRESULT MAPI_E_NO_ACCESS = E_ACCESSDENIED;
constexpr HRESULT MAPI_E_NO_SUPPORT = static_cast<HRESULT>(0x80040102u);
constexpr HRESULT MAPI_E_BAD_CHARWIDTH = static_cast<HRESULT>(0x80040103u);
constexpr HRESULT MAPI_E_INVALID_ENTRYID = static_cast<HRESULT>(0x80040107u);
constexpr HRESULT MAPI_E_NOT_ENOUGH_RESOURCES = static_cast<HRESULT>(0x80040108u);
constexpr HRESULT MAPI_E_NOT_FOUND = static_cast<HRESULT>(0x8004010Fu);
constexpr HRESULT MAPI_E_LOGON_FAILED = static_cast<HRESULT>(0x80040111u);
constexpr HRESULT MAPI_E_DISK_ERROR = static_cast<HRESULT>(0x80040116u);
constexpr HRESULT MAPI_E_EXTENDED_ERROR = static_cast<HRESULT>(0x80040119u);
constexpr HRESULT MAPI_E_FAILONEPROVIDER = static_cast<HRESULT>(0x8004011Du);
constexpr HRESULT MAPI_E_UNKNOWN_ENTRYID = static_cast<HRESULT>(0x80040201u);
constexpr HRESULT MAPI_E_NOT_INITIALIZED = static_cast<HRESULT>(0x80040605u);
constexpr HRESULT MAPI_W_ERRORS_RETURNED = 0x00040380;
constexpr HRESULT MAPI_E_NO_RECIPIENTS = static_cast<HRESULT>(0x80040607u);
constexpr HRESULT MAPI_E_SUBMITTED = static_cast<HRESULT>(0x80040608u);
constexpr HRESULT RPC_E_SERVERFAULT = static_cast<HRESULT>(0x80010105u);
constexpr HRESULT STG_E_INVALIDFUNCTION = static_cast<HRESULT>(0x80030001u);
constexpr HRESULT STG_E_INVALIDHANDLE = static_cast<HRESULT>(0x80030006u);
constexpr HRESULT STG_E_INSUFFICIENTMEMORY = static_cast<HRESULT>(0x80030008u);
constexpr HRESULT STG_E_INVALIDPOINTER = static_cast<HRESULT>(0x80030009u);
constexpr HRESULT STG_E_SEEKERROR = static_cast<HRESULT>(0x80030019u);

constexpr bool FAILED(HRESULT hr) { return hr < 0; }
constexpr bool SUCCEEDED(HRESULT hr) { return hr >= 0; }

// Property types: the low 16 bits of a tag.
constexpr ULONG PT_UNSPECIFIED = 0x0000;
constexpr ULONG PT_NULL = 0x0001;
constexpr ULONG PT_I2 = 0x0002;
constexpr ULONG PT_LONG = 0x0003;
constexpr ULONG PT_DOUBLE = 0x0005;
constexpr ULONG PT_CURRENCY = 0x0006;
constexpr ULONG PT_ERROR = 0x000A;
constexpr ULONG PT_BOOLEAN = 0x000B;
constexpr ULONG PT_OBJECT = 0x000D;
constexpr ULONG PT_I8 = 0x0014;
constexpr ULONG PT_STRING8 = 0x001E;
constexpr ULONG PT_UNICODE = 0x001F;
constexpr ULONG PT_SYSTIME = 0x0040;
constexpr ULONG PT_BINARY = 0x0102;
constexpr ULONG MV_FLAG = 0x1000;
constexpr ULONG PT_MV_STRING8 = MV_FLAG | PT_STRING8;
constexpr ULONG PT_MV_BINARY = MV_FLAG | PT_BINARY;

constexpr ULONG PROP_TAG(ULONG type, ULONG id) { return (id << 16) | type; }
constexpr ULONG PROP_TYPE(ULONG tag) { return tag & 0xFFFF; }
constexpr ULONG PROP_ID(ULONG tag) { return tag >> 16; }
constexpr ULONG CHANGE_PROP_TYPE(ULONG tag, ULONG type) { return (tag & 0xFFFF0000u) | type; }

// Property tags. Identifiers of 0x8000 and above are named properties.
constexpr ULONG PR_MESSAGE_CLASS = PROP_TAG(PT_STRING8, 0x001A);
constexpr ULONG PR_SUBJECT = PROP_TAG(PT_STRING8, 0x0037);
constexpr ULONG PR_SENT_REPRESENTING_NAME = PROP_TAG(PT_STRING8, 0x0042);
constexpr ULONG PR_SENT_REPRESENTING_EMAIL_ADDRESS = PROP_TAG(PT_STRING8, 0x0065);
constexpr ULONG PR_ORIGINAL_AUTHOR_NAME = PROP_TAG(PT_STRING8, 0x004D);
constexpr ULONG PR_ORIGINAL_DELIVERY_TIME = PROP_TAG(PT_SYSTIME, 0x0055);
constexpr ULONG PR_CONVERSATION_TOPIC = PROP_TAG(PT_STRING8, 0x0070);
constexpr ULONG PR_RECIPIENT_TYPE = PROP_TAG(PT_LONG, 0x0C15);
constexpr ULONG PR_SENDER_NAME = PROP_TAG(PT_STRING8, 0x0C1A);
constexpr ULONG PR_SENDER_EMAIL_ADDRESS = PROP_TAG(PT_STRING8, 0x0C1F);
constexpr ULONG PR_DISPLAY_CC = PROP_TAG(PT_STRING8, 0x0E03);
constexpr ULONG PR_DISPLAY_TO = PROP_TAG(PT_STRING8, 0x0E04);
constexpr ULONG PR_MESSAGE_DELIVERY_TIME = PROP_TAG(PT_SYSTIME, 0x0E06);
constexpr ULONG PR_MESSAGE_SIZE = PROP_TAG(PT_LONG, 0x0E08);
constexpr ULONG PR_PARENT_ENTRYID = PROP_TAG(PT_BINARY, 0x0E09);
constexpr ULONG PR_HASATTACH = PROP_TAG(PT_BOOLEAN, 0x0E1B);
// This layer's own, in the provider range: of a stored message, the parts
// past the MIME reader's bound, which are not read.
constexpr ULONG PR_UNREAD_PARTS = PROP_TAG(PT_LONG, 0x6701);
constexpr ULONG PR_ATTACH_SIZE = PROP_TAG(PT_LONG, 0x0E20);
constexpr ULONG PR_ATTACH_NUM = PROP_TAG(PT_LONG, 0x0E21);
constexpr ULONG PR_RECORD_KEY = PROP_TAG(PT_BINARY, 0x0FF9);
constexpr ULONG PR_STORE_ENTRYID = PROP_TAG(PT_BINARY, 0x0FFB);
constexpr ULONG PR_OBJECT_TYPE = PROP_TAG(PT_LONG, 0x0FFE);
constexpr ULONG PR_ENTRYID = PROP_TAG(PT_BINARY, 0x0FFF);
constexpr ULONG PR_BODY = PROP_TAG(PT_STRING8, 0x1000);
constexpr ULONG PR_REPORT_TEXT = PROP_TAG(PT_STRING8, 0x1001);
// A message's own Message-ID, the one it answers and its References, each
// as its header holds them.
constexpr ULONG PR_INTERNET_MESSAGE_ID = PROP_TAG(PT_STRING8, 0x1035);
constexpr ULONG PR_INTERNET_REFERENCES = PROP_TAG(PT_STRING8, 0x1039);
constexpr ULONG PR_IN_REPLY_TO_ID = PROP_TAG(PT_STRING8, 0x1042);
constexpr ULONG PR_RTF_COMPRESSED = PROP_TAG(PT_BINARY, 0x1009);
constexpr ULONG PR_ROWID = PROP_TAG(PT_LONG, 0x3000);
constexpr ULONG PR_DISPLAY_NAME = PROP_TAG(PT_STRING8, 0x3001);
constexpr ULONG PR_EMAIL_ADDRESS = PROP_TAG(PT_STRING8, 0x3003);
constexpr ULONG PR_CREATION_TIME = PROP_TAG(PT_SYSTIME, 0x3007);
constexpr ULONG PR_LAST_MODIFICATION_TIME = PROP_TAG(PT_SYSTIME, 0x3008);
constexpr ULONG PR_DEFAULT_STORE = PROP_TAG(PT_BOOLEAN, 0x3400);
constexpr ULONG PR_MDB_PROVIDER = PROP_TAG(PT_BINARY, 0x3414);
constexpr ULONG PR_IPM_SUBTREE_ENTRYID = PROP_TAG(PT_BINARY, 0x35E0);
constexpr ULONG PR_FOLDER_TYPE = PROP_TAG(PT_LONG, 0x3601);
constexpr ULONG PR_CONTENT_COUNT = PROP_TAG(PT_LONG, 0x3602);
constexpr ULONG PR_SUBFOLDERS = PROP_TAG(PT_BOOLEAN, 0x360A);
constexpr ULONG PR_ATTACH_DATA_BIN = PROP_TAG(PT_BINARY, 0x3701);
constexpr ULONG PR_ATTACH_DATA_OBJ = PROP_TAG(PT_OBJECT, 0x3701);
constexpr ULONG PR_ATTACH_EXTENSION = PROP_TAG(PT_STRING8, 0x3703);
constexpr ULONG PR_ATTACH_FILENAME = PROP_TAG(PT_STRING8, 0x3704);
constexpr ULONG PR_ATTACH_METHOD = PROP_TAG(PT_LONG, 0x3705);
constexpr ULONG PR_ATTACH_LONG_FILENAME = PROP_TAG(PT_STRING8, 0x3707);
constexpr ULONG PR_ATTACH_MIME_TAG = PROP_TAG(PT_STRING8, 0x370E);
constexpr ULONG PR_TEXT_ATTACHMENT_CHARSET = PROP_TAG(PT_STRING8, 0x371B);
constexpr ULONG PR_RESOURCE_TYPE = PROP_TAG(PT_LONG, 0x3E03);
constexpr ULONG PR_DEFAULT_PROFILE = PROP_TAG(PT_BOOLEAN, 0x3D04);
constexpr ULONG PR_CREATOR_NAME = PROP_TAG(PT_STRING8, 0x3FF8);

// Object types (PR_OBJECT_TYPE, OpenEntry's type out).
constexpr ULONG MAPI_STORE = 1;
constexpr ULONG MAPI_FOLDER = 3;
constexpr ULONG MAPI_MESSAGE = 5;
constexpr ULONG MAPI_MAILUSER = 6;
constexpr ULONG MAPI_ATTACH = 7;
constexpr ULONG MAPI_PROFSECT = 9;
constexpr ULONG MAPI_SESSION = 11;
constexpr ULONG MAPI_STATUS = 12;

// PR_RESOURCE_TYPE of the status table's rows.
constexpr LONG MAPI_SUBSYSTEM = 39;
constexpr LONG MAPI_SPOOLER = 37;

// PR_FOLDER_TYPE, PR_ATTACH_METHOD, PR_RECIPIENT_TYPE values.
constexpr LONG FOLDER_ROOT = 0;
constexpr LONG FOLDER_GENERIC = 1;
constexpr LONG NO_ATTACHMENT = 0;
constexpr LONG ATTACH_BY_VALUE = 1;
constexpr LONG ATTACH_EMBEDDED_MSG = 5;
constexpr LONG MAPI_TO = 1;
constexpr LONG MAPI_CC = 2;
constexpr LONG MAPI_BCC = 3;

// Flags.
constexpr ULONG MAPI_MULTITHREAD_NOTIFICATIONS = 0x00000001;
constexpr ULONG MAPI_MODIFY = 0x00000001;
constexpr ULONG MAPI_DEFERRED_ERRORS = 0x00000008;
constexpr ULONG MAPI_BEST_ACCESS = 0x00000010;
constexpr ULONG MAPI_NEW_SESSION = 0x00000002;
constexpr ULONG MAPI_EXTENDED = 0x00000020;
constexpr ULONG MAPI_USE_DEFAULT = 0x00000040;
constexpr ULONG MAPI_NO_MAIL = 0x00008000;
constexpr ULONG MAPI_UNICODE = 0x80000000;
// Our own OpenEntry flag: a message opened with it may have only the
// properties its header and file give (its class and times among them; see
// StoreBackend::LoadMessageHeader): no text, attachments or recipients. For
// reading an object's date, or its identity, without reading the message.
constexpr ULONG kMapiHeaderOnly = 0x01000000;
// Our own OpenEntry flag: a message opened with it may lack its text and
// its attachments' bytes (StoreBackend::LoadMessageStructure). For walking
// its attachments without decoding them.
constexpr ULONG kMapiStructureOnly = 0x02000000;
// Our own OpenEntry flag: a message opened with it may have only its file's
// times (StoreBackend::LoadMessageTimes): that it opens, not what it holds.
// For learning that an object's time can be read without reading it.
constexpr ULONG kMapiTimesOnly = 0x04000000;
constexpr ULONG MDB_NO_DIALOG = 0x00000001;
constexpr ULONG MDB_WRITE = 0x00000004;
constexpr ULONG TBL_BATCH = 0x00000002;
constexpr ULONG KEEP_OPEN_READONLY = 0x00000001;
constexpr ULONG KEEP_OPEN_READWRITE = 0x00000002;
constexpr ULONG FORCE_SAVE = 0x00000004;
constexpr ULONG FLUSH_UPLOAD = 0x00000002;
constexpr ULONG FLUSH_NO_UI = 0x00000010;
constexpr ULONG STATFLAG_DEFAULT = 0;
constexpr ULONG STATFLAG_NONAME = 1;
constexpr ULONG STGTY_STREAM = 2;
constexpr ULONG STREAM_SEEK_SET = 0;
constexpr ULONG STREAM_SEEK_CUR = 1;
constexpr ULONG STREAM_SEEK_END = 2;

// Interface names that OpenProperty and OpenMsgStore accept; compared by
// address.
struct IID {
  const char* name;
};
extern const IID IID_IUnknown;
extern const IID IID_IStream;
extern const IID IID_ILockBytes;
extern const IID IID_IMessage;
extern const IID IID_IMAPITable;
extern const IID IID_IMAPIProp;
extern const IID IID_IMAPIFolder;
extern const IID IID_IMsgStore;
extern const IID IID_IMAPISession;
extern const IID IID_IMAPIStatus;
extern const IID IID_IMAPIMessageSite;
extern const IID IID_IMAPIViewContext;
extern const IID IID_IMAPIViewAdviseSink;
extern const IID IID_IMAPIFormAdviseSink;
extern const IID IID_IMAPIForm;
extern const IID IID_IMAPIFormMgr;
extern const IID IID_IPersistMessage;

struct SBinary {
  ULONG cb;
  BYTE* lpb;
};

struct SLPSTRArray {
  ULONG cValues;
  char** lppszA;
};

struct SBinaryArray {
  ULONG cValues;
  SBinary* lpbin;
};

union PropValueUnion {
  int16_t i;
  LONG l;
  uint16_t b;
  double dbl;
  int64_t cur;  // currency: units of 1/10000
  int64_t li;
  FILETIME ft;
  char* lpszA;
  SBinary bin;
  SLPSTRArray MVszA;
  SBinaryArray MVbin;
  SCODE err;
  LONG x;
};

struct SPropValue {
  ULONG ulPropTag;
  ULONG dwAlignPad;
  PropValueUnion Value;
};

struct SPropProblem {
  ULONG ulIndex;
  ULONG ulPropTag;
  SCODE scode;
};

struct SPropProblemArray {
  ULONG cProblem;
  SPropProblem aProblem[1];
};

// Counted arrays end in an array of their counted elements; the layer
// allocates them with room for cValues elements and reaches them through
// the pointer of the first.
struct SPropTagArray {
  ULONG cValues;
  ULONG aulPropTag[1];
};

// A tag array of fixed size on the stack: pass get() where an
// SPropTagArray* is asked for.
template <size_t N>
struct SizedSPropTagArray {
  ULONG cValues = N;
  ULONG aulPropTag[N];
  const SPropTagArray* get() const { return reinterpret_cast<const SPropTagArray*>(this); }
};

struct SRow {
  ULONG ulAdrEntryPad;
  ULONG cValues;
  SPropValue* lpProps;
};

struct SRowSet {
  ULONG cRows;
  SRow aRow[1];
};

struct MAPIERROR {
  ULONG ulVersion;
  char* lpszError;
  char* lpszComponent;
  ULONG ulLowLevelError;
  ULONG ulContext;
};

struct STATSTG {
  char* pwcsName;  // null with STATFLAG_NONAME; else from MAPIAllocateBuffer
  ULONG type;
  uint64_t cbSize;
  FILETIME mtime;
  FILETIME ctime;
  FILETIME atime;
  ULONG grfMode;
  ULONG grfLocksSupported;
};

// Buffers. MAPIAllocateMore ties a block to the root of `object`'s block,
// and MAPIFreeBuffer of that root frees both; MAPIFreeBuffer(nullptr) is
// harmless.
SCODE MAPIAllocateBuffer(ULONG size, void** buffer);
SCODE MAPIAllocateMore(ULONG size, void* object, void** buffer);
ULONG MAPIFreeBuffer(void* buffer);
void FreeProws(SRowSet* rows);

// The size in bytes of a tag array or row set of n elements.
constexpr size_t CbNewSPropTagArray(size_t n) {
  return offsetof(SPropTagArray, aulPropTag) + n * sizeof(ULONG);
}
constexpr size_t CbNewSRowSet(size_t n) { return offsetof(SRowSet, aRow) + n * sizeof(SRow); }
