// An agent plug-in for the tests of result display and the launcher. Its
// objects are named by their handle's bytes:
//   "tail"   2345 bytes whose last 345 come with the end (-9) in one read;
//            runs (0)
//   "noapp"  a few bytes; its run fails with 5 (access denied)
//   "gone"   does not open; its run gives 2 (not found)
// Every run is recorded in the settings store: value "Ran" (the last
// object's name) and "Runs" (a count) under kResultAgentKey.
#include <cstring>
#include <mutex>
#include <set>
#include <string>

#include "common/agent_contract.h"
#include "common/reg_helpers.h"
#include "dispatcher/tests/result_agent.h"

namespace {

struct Object {
  std::string text;
  uint32_t pos = 0;
};

std::mutex g_mu;
std::set<Object*> g_objects;  // guarded by g_mu

std::string Name(const OBJECT_HANDLE* h) {
  return std::string(reinterpret_cast<const char*>(h->data), h->size);
}

Object* Opened(void* object) {
  std::lock_guard<std::mutex> lock(g_mu);
  auto* o = static_cast<Object*>(object);
  return g_objects.count(o) ? o : nullptr;
}

int32_t FindFirst(const char*, HANDLE*, OBJECT_HANDLE*, uint32_t*) { return ERROR_NO_MORE_FILES; }
int32_t FindNext(HANDLE, OBJECT_HANDLE*, uint32_t*) { return ERROR_NO_MORE_FILES; }
int32_t CloseFind(HANDLE) { return 0; }
int32_t Keep(OBJECT_HANDLE*, uint32_t) { return 1; }

int32_t Open(void** object, OBJECT_HANDLE* h, uint32_t* docTime) {
  std::string name = Name(h);
  std::string text;
  if (name == "tail")
    text = TailObjectText();
  else if (name == "noapp")
    text = "no application";
  else
    return ERROR_FILE_NOT_FOUND;
  auto* o = new Object{text};
  std::lock_guard<std::mutex> lock(g_mu);
  g_objects.insert(o);
  *object = o;
  if (docTime) *docTime = 1000;
  return 0;
}

// The last bytes come with the end of data, never in a read of their own.
int32_t Read(void* object, uint8_t* buffer, uint32_t length, uint32_t* read) {
  Object* o = Opened(object);
  if (!o) return kRioBadObject;
  uint32_t left = static_cast<uint32_t>(o->text.size()) - o->pos;
  uint32_t n = left < length ? left : length;
  std::memcpy(buffer, o->text.data() + o->pos, n);
  o->pos += n;
  *read = n;
  return o->pos == o->text.size() ? kRioEndOfData : 0;
}

int32_t ReadAttributes(void* object, uint8_t*, uint32_t, uint32_t* used, uint32_t* count) {
  if (!Opened(object)) return kRioBadObject;
  *used = 0;
  *count = 0;
  return 50;  // ERROR_NOT_SUPPORTED
}
int32_t Seek(void*, uint16_t, int32_t) { return -1; }
int32_t Tell(void*, uint32_t*) { return -1; }
int32_t GetInfo(void*, uint32_t, void*) { return -1; }

int32_t Close(void* object) {
  std::lock_guard<std::mutex> lock(g_mu);
  auto* o = static_cast<Object*>(object);
  if (!g_objects.erase(o)) return kRioBadObject;
  delete o;
  return 0;
}

int32_t Run(OBJECT_HANDLE* h) {
  std::string name = Name(h);
  uint32_t runs = 0;
  GetRegValue(kResultAgentKey, "Runs", &runs);
  SetRegValue(kResultAgentKey, "Runs", runs + 1);
  SetRegValue(kResultAgentKey, "Ran", CString(name));
  if (name == "tail") return 0;
  if (name == "noapp") return ERROR_ACCESS_DENIED;
  return ERROR_FILE_NOT_FOUND;
}

int32_t AttributeNames(char*, uint32_t, uint32_t* needed, uint32_t* count) {
  *needed = 0;
  *count = 0;
  return 0;
}
int32_t GetDebug() { return 0; }
void SetDebug(int32_t) {}
int32_t Terminate() { return 0; }

AGENT_VECTORS g_vectors = {
    FindFirst,
    FindNext,
    CloseFind,
    Keep,
    {Open, Read, ReadAttributes, Seek, Tell, GetInfo, Close},
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    Run,
    AttributeNames,
    GetDebug,
    SetDebug,
    Terminate,
};

}  // namespace

extern "C" __attribute__((visibility("default"))) int32_t initAgent(AGENT_INIT_IN* in,
                                                                    AGENT_INIT_OUT* out) {
  if (in->interfaceVersion != kAgentInterfaceVersion) return 1;
  out->vectors = &g_vectors;
  out->displayName = "Result Test Agent";
  out->agentVersion = 0x10001;
  out->reserved1 = 1;
  out->reserved2 = 1;
  return 0;
}
