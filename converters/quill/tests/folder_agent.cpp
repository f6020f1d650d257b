// An agent plug-in for the converter's tests: it serves the files of the
// folder named by the "Folder" value of its registry key. A handle is the
// file's name with its NUL; names with a path separator, "." and ".." are
// refused. A file named "hang*" hangs on opening, one named "crash*"
// ends the process on reading and one named "throw*" throws there, so that
// tests see the converter die or go silent. A
// converter about to hang first leaves its process id in "<name>.hung"
// beside the file (tests/hung_converter.h), so that tests act on the hang
// itself rather than on a time.
// Attributes: "title" (the name) and "location" (the path), both kind 2.
// With a "ReadLog" value naming a file, every read that gives bytes adds a
// line "<name> <count>" to it, so that tests see what the converter read.
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>

#include "common/ACDR.h"
#include "common/agent_contract.h"
#include "common/reg_helpers.h"
#include "converters/quill/tests/hung_converter.h"

namespace {

struct Object {
  std::string name;
  std::ifstream file;
};

std::mutex g_mu;
std::string g_folder;         // guarded by g_mu
std::string g_read_log;       // guarded by g_mu
std::set<Object*> g_objects;  // guarded by g_mu
int32_t g_debug = 0;

Object* Opened(void* object) {
  std::lock_guard<std::mutex> lock(g_mu);
  auto* o = static_cast<Object*>(object);
  return g_objects.count(o) != 0 ? o : nullptr;
}

bool StartsWith(const std::string& s, const char* prefix) {
  return s.compare(0, std::strlen(prefix), prefix) == 0;
}

void Hang(const std::string& name) {
  std::string folder;
  {
    std::lock_guard<std::mutex> lock(g_mu);
    folder = g_folder;
  }
  const std::string marker = folder + "/" + name + quill::kHungSuffix;
  // Whole or not at all: written aside, then moved into place.
  std::error_code error;
  std::ofstream(marker + ".tmp") << std::filesystem::read_symlink("/proc/self", error).string();
  std::filesystem::rename(marker + ".tmp", marker, error);
  std::this_thread::sleep_for(std::chrono::hours(1));
}

int32_t FindFirst(const char*, HANDLE*, OBJECT_HANDLE*, uint32_t*) { return ERROR_NO_MORE_FILES; }
int32_t FindNext(HANDLE, OBJECT_HANDLE*, uint32_t*) { return ERROR_NO_MORE_FILES; }
int32_t CloseFind(HANDLE) { return 0; }
int32_t Keep(OBJECT_HANDLE*, uint32_t) { return 1; }

int32_t Open(void** object, OBJECT_HANDLE* h, uint32_t* docTime) {
  *object = reinterpret_cast<void*>(static_cast<intptr_t>(-1));
  if (h->size == 0 || h->data[h->size - 1] != 0) return ERROR_INVALID_HANDLE;
  const std::string name(reinterpret_cast<const char*>(h->data));
  if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos)
    return ERROR_INVALID_HANDLE;
  if (StartsWith(name, "hang")) Hang(name);
  auto* o = new Object{name, {}};
  {
    std::lock_guard<std::mutex> lock(g_mu);
    o->file.open(g_folder + "/" + name, std::ios::binary);
  }
  if (!o->file) {
    delete o;
    return ERROR_INVALID_HANDLE;
  }
  {
    std::lock_guard<std::mutex> lock(g_mu);
    g_objects.insert(o);
  }
  *object = o;
  *docTime = 4242;
  return 0;
}

int32_t Read(void* object, uint8_t* buffer, uint32_t length, uint32_t* read) {
  Object* o = Opened(object);
  if (o == nullptr) return kRioBadObject;
  if (StartsWith(o->name, "crash")) std::abort();
  if (StartsWith(o->name, "throw")) throw std::runtime_error("the agent failed");
  o->file.read(reinterpret_cast<char*>(buffer), length);
  *read = static_cast<uint32_t>(o->file.gcount());
  if (*read != 0) {
    std::lock_guard<std::mutex> lock(g_mu);
    if (!g_read_log.empty()) {
      std::ofstream(g_read_log, std::ios::app) << o->name << ' ' << *read << '\n';
    }
  }
  return *read == 0 ? kRioEndOfData : 0;
}

int32_t ReadAttributes(void* object, uint8_t* buffer, uint32_t length, uint32_t* used,
                       uint32_t* count) {
  Object* o = Opened(object);
  if (o == nullptr) return kRioBadObject;
  try {
    ACDR rec;
    rec.writeULong(2);
    rec << "title" << o->name.c_str();
    rec.writeULong(2);
    rec << "location" << (g_folder + "/" + o->name).c_str();
    rec.writeULong(2);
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

int32_t Seek(void*, uint16_t, int32_t) { return -1; }
int32_t Tell(void*, uint32_t*) { return -1; }
int32_t GetInfo(void*, uint32_t, void*) { return -1; }

int32_t Close(void* object) {
  std::lock_guard<std::mutex> lock(g_mu);
  auto* o = static_cast<Object*>(object);
  if (g_objects.erase(o) == 0) return kRioBadObject;
  delete o;
  return 0;
}

int32_t AttributeNames(char*, uint32_t, uint32_t* needed, uint32_t* count) {
  *needed = 0;
  *count = 0;
  return 0;
}
int32_t GetDebug() { return g_debug; }
void SetDebug(int32_t on) { g_debug = on; }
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
  CString folder;
  if (!GetRegValue(in->agentKey, "Folder", folder)) return 1;
  CString read_log;
  if (!GetRegValue(in->agentKey, "ReadLog", read_log)) read_log = "";
  {
    std::lock_guard<std::mutex> lock(g_mu);
    g_folder = folder.str();
    g_read_log = read_log.str();
  }
  out->vectors = &g_vectors;
  out->displayName = "Folder Test Agent";
  out->agentVersion = 0x10001;
  out->reserved1 = 1;
  out->reserved2 = 1;
  return 0;
}
