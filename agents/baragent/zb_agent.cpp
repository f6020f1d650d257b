// The bar agent's entry point initAgent and its 22-slot table. The agent
// enumerates nothing: pages arrive over RPC (AZBIf), wait in the queue
// (AZBDocument) and are read through slots 4 to 10; slot 11 reports the
// outcome to the toolbar program and drops the page.
//
// No exception leaves initAgent or a slot.
#include <cctype>
#include <cstring>
#include <exception>
#include <string>

#include "agents/baragent/AZBConfig.h"
#include "agents/baragent/AZBDocument.h"
#include "agents/baragent/AZBIf.h"
#include "agents/baragent/export.h"
#include "agents/baragent/zb_module.h"
#include "common/agent_attributes.h"
#include "common/agent_slots.h"
#include "common/language_library.h"
#include "common/reg_helpers.h"
#include "platform/coding.h"

namespace zba {

// Plain statics: the library may be unloaded, and its state goes with it.
Module& M() {
  static Module m;
  return m;
}

namespace {

// The attribute names of every page, in this order.
const char* const kAttributeNames[] = {"subject", "title", "location", "url",
                                       "image",   "link",  "Host",     "Domain"};
constexpr uint32_t kAttributeNameCount = 8;

// The text of the page being read; without a link there is none to fetch.
int32_t FetchThroughLink(const OBJECT_HANDLE* handle, uint8_t* dest, uint32_t maximum,
                         uint32_t* got) {
  *got = 0;
  AZBIf* link = M().link.get();
  if (link == nullptr) return kLinkUnavailable;
  return link->ReadDocument(handle, dest, maximum, got);
}

const FetchBlockProc& Fetch() {
  static const FetchBlockProc fetch(FetchThroughLink);
  return fetch;
}

AZBDocument* Page(void* object) {
  return AZBDocument::IsQueued(object) ? static_cast<AZBDocument*>(object) : nullptr;
}

int32_t ReadPage(AZBDocument& page, uint8_t* buffer, uint32_t length, uint32_t* read) {
  return page.Read(buffer, length, read, Fetch());
}

int32_t SeekPage(AZBDocument& page, uint16_t origin, int32_t offset) {
  return page.Seek(origin, offset, Fetch());
}

// A read or seek whose call to the toolbar program raised: the link failed.
struct LinkFailures {
  template <class Slot>
  static int32_t Run(Slot&& slot) {
    try {
      return slot();
    } catch (const std::exception&) {
      return kRioCannotRead;
    }
  }
};

using PageSlots = tiv_cmn::OpenedObjectSlots<&Page, &ReadPage, &AZBDocument::ReadAttributes,
                                             &SeekPage, &AZBDocument::tell, LinkFailures>;

// The slots; slots 5-8 read the queued page.
struct BarAgent : PageSlots {
  static int32_t findFirstObjectHandle(const char*, HANDLE*, OBJECT_HANDLE*, uint32_t*) {
    ZBA_LOG("findFirstObjectHandle");
    return ERROR_NO_MORE_FILES;
  }

  static int32_t findNextObjectHandle(HANDLE, OBJECT_HANDLE*, uint32_t*) {
    ZBA_LOG("findNextObjectHandle!");
    return ERROR_NO_MORE_FILES;
  }

  static int32_t closeFindObjectHandle(HANDLE) {
    ZBA_LOG("closeFindObjectHandle");
    return 0;
  }

  static int32_t keepObject(OBJECT_HANDLE* handle, uint32_t docTime) {
    ZBA_LOG("keepObject");
    if (handle == nullptr) return 1;
    AZBConfig rule;
    return rule.Keep(handle, docTime);
  }

  static int32_t openObject(void** object, OBJECT_HANDLE* handle, uint32_t* docTime) {
    ZBA_LOG("openObject");
    AZBDocument* doc = handle != nullptr ? AZBDocument::Find(handle) : nullptr;
    if (doc == nullptr) {
      if (object != nullptr) *object = reinterpret_cast<void*>(-1);
      return ERROR_INVALID_HANDLE;
    }
    *object = doc;
    *docTime = doc->docTime();
    return 0;
  }

  static int32_t readObject(void* object, uint8_t* buffer, uint32_t length, uint32_t* read) {
    ZBA_LOG("readObject");
    return PageSlots::readObject(object, buffer, length, read);
  }

  static int32_t readObjectAttributes(void* object, uint8_t* buffer, uint32_t length,
                                      uint32_t* used, uint32_t* count) {
    ZBA_LOG("readObjectAttributes");
    return PageSlots::readObjectAttributes(object, buffer, length, used, count);
  }

  static int32_t getInfoObject(void*, uint32_t, void*) { return kRioFailed; }

  static int32_t closeObject(void*) {
    ZBA_LOG("closeObject");
    return 0;
  }

  static int32_t objectIndexStatus(OBJECT_HANDLE* handle, uint32_t status) {
    if (handle == nullptr) return ERROR_INVALID_HANDLE;
    AZBDocument::Remove(handle);
    AZBIf* link = M().link.get();
    if (link == nullptr) return kLinkUnavailable;
    try {
      return link->ObjectIndexStatus(handle, status);
    } catch (const std::exception&) {
      return kRioCannotRead;
    }
  }

  static int32_t getObjectIcon(OBJECT_HANDLE*, int32_t* icon, int32_t* second) {
    if (icon != nullptr) *icon = 0;
    if (second != nullptr) *second = 0;
    return 0;
  }

  static int32_t RunObject(OBJECT_HANDLE*) { return 0; }

  // The buffer holds eight u32 offsets from its start, then the names.
  static int32_t getAttributeNames(char* buffer, uint32_t size, uint32_t* needed, uint32_t* count) {
    return WriteAttributeNames(kAttributeNames, kAttributeNameCount, buffer, size, needed, count)
               ? 0
               : ERROR_INSUFFICIENT_BUFFER;
  }

  static int32_t getDebugFlag() { return M().log_switch.load(); }

  static void setDebugFlag(int32_t on) {
    M().log_switch = on;
    AZBIf* link = M().link.get();
    if (link == nullptr) return;
    try {
      link->SetHubLogFlag(on);
    } catch (const std::exception&) {
      // The switch is set here; the toolbar program keeps its own.
    }
  }

  static int32_t terminateAgent() {
    Module& m = M();
    std::lock_guard<std::mutex> l(m.mu);
    if (m.init_count == 0) return 0;
    if (--m.init_count > 0) return 0;
    m.link.reset();
    m.config.reset();
    AZBDocument::DestroyAll();
    Strings().Detach();
    ZBA_LOG("TIV_ZBA terminating.");
    return 0;
  }
};

void FillOut(AGENT_INIT_OUT* out) {
  out->vectors = &tiv_cmn::AgentSlots<BarAgent>::vectors;
  out->displayName = String(kStrDisplayName);
  out->agentVersion = 0x10001;
  out->reserved1 = 1;
  out->reserved2 = 0;
}

}  // namespace
}  // namespace zba

extern "C" TIV_ZBA_EXPORT int32_t initAgent(AGENT_INIT_IN* in, AGENT_INIT_OUT* out) {
  using namespace zba;
  if (in == nullptr || out == nullptr) return ERROR_INVALID_HANDLE;
  Module& m = M();
  try {
    std::lock_guard<std::mutex> l(m.mu);
    if (m.init_count++ > 0) {
      FillOut(out);
      ZBA_LOG("TIV_ZBA initialising!");
      ZBA_LOG("TIV_ZBA initialisation complete");
      return 0;
    }
    m.index_object = in->indexObjectProc;
    m.agent_type = in->agentType;
    m.log_proc = in->logProc;
    ZBA_LOG("TIV_ZBA initialising!");
    m.language = in->language != nullptr ? in->language : "";
    ZBA_LOG("Language string: %s", m.language.c_str());
    tiv_cmn::LoadModuleLanguage(Strings(), "TIV_ZBA", m.language);
    if (in->clientType == TIVClientIndexer || in->clientType == TIVClientReserved) {
      m.link = std::make_unique<AZBIf>();
      m.config = std::make_unique<AZBConfig>();
    }
    FillOut(out);
    ZBA_LOG("TIV_ZBA initialisation complete");
    return 0;
  } catch (const std::exception&) {
    std::lock_guard<std::mutex> l(m.mu);
    m.link.reset();
    m.config.reset();
    m.init_count = 0;
    return ERROR_NOT_ENOUGH_MEMORY;
  }
}
