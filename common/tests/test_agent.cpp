// A small agent plug-in for the loader's tests; it doubles as a gateway,
// whose terminate slot counts its calls in the registry. Its roots hold three
// documents, one with a handle longer than the usual buffer so that the
// 122 grow protocol is exercised. Its display name reports the client kind
// and whether the indexer's callback came, so tests can see what the loader
// passed.
#include <cstdio>
#include <cstring>
#include <mutex>
#include <set>
#include <string>

#include "common/ACDR.h"
#include "common/agent_contract.h"
#include "common/reg_helpers.h"

namespace {

struct Doc {
  const char* name;  // the handle's data, with its NUL
  const char* text;
};

const Doc kDocs[] = {
    {"alpha", "first document text"},
    {"a-much-longer-handle-name-that-needs-a-bigger-buffer-than-thirty-two", "second"},
    {"gamma", "third and last"},
};
constexpr int kDocCount = 3;

struct Find {
  int next = 0;
};

struct Object {
  int doc;
  uint32_t pos = 0;
};

std::mutex g_mu;
int g_inits = 0;              // guarded by g_mu
std::set<Object*> g_objects;  // guarded by g_mu
int32_t g_debug = 0;
char g_display[128];

int32_t Fill(int doc, OBJECT_HANDLE* buffer, uint32_t* docTime) {
  const uint32_t need = static_cast<uint32_t>(std::strlen(kDocs[doc].name) + 1);
  if (buffer->size < need) {
    buffer->size = need;
    return ERROR_INSUFFICIENT_BUFFER;
  }
  buffer->size = need;
  std::memcpy(buffer->data, kDocs[doc].name, need);
  *docTime = 1000 + static_cast<uint32_t>(doc);
  return 0;
}

int Lookup(const OBJECT_HANDLE* h) {
  for (int i = 0; i < kDocCount; ++i) {
    if (h->size == std::strlen(kDocs[i].name) + 1 &&
        std::memcmp(h->data, kDocs[i].name, h->size) == 0)
      return i;
  }
  return -1;
}

Object* Opened(void* object) {
  std::lock_guard<std::mutex> lock(g_mu);
  auto* o = static_cast<Object*>(object);
  return g_objects.count(o) != 0 ? o : nullptr;
}

int32_t FindNext(HANDLE find, OBJECT_HANDLE* buffer, uint32_t* docTime) {
  auto* f = static_cast<Find*>(find);
  if (f->next >= kDocCount) return ERROR_NO_MORE_FILES;
  const int32_t rc = Fill(f->next, buffer, docTime);
  if (rc == 0) ++f->next;
  return rc;
}

int32_t FindFirst(const char* rootKey, HANDLE* find, OBJECT_HANDLE* buffer, uint32_t* docTime) {
  auto* f = new Find;
  const int32_t rc = FindNext(f, buffer, docTime);
  if (rc == ERROR_NO_MORE_FILES) {
    delete f;
    return rc;
  }
  *find = f;
  return rc;
}

int32_t CloseFind(HANDLE find) {
  delete static_cast<Find*>(find);
  return 0;
}

int32_t Keep(OBJECT_HANDLE* h, uint32_t) { return Lookup(h) >= 0 ? 1 : 0; }

int32_t Open(void** object, OBJECT_HANDLE* h, uint32_t* docTime) {
  const int doc = Lookup(h);
  if (doc < 0) {
    *object = reinterpret_cast<void*>(static_cast<intptr_t>(-1));
    return ERROR_INVALID_HANDLE;
  }
  auto* o = new Object{doc};
  {
    std::lock_guard<std::mutex> lock(g_mu);
    g_objects.insert(o);
  }
  *object = o;
  *docTime = 1000 + static_cast<uint32_t>(doc);
  return 0;
}

int32_t Read(void* object, uint8_t* buffer, uint32_t length, uint32_t* read) {
  Object* o = Opened(object);
  if (o == nullptr) return kRioBadObject;
  const char* text = kDocs[o->doc].text;
  const uint32_t left = static_cast<uint32_t>(std::strlen(text)) - o->pos;
  const uint32_t n = left < length ? left : length;
  std::memcpy(buffer, text + o->pos, n);
  o->pos += n;
  *read = n;
  return n == 0 ? kRioEndOfData : 0;
}

int32_t ReadAttributes(void* object, uint8_t* buffer, uint32_t length, uint32_t* used,
                       uint32_t* count) {
  Object* o = Opened(object);
  if (o == nullptr) return kRioBadObject;
  try {
    ACDR rec;
    rec.writeULong(2);
    rec << "title" << kDocs[o->doc].text;
    rec.writeULong(2);
    rec << "location" << kDocs[o->doc].name;
    rec.writeULong(0);
    if (rec.flags() != 0) return ERROR_NOT_ENOUGH_MEMORY;
    *used = rec.getUsed();
    if (buffer == nullptr || length < rec.getUsed()) return ERROR_INSUFFICIENT_BUFFER;
    std::memcpy(buffer, static_cast<const unsigned char*>(rec), rec.getUsed());
    *count = 2;
    return 0;
  } catch (const ACDR&) {
    return ERROR_NOT_ENOUGH_MEMORY;
  }
}

int32_t Seek(void* object, uint16_t origin, int32_t offset) {
  Object* o = Opened(object);
  if (o == nullptr) return kRioBadObject;
  const int64_t size = static_cast<int64_t>(std::strlen(kDocs[o->doc].text));
  const int64_t from = origin == 0 ? 0 : origin == 1 ? o->pos : size;
  const int64_t to = from + offset;
  if (to < 0 || to > size) return -1;
  o->pos = static_cast<uint32_t>(to);
  return 0;
}

int32_t Tell(void* object, uint32_t* position) {
  Object* o = Opened(object);
  if (o == nullptr) return kRioBadObject;
  *position = o->pos;
  return 0;
}

int32_t GetInfo(void*, uint32_t, void*) { return -1; }

int32_t Close(void* object) {
  std::lock_guard<std::mutex> lock(g_mu);
  auto* o = static_cast<Object*>(object);
  if (g_objects.erase(o) == 0) return kRioBadObject;
  delete o;
  return 0;
}

int32_t AttributeNames(char* buffer, uint32_t size, uint32_t* needed, uint32_t* count) {
  static const char* const kNames[] = {"title", "location"};
  uint32_t need = 4 * 2;
  for (const char* n : kNames) need += static_cast<uint32_t>(std::strlen(n) + 1);
  *needed = need;
  *count = 2;
  if (size < need) return ERROR_INSUFFICIENT_BUFFER;
  uint32_t at = 4 * 2;
  for (int i = 0; i < 2; ++i) {
    for (int b = 0; b < 4; ++b) buffer[4 * i + b] = static_cast<char>(at >> (8 * b));
    std::strcpy(buffer + at, kNames[i]);
    at += static_cast<uint32_t>(std::strlen(kNames[i]) + 1);
  }
  return 0;
}

int32_t GetDebug() { return g_debug; }
void SetDebug(int32_t on) { g_debug = on; }

int32_t Terminate() {
  std::lock_guard<std::mutex> lock(g_mu);
  if (g_inits > 0) --g_inits;
  return 0;
}

AGENT_VECTORS g_vectors = {
    FindFirst,
    FindNext,
    CloseFind,
    Keep,
    {Open, Read, ReadAttributes, Seek, Tell, GetInfo, Close},
    nullptr,  // hands nothing over
    nullptr,
    nullptr,
    nullptr,
    nullptr,  // no settings page
    nullptr,
    nullptr,
    AttributeNames,
    GetDebug,
    SetDebug,
    Terminate,
};

}  // namespace

extern "C" __attribute__((visibility("default"))) int32_t initAgent(AGENT_INIT_IN* in,
                                                                    AGENT_INIT_OUT* out) {
  if (in->interfaceVersion != kAgentInterfaceVersion) return 1;
  {
    std::lock_guard<std::mutex> lock(g_mu);
    ++g_inits;
  }
  std::snprintf(g_display, sizeof(g_display), "Test Agent (client %u, callback %s)", in->clientType,
                in->indexObjectProc != nullptr ? "yes" : "no");
  out->vectors = &g_vectors;
  out->displayName = g_display;
  out->agentVersion = 0x10001;
  out->reserved1 = 1;
  out->reserved2 = 1;
  return 0;
}

// How many initialisations of the agent are not yet terminated.
extern "C" __attribute__((visibility("default"))) int TestAgentLiveInits() {
  std::lock_guard<std::mutex> lock(g_mu);
  return g_inits;
}

namespace {

int32_t TerminateGateway() {
  uint32_t calls = 0;
  GetRegValue(kGatewaysKey, "Terminated", &calls);
  SetRegValue(kGatewaysKey, "Terminated", calls + 1);
  return 0;
}

void* g_gateway_table[18] = {};

}  // namespace

extern "C" __attribute__((visibility("default"))) int initGateway(const char* keyPath,
                                                                  const char* language,
                                                                  void** table) {
  g_gateway_table[17] = reinterpret_cast<void*>(TerminateGateway);
  *table = g_gateway_table;
  return 0;
}
