// TIV_MAPI.so: the MAPI agent's entry table, module state, the walk of
// every indexed profile, the slots that read one object, the settings page
// and showing.
//
// The state (worker, registry object) is made by the first reference and
// torn down by the last release or a forced one; every holder keeps its own
// reference to the worker, so an object opened before a forced release
// still reads. Opened objects and finds are looked up in a set before use,
// so a stale or foreign pointer is answered kRioBadObject (a find: 6) and
// never dereferenced.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <string>

#include "agents/mapi/agent/CEnumNode.h"
#include "agents/mapi/agent/CFindObjectHandle.h"
#include "agents/mapi/agent/CMAPIRegistry.h"
#include "agents/mapi/agent/CMyMessageSite.h"
#include "agents/mapi/agent/CMyStream.h"
#include "agents/mapi/agent/CMyViewContext.h"
#include "agents/mapi/agent/CPropPage.h"
#include "agents/mapi/agent/MapiError.h"
#include "agents/mapi/agent/agent_log.h"
#include "agents/mapi/agent/object_icon.h"
#include "agents/mapi/agent/object_identity.h"
#include "agents/mapi/agent/show_object.h"
#include "agents/mapi/agent/streams.h"
#include "agents/mapi/load_step.h"
#include "agents/mapi/mapi_strings.h"
#include "agents/mapi/message_form.h"
#include "agents/mapi/rfc822_message.h"
#include "common/ACDR.h"
#include "common/CCustomExtension.h"
#include "common/agent_attributes.h"
#include "common/agent_contract.h"
#include "common/agent_slots.h"
#include "common/language_library.h"
#include "common/reg_helpers.h"
#include "platform/coding.h"
#include "platform/controls/message_box.h"
#include "platform/windows/message.h"
#include "platform/windows/person.h"

#define TIV_MAPI_EXPORT __attribute__((visibility("default")))

namespace mapi_agent {
namespace {

constexpr uint32_t kTag = 0xBADC0DE;
constexpr const char* kAttributeNames[] = {"title",    "to",           "from",   "custom",
                                           "cc",       "conversation", "topic",  "recipient",
                                           "location", "author",       "subject"};
constexpr uint32_t kAttributeNameCount = 11;

struct OpenedObject {
  // The text, made at the first read, seek or tell: an object opened for
  // its date and closed unread (the indexer finds it unchanged) costs no
  // body copy and no attachment's decoding or conversion.
  MapiRef<IStream> stream;
  bool stream_made = false;
  uint32_t tag = kTag;
  ObjectIdentity identity;
  std::shared_ptr<CFindObjectHandle> worker;
};

// One find: the worker and settings it walks with, the current profile's
// node tree, and an object refused for a small buffer, handed out again by
// the next call.
struct FindContext {
  std::shared_ptr<CFindObjectHandle> worker;
  std::shared_ptr<CMAPIRegistry> registry;
  std::string root;  // kept, not used: every find walks all profiles
  std::unique_ptr<CSessionNode> node;
  Item held;
};

struct AgentState {
  std::mutex mu;
  uint32_t references = 0;                    // guarded by mu
  int mapi_available = 0;                     // guarded by mu
  std::shared_ptr<CFindObjectHandle> worker;  // guarded by mu
  std::shared_ptr<CMAPIRegistry> registry;    // guarded by mu
  std::string key_path;
};

struct Module {
  std::mutex mu;
  int init_count = 0;                                      // guarded by mu
  std::unique_ptr<CCustomExtension> host;                  // guarded by mu
  std::shared_ptr<AgentState> state;                       // guarded by mu
  std::map<void*, std::shared_ptr<OpenedObject>> objects;  // guarded by mu
  std::map<void*, std::unique_ptr<FindContext>> finds;     // guarded by mu
  // The settings page, from slot 12 to slot 14; used on the UI thread only.
  std::unique_ptr<CPropPage> page;
};

Module& M() {
  static Module module;
  return module;
}

std::shared_ptr<AgentState> State() {
  std::lock_guard<std::mutex> lock(M().mu);
  return M().state;
}

void Init(AgentState& s) {
  MapiRef<IProfAdmin> admin;
  MapiRef<IMAPITable> table;
  ULONG count = 0;
  s.mapi_available = SUCCEEDED(MAPIAdminProfiles(0, admin.put())) &&
                     SUCCEEDED(admin->GetProfileTable(0, table.put())) &&
                     SUCCEEDED(table->GetRowCount(0, &count)) && count > 0;
  if (!s.mapi_available) return;
  CCustomExtension* host = nullptr;
  {
    std::lock_guard<std::mutex> lock(M().mu);
    host = M().host.get();
  }
  s.worker = std::make_shared<CFindObjectHandle>(host);
  MA_LOG("Initialising global class.  m_pFindObject: 0x%lx",
         static_cast<unsigned long>(reinterpret_cast<uintptr_t>(s.worker.get())));
  s.registry = std::make_shared<CMAPIRegistry>(s.worker.get());
  if (!s.key_path.empty()) s.registry->SetKey(s.key_path);
}

void Uninit(AgentState& s) {
  // Sessions go now; holders of the worker log on again when they need to.
  if (s.worker) {
    s.worker->LogOff();
    s.worker->registry = nullptr;
  }
  s.worker.reset();
  s.registry.reset();
  s.mapi_available = 0;
}

// Returns the worker when MAPI is available.
std::shared_ptr<CFindObjectHandle> StateAddRef(AgentState& s) {
  std::lock_guard<std::mutex> lock(s.mu);
  if (++s.references == 1) Init(s);
  return s.worker;
}

void StateRelease(AgentState& s) {
  std::lock_guard<std::mutex> lock(s.mu);
  if (s.references == 0) return;
  if (--s.references == 0) Uninit(s);
}

void StateReleaseAll(AgentState& s) {
  std::lock_guard<std::mutex> lock(s.mu);
  if (s.references == 0) return;
  Uninit(s);
  s.references = 0;
}

std::shared_ptr<OpenedObject> Lookup(void* object) {
  std::lock_guard<std::mutex> lock(M().mu);
  const auto it = M().objects.find(object);
  if (it == M().objects.end() || it->second->tag != kTag) return nullptr;
  return it->second;
}

constexpr int32_t kNoMore = ERROR_NO_MORE_FILES;

// The next accepted object of the walk, moving on to the next profile when
// one is done.
HRESULT NextObject(FindContext& find, Item* item) {
  if (find.held) {
    *item = std::move(find.held);
    return S_OK;
  }
  for (;;) {
    while (!find.node || find.node->IsDone()) {
      find.node.reset();
      const HRESULT hr = find.registry->NextRoot(&find.node);
      if (hr != S_OK) return hr;
    }
    Item next;
    const HRESULT hr = find.node->GetNext(&next);
    if (hr != S_OK) return hr;
    if (find.registry->AcceptObject(*next)) {
      *item = std::move(next);
      return S_OK;
    }
  }
}

// Hands `item` out into `buffer`: 0, or 122 with the size needed, the item
// then kept for the next call.
int32_t HandOut(FindContext& find, Item item, OBJECT_HANDLE* buffer, uint32_t* doc_time) {
  const int32_t rc = WriteHandle(*item, buffer);
  if (rc != 0) {
    find.held = std::move(item);
    return rc;
  }
  uint32_t time = 0;
  find.worker->GetMessageDate(*item, &time);
  if (doc_time != nullptr) *doc_time = time;
  return 0;
}

std::unique_ptr<FindContext> TakeFind(HANDLE find) {
  std::lock_guard<std::mutex> lock(M().mu);
  const auto it = M().finds.find(find);
  if (it == M().finds.end()) return nullptr;
  auto context = std::move(it->second);
  M().finds.erase(it);
  return context;
}

FindContext* LookupFind(HANDLE find) {
  std::lock_guard<std::mutex> lock(M().mu);
  const auto it = M().finds.find(find);
  return it == M().finds.end() ? nullptr : it->second.get();
}

// The opened object's text stream, made at its first use: the message's or
// attachment's text, an empty stream when it has none.
// Throws std::bad_alloc and MapiError as the worker does.
IStream* TextStream(OpenedObject& opened) {
  if (!opened.stream_made) {
    IStream* text = nullptr;
    opened.worker->GetMessageStream(opened.identity, &text);
    opened.stream = MapiRef<IStream>(text);
    STATSTG stat{};
    if (!opened.stream || FAILED(opened.stream->Stat(&stat, STATFLAG_NONAME)) || stat.cbSize == 0) {
      opened.stream = MapiRef<IStream>(CMyStream::Create(""));
    }
    opened.stream_made = true;
  }
  return opened.stream.get();
}

// Runs `use` on the text stream; a stream that cannot be made fails the
// call as an unreadable object's would.
template <class F>
int32_t WithText(OpenedObject& opened, F use) {
  try {
    return use(TextStream(opened));
  } catch (const std::bad_alloc&) {
    return ERROR_NOT_ENOUGH_MEMORY;
  } catch (const MapiError& e) {
    MA_LOG("reading an object: %s: 0x%x", e.what(), static_cast<unsigned>(e.hr()));
    return kRioFailed;
  }
}

// Slots 5-8 on an opened object: its text stream and its attributes.
int32_t ReadFromText(IStream* stream, uint8_t* buffer, uint32_t length, uint32_t* read) {
  ULONG n = 0;
  const HRESULT hr = length == 0 ? S_OK : stream->Read(buffer, length, &n);
  if (hr == E_OUTOFMEMORY) return ERROR_NOT_ENOUGH_MEMORY;
  if (hr != S_OK) {
    if (read != nullptr) *read = 0;
    return hr;
  }
  if (read != nullptr) *read = n;
  return length > 0 && n == 0 ? kRioEndOfData : 0;
}

int32_t ReadText(OpenedObject& opened, uint8_t* buffer, uint32_t length, uint32_t* read) {
  if (read != nullptr) *read = 0;
  return WithText(opened, [&](IStream* stream) -> int32_t {
    return ReadFromText(stream, buffer, length, read);
  });
}

int32_t WriteAttributes(OpenedObject& opened, uint8_t* buffer, uint32_t length, uint32_t* used,
                        uint32_t* count) {
  AttributeList set;
  const HRESULT hr = opened.worker->GetObjectAttributes(opened.identity, &set);
  if (hr == MAPI_E_NOT_FOUND) return kRioObjectGone;
  if (hr != S_OK) return hr;
  ACDR record(buffer, length, 0, 1, 0);
  record.writeULong(static_cast<uint32_t>(set.size()));
  for (const auto& [name, value] : set) {
    record << name.c_str();
    record << value.c_str();
    record.writeULong(1);
  }
  *count = static_cast<uint32_t>(set.size());
  *used = record.getUsed();
  return *used > length ? kRioBufferTooSmall : 0;
}

// A seek the stream refuses is reported, not taken as done.
int32_t SeekText(OpenedObject& opened, uint16_t origin, int32_t offset) {
  if (origin > STREAM_SEEK_END) return kRioBadObject;
  return WithText(opened, [&](IStream* stream) -> int32_t {
    return FAILED(stream->Seek(offset, origin, nullptr)) ? kRioBadSeek : 0;
  });
}

int32_t TellText(OpenedObject& opened, uint32_t* position) {
  *position = 0;
  return WithText(opened, [&](IStream* stream) -> int32_t {
    STATSTG stat{};
    uint64_t at = 0;
    if (SUCCEEDED(stream->Stat(&stat, STATFLAG_NONAME)) && stat.cbSize != 0) {
      stream->Seek(0, STREAM_SEEK_CUR, &at);
    }
    *position = static_cast<uint32_t>(at);
    return 0;
  });
}

// The slots that find and read objects, with the helpers that only they
// use; slots 5-8 read the opened object.
struct MapiObjectSlots
    : tiv_cmn::OpenedObjectSlots<&Lookup, &ReadText, &WriteAttributes, &SeekText, &TellText> {
  static int32_t findFirstObjectHandle(const char* root, HANDLE* find, OBJECT_HANDLE* buffer,
                                       uint32_t* doc_time) {
    if (find == nullptr || buffer == nullptr) return ERROR_INVALID_PARAMETER;
    *find = reinterpret_cast<HANDLE>(-1);
    auto state = State();
    if (!state) return kNoMore;
    auto context = std::make_unique<FindContext>();
    {
      auto worker = StateAddRef(*state);
      std::lock_guard<std::mutex> lock(state->mu);
      context->worker = worker;
      context->registry = state->registry;
    }
    if (!context->worker || !context->registry) {
      StateReleaseAll(*state);
      return kNoMore;
    }
    try {
      // A message is loaded for its row, its identity and its date: one
      // look at its file.
      mapi::LoadStep step;
      context->root = root != nullptr ? root : "";
      MA_LOG("Retrieving the first MAPI object");
      HRESULT hr = context->registry->FirstRoot(&context->node);
      Item item;
      if (hr == S_OK) hr = NextObject(*context, &item);
      if (hr != S_OK) {
        context.reset();
        // Nothing is held past a failed start.
        if (hr == kNoMore) {
          StateReleaseAll(*state);
        } else {
          StateRelease(*state);
        }
        return hr;
      }
      const int32_t rc = HandOut(*context, std::move(item), buffer, doc_time);
      if (rc != 0) {
        // The caller grows its buffer and starts the find again: this one
        // ends here, so that it holds nothing.
        context.reset();
        StateRelease(*state);
        return rc;
      }
      std::lock_guard<std::mutex> lock(M().mu);
      *find = context.get();
      M().finds.emplace(context.get(), std::move(context));
      return 0;
    } catch (const std::bad_alloc&) {
      context.reset();
      StateRelease(*state);
      return ERROR_NOT_ENOUGH_MEMORY;
    }
  }

  static int32_t findNextObjectHandle(HANDLE find, OBJECT_HANDLE* buffer, uint32_t* doc_time) {
    FindContext* context = LookupFind(find);
    if (context == nullptr) return ERROR_INVALID_HANDLE;
    if (buffer == nullptr) return ERROR_INVALID_PARAMETER;
    auto state = State();
    if (!state) return kNoMore;
    if (!StateAddRef(*state)) {
      StateRelease(*state);
      return kNoMore;
    }
    try {
      // One look at each message file, as in the first find.
      mapi::LoadStep step;
      Item item;
      HRESULT hr = NextObject(*context, &item);
      if (hr == S_OK) hr = HandOut(*context, std::move(item), buffer, doc_time);
      StateRelease(*state);
      return hr;
    } catch (const std::bad_alloc&) {
      StateRelease(*state);
      return ERROR_NOT_ENOUGH_MEMORY;
    }
  }

  static int32_t closeFindObjectHandle(HANDLE find) {
    TakeFind(find).reset();
    if (auto state = State()) StateReleaseAll(*state);
    return 0;
  }

  static int32_t keepObject(OBJECT_HANDLE* handle, uint32_t) {
    auto state = State();
    if (!state) return 0;
    std::shared_ptr<CFindObjectHandle> worker;
    {
      std::lock_guard<std::mutex> lock(state->mu);
      if (state->references == 0) {
        state->references = 1;  // dropped by the next forced release
        Init(*state);
      }
      worker = state->worker;
    }
    const auto identity = ParseHandle(handle);
    if (!identity || !worker) return 0;
    uint32_t time = 0;
    try {
      // Kept while a time can be read: the message opens. It is not read.
      return worker->GetMessageDate(*identity, &time, kMapiTimesOnly) == S_OK ? 1 : 0;
    } catch (const std::bad_alloc&) {
      return 0;
    }
  }

  static int32_t openObjectImpl(void** object, OBJECT_HANDLE* handle, uint32_t* doc_time) {
    *object = reinterpret_cast<void*>(-1);
    auto identity = ParseHandle(handle);
    if (!identity) return ERROR_INVALID_HANDLE;
    auto state = State();
    if (!state) return ERROR_FILE_NOT_FOUND;
    auto worker = StateAddRef(*state);
    if (!worker) {
      StateRelease(*state);
      return ERROR_FILE_NOT_FOUND;
    }
    try {
      auto opened = std::make_shared<OpenedObject>();
      opened->identity = std::move(*identity);
      opened->worker = worker;
      uint32_t time = 0;
      if (worker->GetMessageDate(opened->identity, &time) != S_OK) {
        StateRelease(*state);
        return ERROR_FILE_NOT_FOUND;
      }
      {
        std::lock_guard<std::mutex> lock(M().mu);
        M().objects.emplace(opened.get(), opened);
      }
      if (doc_time != nullptr) *doc_time = time;
      *object = opened.get();
      return 0;
    } catch (const std::bad_alloc&) {
      StateRelease(*state);
      return ERROR_NOT_ENOUGH_MEMORY;
    } catch (const MapiError& e) {
      // Skipped as an unreadable message is.
      MA_LOG("openObject: %s: 0x%x", e.what(), static_cast<unsigned>(e.hr()));
      StateRelease(*state);
      return ERROR_FILE_NOT_FOUND;
    }
  }

  static int32_t openObject(void** object, OBJECT_HANDLE* handle, uint32_t* doc_time) {
    if (object == nullptr) return ERROR_INVALID_PARAMETER;
    return openObjectImpl(object, handle, doc_time);
  }

  static int32_t getInfoObject(void*, uint32_t, void*) { return kNoObjectInfo; }

  static int32_t closeObject(void* object) {
    std::shared_ptr<OpenedObject> opened;
    {
      std::lock_guard<std::mutex> lock(M().mu);
      const auto it = M().objects.find(object);
      if (it == M().objects.end()) return kRioBadObject;
      opened = std::move(it->second);
      M().objects.erase(it);
    }
    opened->stream.reset();  // a converted copy is removed here
    opened.reset();
    if (auto state = State()) StateRelease(*state);
    return 0;
  }

  // The extension of an attachment whose handle carries none, read from the
  // attachment itself ("msg" for an embedded message); "" when it has none or
  // cannot be opened.
  static std::string OpenedAttachmentExtension(const ObjectIdentity& identity) {
    auto state = State();
    if (!state) return std::string();
    struct Reference {
      AgentState& state;
      ~Reference() { StateRelease(state); }
    };
    auto worker = StateAddRef(*state);
    Reference reference{*state};
    MapiRef<IMAPISession> session;
    MapiRef<IAttach> attach;
    if (!worker || FAILED(worker->GetSession(identity.name, session.put())) ||
        FAILED(worker->GetAttachmentInterface(session.get(), identity.entryId, identity.extra,
                                              attach.put())))
      return std::string();
    return GetExtensionName(attach.get());
  }

  // 0 with the indexes, or 8 (both 0) for a handle that cannot be parsed.
  static int32_t getObjectIcon(OBJECT_HANDLE* handle, int32_t* large, int32_t* small) {
    if (large == nullptr || small == nullptr) return ERROR_INVALID_PARAMETER;
    *large = *small = 0;
    try {
      const auto identity = handle != nullptr ? ParseHandle(handle) : std::nullopt;
      if (!identity) return ERROR_NOT_ENOUGH_MEMORY;
      ObjectIcons icons;
      if (identity->kind == kKindMessage) {
        icons = MessageIcons();
      } else if (!identity->extension.empty()) {
        icons = AttachmentIcons(identity->extension);
      } else {
        icons = AttachmentIcons(OpenedAttachmentExtension(*identity));
      }
      *large = icons.large;
      *small = icons.small;
      return 0;
    } catch (const std::bad_alloc&) {
      *large = *small = 0;
      return ERROR_NOT_ENOUGH_MEMORY;
    }
  }
};

constexpr mapi::MapiText kNoMapiText{mapi::kStrNoMapi};
constexpr mapi::MapiText kDisplayObjectCaption{mapi::kStrDisplayObjectCaption};

int32_t RunMapiObject(OBJECT_HANDLE* handle) {
  auto state = State();
  if (!state) return ERROR_FILE_NOT_FOUND;
  auto worker = StateAddRef(*state);
  if (!worker) {
    MessageBox(0, kNoMapiText, kDisplayObjectCaption, MB_OK);
    StateRelease(*state);
    return ERROR_FILE_NOT_FOUND;
  }
  int32_t result = 13;  // not an object of ours
  try {
    const auto identity = handle != nullptr ? ParseHandle(handle) : std::nullopt;
    if (identity) result = ShowIdentity(worker.get(), *identity);
  } catch (const std::bad_alloc&) {
    result = ERROR_NOT_ENOUGH_MEMORY;
  }
  if (result == 0) {
    // The caller returns once the person closed every form this opened:
    // while a site or view context lives, a form is open.
    while (CMyMessageSite::Live() > 0 || CMyViewContext::Live() > 0) {
      // Here no form's handler runs: the windows of forms closed so far
      // go now, so that no view still shows a closed reply beside the
      // message's form that stays open.
      mapi::ReleaseClosedForms();
      MSG msg;
      if (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
          PostQuitMessage(static_cast<INT>(msg.wParam));
          break;
        }
        TranslateMessage(&msg);
        DispatchMessage(&msg);
        continue;
      }
      // Registered before the check, so that the end of watching wakes us.
      lumora::PersonWait wait;
      if (!lumora::PersonWatching()) {
        // Nobody is left to close the forms: they close now. Objects that
        // no form of ours holds do not keep the caller waiting.
        if (!mapi::CloseOpenForms()) break;
        continue;
      }
      lumora::WaitMessageOrPerson();
    }
    mapi::ReleaseClosedForms();
  }
  if (result == ERROR_FILE_NOT_FOUND) {
    const std::string text = std::string(mapi::MapiString(mapi::kStrCannotActivate)) + "\n\n" +
                             mapi::MapiString(mapi::kStrCheckObject);
    MessageBox(0, text.c_str(), kDisplayObjectCaption, MB_OK | MB_ICONEXCLAMATION);
  }
  StateRelease(*state);
  return result;
}
// The settings page (slots 12-15) and the agent's life; running an object
// (slot 17) waits for the forms it opened, in RunMapiObject.
struct MapiAgent : MapiObjectSlots {
  static int32_t RunObject(OBJECT_HANDLE* handle) { return RunMapiObject(handle); }
  // The settings page holds a state reference from slot 12 to slot 14.
  static int32_t propPageInit(HWND parent, const char*, HWND* page) {
    if (page != nullptr) *page = 0;
    auto state = State();
    if (!state) return ERROR_INVALID_HANDLE;
    try {
      StateAddRef(*state);
      std::shared_ptr<CMAPIRegistry> registry;
      {
        std::lock_guard<std::mutex> lock(state->mu);
        if (state->mapi_available) registry = state->registry;
      }
      auto made = std::make_unique<CPropPage>(registry);
      made->Create(parent, true);
      if (page != nullptr) *page = made->hwnd();
      std::unique_ptr<CPropPage> old;
      {
        std::lock_guard<std::mutex> lock(M().mu);
        old = std::move(M().page);
        M().page = std::move(made);
      }
      if (old) StateRelease(*state);
      return 0;
    } catch (const std::bad_alloc&) {
      StateRelease(*state);
      return ERROR_NOT_ENOUGH_MEMORY;
    }
  }

  static CPropPage* Page() {
    std::lock_guard<std::mutex> lock(M().mu);
    return M().page.get();
  }

  static int32_t propPageValidate(int32_t save) {
    CPropPage* page = Page();
    if (page == nullptr) return 0;
    try {
      return page->Validate(save != 0);
    } catch (const std::bad_alloc&) {
      return 0;
    }
  }

  static void propPageDestroy() {
    std::unique_ptr<CPropPage> page;
    {
      std::lock_guard<std::mutex> lock(M().mu);
      page = std::move(M().page);
    }
    if (!page) return;
    page.reset();
    if (auto state = State()) StateRelease(*state);
  }

  static void propPageActivate() {
    CPropPage* page = Page();
    auto state = State();
    bool available = false;
    if (state) {
      std::lock_guard<std::mutex> lock(state->mu);
      available = state->mapi_available != 0;
    }
    if (!available) {
      MessageBox(0, kNoMapiText, mapi::MapiString(mapi::kStrConfigureCaption), MB_OK);
    }
    if (page == nullptr) return;
    try {
      page->Refresh();
    } catch (const std::bad_alloc&) {
      MA_LOG("propPageActivate: out of memory");
    }
  }

  static int32_t getAttributeNames(char* buffer, uint32_t size, uint32_t* needed, uint32_t* count) {
    *count = kAttributeNameCount;
    return WriteAttributeNames(kAttributeNames, kAttributeNameCount, buffer, size, needed, count)
               ? 0
               : ERROR_INSUFFICIENT_BUFFER;
  }

  static int32_t getDebugFlag() { return g_log.Debug() ? 1 : 0; }
  static void setDebugFlag(int32_t on) { g_log.SetDebug(on != 0); }

  static int32_t terminateAgent() {
    std::shared_ptr<AgentState> state;
    std::unique_ptr<CCustomExtension> host;
    {
      std::lock_guard<std::mutex> lock(M().mu);
      if (M().init_count == 0 || --M().init_count > 0) return 0;
      state = std::move(M().state);
    }
    if (state) StateReleaseAll(*state);
    state.reset();
    {
      std::lock_guard<std::mutex> lock(M().mu);
      if (M().init_count == 0) {
        host = std::move(M().host);
        mapi::MapiStrings().Detach();
      }
    }
    MAPIUninitialize();
    return 0;
  }
};

bool InConverterProcess() {
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  std::string line((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return Upper(line).find("TIV_QUILL") != std::string::npos;
}

void FillOut(AGENT_INIT_OUT* out) {
  out->vectors = &tiv_cmn::AgentSlots<MapiAgent>::vectors;
  out->displayName = mapi::MapiString(mapi::kStrDisplayName);
  out->agentVersion = 0x10001;
  out->reserved1 = 1;
  out->reserved2 = 1;
}

}  // namespace
}  // namespace mapi_agent

extern "C" TIV_MAPI_EXPORT int32_t initAgent(AGENT_INIT_IN* in, AGENT_INIT_OUT* out) {
  using namespace mapi_agent;
  if (in == nullptr || out == nullptr) return 1;
  Module& m = M();
  try {
    std::shared_ptr<AgentState> state;
    {
      std::lock_guard<std::mutex> lock(m.mu);
      if (++m.init_count > 1) {
        FillOut(out);
        return 0;
      }
      g_log.SetProc(in->logProc);
      MA_LOG("initAgent start");
      tiv_cmn::LoadModuleLanguage(mapi::MapiStrings(), "TIV_MAPI",
                                  in->language != nullptr ? in->language : "");
      const std::string key = in->agentKey != nullptr ? in->agentKey : "";
      m.host = std::make_unique<CCustomExtension>();
      m.host->Initialise(key, &LogTo<g_log>);
      FillOut(out);
      // The converter reads messages for their text; it never sends one on.
      if (in->clientType == TIVClientConverter) mapi::KeepMessageBytes(false);
      MAPIInitialize(nullptr);
      m.state = std::make_shared<AgentState>();
      m.state->key_path = key;
      state = m.state;
    }
    if (InConverterProcess()) StateAddRef(*state);
    return 0;
  } catch (const std::bad_alloc&) {
    std::lock_guard<std::mutex> lock(m.mu);
    --m.init_count;
    return ERROR_NOT_ENOUGH_MEMORY;
  }
}
