// The mail-file agent's entry point initAgent and its 22-slot tables.
//
// Slots carry no agent argument, so each agent key a process loads gets a
// table of its own: kMaxAgents tables of the same procedures, the n-th
// bound to the n-th agent object. initAgent under a key already loaded
// hands out that key's table again (keys compare without regard to case,
// as the settings store's do); terminateAgent of a table deletes its agent
// when it has balanced every initAgent of that key. A key that names none
// of the four mail programs, or one more key than there are tables, fails
// initAgent.
//
// Opened messages are CMailMsg objects; every slot that takes one checks
// that it is a live object of this library with its signature before
// touching it (kRioBadObject otherwise), since the pointer comes from the
// caller.
#include <array>
#include <memory>
#include <mutex>
#include <new>
#include <set>
#include <string>
#include <utility>

#include "agents/mailfile/CMHAgent.h"
#include "agents/mailfile/CMailMsg.h"
#include "agents/mailfile/export.h"
#include "agents/mailfile/mail_log.h"
#include "agents/mailfile/mail_texts.h"
#include "common/ACDR.h"
#include "common/agent_contract.h"
#include "common/agent_slots.h"
#include "common/language_library.h"
#include "platform/mfc/CString.h"
#include "platform/shell/system_image_list.h"

namespace mailfile {
namespace {

constexpr int kMaxAgents = 8;
// A name of the mail message's type ("message/rfc822").
constexpr char kMessageName[] = "message.eml";

struct AgentSlot {
  std::string key;
  int count = 0;
  std::shared_ptr<CMHAgent> agent;
};

struct Module {
  std::mutex mu;
  std::array<AgentSlot, kMaxAgents> slots;  // guarded by mu
  std::set<const void*> objects;            // guarded by mu: live opened messages
  bool log_set = false;                     // guarded by mu
};

Module& M() {
  static Module module;
  return module;
}

// True when no slot holds an agent: the language library is attached by
// the first agent and freed with the last. REQUIRES: M().mu held.
bool NoAgentLoaded() {
  for (const AgentSlot& slot : M().slots) {
    if (slot.count > 0) return false;
  }
  return true;
}

std::shared_ptr<CMHAgent> AgentOf(int n) {
  std::lock_guard<std::mutex> lock(M().mu);
  return M().slots[n].agent;
}

// The opened message `object`, or null (logged) when it is none of ours.
CMailMsg* Lookup(void* object) {
  Module& m = M();
  std::lock_guard<std::mutex> lock(m.mu);
  if (m.objects.count(object) == 0) {
    MF_LOG("Bad signature: 0x%X", 0u);
    return nullptr;
  }
  auto* message = static_cast<CMailMsg*>(object);
  if (message->signature() != CMailMsg::kSignature) {
    MF_LOG("Bad signature: 0x%X", message->signature());
    return nullptr;
  }
  return message;
}

struct MessageIcons {
  int32_t small_icon = 0;
  int32_t large_icon = 0;
};

// The system image list indexes of a mail message's type, asked of the
// shell once by a name of that type; 0 where the shell has none.
MessageIcons AskMessageIcons() {
  MessageIcons icons;
  SHFILEINFO info{};
  constexpr UINT kByName = SHGFI_SYSICONINDEX | SHGFI_USEFILEATTRIBUTES;
  if (SHGetFileInfo(kMessageName, FILE_ATTRIBUTE_NORMAL, &info, sizeof info,
                    kByName | SHGFI_LARGEICON) != 0)
    icons.large_icon = info.iIcon;
  if (SHGetFileInfo(kMessageName, FILE_ATTRIBUTE_NORMAL, &info, sizeof info,
                    kByName | SHGFI_SMALLICON) != 0)
    icons.small_icon = info.iIcon;
  return icons;
}

// The slots every agent object shares; slots 5-8 read the opened CMailMsg.
struct SharedSlots
    : tiv_cmn::OpenedObjectSlots<&Lookup, &CMailMsg::read, &CMailMsg::writeAttributes,
                                 &CMailMsg::seek, &CMailMsg::tell> {
  static int32_t getInfoObject(void*, uint32_t, void*) { return kRioFailed; }

  static int32_t closeObject(void* object) {
    MF_LOG("closeObject");
    Module& m = M();
    std::unique_ptr<CMailMsg> message;
    {
      std::lock_guard<std::mutex> lock(m.mu);
      if (m.objects.count(object) == 0) return kRioBadObject;
      m.objects.erase(object);
      message.reset(static_cast<CMailMsg*>(object));
    }
    return 0;
  }

  static int32_t objectIndexStatus(OBJECT_HANDLE*, uint32_t) { return 0; }

  // Every object of this agent is a mail message, of every program alike: the
  // handle is not looked at.
  static int32_t getObjectIcon(OBJECT_HANDLE*, int32_t* small_icon, int32_t* large_icon) {
    MF_LOG("getObjectIcon called");
    static const MessageIcons icons = AskMessageIcons();
    if (small_icon != nullptr) *small_icon = icons.small_icon;
    if (large_icon != nullptr) *large_icon = icons.large_icon;
    return 0;
  }

  static int32_t getAttributeNames(char* buffer, uint32_t size, uint32_t* needed, uint32_t* count) {
    return CMHAgent::getAttributeNames(buffer, size, needed, count);
  }

  static int32_t getDebugFlag() { return g_log.Debug() ? 1 : 0; }
  static void setDebugFlag(int32_t on) { g_log.SetDebug(on != 0); }
};

// The slots bound to agent object N.
template <int N>
struct Table : SharedSlots {
  static int32_t findFirstObjectHandle(const char*, HANDLE* find, OBJECT_HANDLE* buffer,
                                       uint32_t* docTime) {
    auto agent = AgentOf(N);
    return agent ? agent->findFirst(find, buffer, docTime) : ERROR_NO_MORE_FILES;
  }
  static int32_t findNextObjectHandle(HANDLE find, OBJECT_HANDLE* buffer, uint32_t* docTime) {
    auto agent = AgentOf(N);
    return agent ? agent->findNext(find, buffer, docTime) : ERROR_INVALID_HANDLE;
  }
  static int32_t closeFindObjectHandle(HANDLE find) {
    auto agent = AgentOf(N);
    return agent ? agent->closeFind(find) : 0;
  }
  static int32_t keepObject(OBJECT_HANDLE* handle, uint32_t) {
    auto agent = AgentOf(N);
    return agent ? agent->keepObject(handle) : 0;
  }
  static int32_t openObject(void** object, OBJECT_HANDLE* handle, uint32_t* docTime) {
    auto agent = AgentOf(N);
    if (!agent) return kRioFailed;
    void* opened = nullptr;
    const int32_t rc = agent->openObject(&opened, handle, docTime);
    if (rc == 0) {
      try {
        std::lock_guard<std::mutex> lock(M().mu);
        M().objects.insert(opened);
      } catch (const std::bad_alloc&) {
        delete static_cast<CMailMsg*>(opened);
        return ERROR_NOT_ENOUGH_MEMORY;
      }
    }
    if (rc == 0 || opened != nullptr) *object = opened;
    return rc;
  }
  static int32_t propPageInit(HWND parent, const char*, HWND* page) {
    auto agent = AgentOf(N);
    return agent ? agent->propPageInit(parent, page) : ERROR_INVALID_HANDLE;
  }
  static int32_t propPageValidate(int32_t save) {
    auto agent = AgentOf(N);
    return agent ? agent->propPageValidate(save) : 1;
  }
  static void propPageDestroy() {
    if (auto agent = AgentOf(N)) agent->propPageDestroy();
  }
  static void propPageActivate() {
    if (auto agent = AgentOf(N)) agent->propPageActivate();
  }
  static int32_t RunObject(OBJECT_HANDLE* handle) {
    auto agent = AgentOf(N);
    return agent ? agent->RunObject(handle) : CMHAgent::kNotOpened;
  }
  static int32_t terminateAgent() {
    std::shared_ptr<CMHAgent> dropped;
    std::lock_guard<std::mutex> lock(M().mu);
    AgentSlot& slot = M().slots[N];
    if (slot.count > 0 && --slot.count == 0) {
      dropped = std::move(slot.agent);
      slot.key.clear();
      if (NoAgentLoaded()) MailStrings().Detach();
    }
    return 0;
  }
};

template <int... N>
constexpr std::array<AGENT_VECTORS*, sizeof...(N)> MakeTables(std::integer_sequence<int, N...>) {
  return {&tiv_cmn::AgentSlots<Table<N>>::vectors...};
}

const std::array<AGENT_VECTORS*, kMaxAgents> kTables =
    MakeTables(std::make_integer_sequence<int, kMaxAgents>());

}  // namespace
}  // namespace mailfile

extern "C" TIV_MHMAIL_EXPORT int32_t initAgent(AGENT_INIT_IN* in, AGENT_INIT_OUT* out) {
  using namespace mailfile;
  if (in == nullptr || out == nullptr || in->agentKey == nullptr) return 1;
  Module& m = M();
  try {
    const std::string key = in->agentKey;
    const std::string language = in->language != nullptr ? in->language : "EN";
    std::lock_guard<std::mutex> lock(m.mu);
    if (!m.log_set) {
      g_log.SetProc(in->logProc);
      m.log_set = true;
    }
    if (NoAgentLoaded()) tiv_cmn::LoadModuleLanguage(MailStrings(), "TIV_MHMAIL", language);
    int n = -1;
    for (int i = 0; i < kMaxAgents && n < 0; ++i) {
      if (m.slots[i].count > 0 && CString(m.slots[i].key).CompareNoCase(key.c_str()) == 0) n = i;
    }
    if (n < 0) {
      for (int i = 0; i < kMaxAgents && n < 0; ++i) {
        if (m.slots[i].count == 0) n = i;
      }
      if (n < 0) return 1;
      std::unique_ptr<CMHAgent> agent = AgentForKey(key, language);
      if (!agent) {
        MF_LOG("initAgent: %s names no mail program", key.c_str());
        if (NoAgentLoaded()) MailStrings().Detach();
        return 1;
      }
      m.slots[n].key = key;
      m.slots[n].agent = std::move(agent);
    }
    ++m.slots[n].count;
    out->vectors = kTables[n];
    out->displayName = m.slots[n].agent->init(key);
    out->agentVersion = 0x10001;
    out->reserved1 = 1;
    out->reserved2 = 1;
    return 0;
  } catch (const std::bad_alloc&) {
    return 8;
  }
}
