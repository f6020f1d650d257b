// The file agent's entry point initAgent and its 22-slot table. Its
// documents are files named by their full path; the object handle holds
// the path with its NUL.
//
// Find handles and opened objects are blocks the agent allocates; every
// slot that takes one checks that it is a live block of ours with its tag
// (0xFABC0DE, 0xBADC0DE) before touching it. No exception leaves a slot:
// a lack of memory becomes 8.
#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <set>
#include <string>
#include <vector>

#include "agents/file/CFileList.h"
#include "agents/file/CPropPage.h"
#include "agents/file/FindObjectHandle.h"
#include "agents/file/agent_log.h"
#include "agents/file/agent_registry.h"
#include "agents/file/export.h"
#include "agents/file/file_strings.h"
#include "agents/file/root_folders.h"
#include "common/ACDR.h"
#include "common/CCustomExtension.h"
#include "common/agent_attributes.h"
#include "common/agent_contract.h"
#include "common/agent_slots.h"
#include "common/language_library.h"
#include "platform/coding.h"
#include "platform/files/dir_walk.h"
#include "platform/shell/shell_open.h"
#include "platform/shell/system_image_list.h"

namespace file_agent {
namespace {

constexpr uint32_t kFindTag = 0xFABC0DE;
constexpr uint32_t kMaxHandlePath = 65516;  // what the converter channel carries
constexpr int32_t kNoAssociation = 1155;
constexpr const char* kAttributeNames[] = {"title",    "author",   "location", "keywords",
                                           "comments", "template", "subject",  "extension"};

struct FindHandle {
  void* position;
  uint32_t tag;
};

struct OpenedObject {
  FindObjectHandle* object;
  uint32_t tag;
};

HANDLE InvalidHandle() { return reinterpret_cast<HANDLE>(static_cast<intptr_t>(-1)); }

// System image list indexes of one extension.
struct IconCache {
  std::string extension;
  int32_t small_icon;
  int32_t large_icon;
};

struct Module {
  std::mutex mu;
  int init_count = 0;       // guarded by mu
  uint32_t agent_type = 0;  // guarded by mu
  // Shared with opened objects, which convert at their first read.
  std::shared_ptr<CCustomExtension> host;  // guarded by mu; set at first init
  std::unique_ptr<CFileList> walk;         // guarded by mu
  std::set<const void*> finds;             // guarded by mu
  std::set<const void*> objects;           // guarded by mu
  std::unique_ptr<CPropPage> page;         // guarded by mu; slots 12 to 14
  std::vector<IconCache> icons;            // guarded by mu; newest first
};

// One per loaded library; destroyed when the library is unloaded.
Module& M() {
  static Module module;
  return module;
}

// The path in a handle from outside: absolute, within its size word.
bool PathOf(const OBJECT_HANDLE* handle, std::string* path) {
  if (handle == nullptr || handle->size == 0 || handle->size > kMaxHandlePath) return false;
  const char* data = reinterpret_cast<const char*>(handle->data);
  path->assign(data, strnlen(data, handle->size));
  return !path->empty() && (*path)[0] == '/';
}

// Next file of the walk that opens for reading. REQUIRES: mu held, walk set.
int32_t TakeOpenable(Module& m, OBJECT_HANDLE* buffer, uint32_t* doc_time) {
  const uint32_t capacity = buffer->size;
  bool skipped = false;
  for (;;) {
    const int rc = m.walk->NextFile(buffer);
    if (rc != 0) {
      if (rc == ERROR_INSUFFICIENT_BUFFER && skipped) FA_LOG("Returning ERROR_INSUFFICIENT_BUFFER");
      return rc;
    }
    const std::string& path = m.walk->current();
    lumora::FileStatus status{};
    const int error = lumora::ProbeRead(path, &status);
    if (error == 0) {
      *doc_time = ClampTime(status.mtime);
      return 0;
    }
    FA_LOG("findNextObjectHandle: fopen on '%s' failed with errno = %d (0x%X)", path.c_str(), error,
           error);
    buffer->size = capacity;
    skipped = true;
  }
}

void ReleaseFind(Module& m, FindHandle* find) {
  m.finds.erase(find);
  find->tag = 0;
  delete find;
}

// One root as the keep test sees it: the folders it covers and its Exclude
// entries, upper-cased as given and as their real paths. Entries compare as
// the walk compares them, without regard to (ASCII) case.
struct RootRule {
  std::vector<std::string> folders;
  std::vector<std::string> excluded;
  bool show_hidden = false;
};

// True when `path`, below `folder`, passes through a hidden folder or is a
// hidden file: a hidden name after `folder`.
bool HiddenBelow(const std::string& path, const std::string& folder) {
  for (size_t at = folder == "/" ? 0 : folder.size(); at < path.size(); ++at) {
    if (path[at] == '/' && IsHiddenName(std::string_view(path).substr(at + 1))) return true;
  }
  return false;
}

bool AtOrBelow(const std::string& path, const std::string& folder) {
  if (folder.empty()) return false;
  if (folder == "/") return true;
  return path == folder || path.compare(0, folder.size() + 1, folder + "/") == 0;
}

RootRule RuleOf(const std::string& root_key) {
  RootRule rule;
  rule.folders = lumora::RootFolders(ReadString(root_key, "Path"));
  for (const CString& value : EnumValuesOfaKey(CString(root_key + "\\Exclude"))) {
    std::string x = value.str();
    while (x.size() > 1 && x.back() == '/') x.pop_back();
    rule.excluded.push_back(Upper(x));
    const std::string real = lumora::RealPath(x);
    if (!real.empty()) rule.excluded.push_back(Upper(real));
  }
  // The product's root, as the walk leaves it out: where it lies below a
  // root folder.
  const std::string product = ProductRootFolder();
  for (const std::string& folder : rule.folders) {
    if (!product.empty() && product != folder && AtOrBelow(product, folder)) {
      rule.excluded.push_back(Upper(product));
    }
  }
  rule.show_hidden = ShowHiddenFiles();
  return rule;
}

// The roots' rules, read from the settings again after a second, or when
// the agent starts or a walk begins: a purge pass asks for every stored
// document.
struct RootRulesCache {
  std::mutex mu;
  bool valid = false;
  uint32_t type = 0;
  std::chrono::steady_clock::time_point read_at;
  std::vector<RootRule> rules;
  std::vector<std::string> readable;  // what the agent's documents may be read from
  bool summaries = true;              // "EnableOLE"
};

RootRulesCache& Rules() {
  static RootRulesCache cache;
  return cache;
}

void ForgetRootRules() {
  std::lock_guard<std::mutex> lock(Rules().mu);
  Rules().valid = false;
}

// The folders the walk hands out files from: every root's, and the
// attachment folder when it is walked as a root of its own.
std::vector<std::string> ReadableFolders(uint32_t type) {
  std::vector<std::string> folders = AgentRootFolders(type);
  if (ReadDword(kEudoraAgentKey, "Enable", 0) == 1 &&
      ReadDword(kFileAgentKey, "Attachments", 0) == 1) {
    const std::string attachments = ReadString(kFileAgentKey, "EudAttachPath");
    const std::string real = attachments.empty() ? "" : lumora::RealPath(attachments);
    if (!real.empty()) folders.push_back(real);
  }
  return folders;
}

// REQUIRES: c.mu held.
void RefreshRules(RootRulesCache& c, uint32_t type) {
  const auto now = std::chrono::steady_clock::now();
  if (c.valid && c.type == type && now - c.read_at <= std::chrono::seconds(1)) return;
  c.rules.clear();
  for (const CString& root_key : EnumRoots(type)) c.rules.push_back(RuleOf(root_key.str()));
  c.readable = ReadableFolders(type);
  c.summaries = ReadDword(kAgentsKey, "EnableOLE", 1) == 1;
  c.valid = true;
  c.type = type;
  c.read_at = now;
}

std::vector<RootRule> RootRules(uint32_t type) {
  RootRulesCache& c = Rules();
  std::lock_guard<std::mutex> lock(c.mu);
  RefreshRules(c, type);
  return c.rules;
}

// What an opened object reads by: the folders it may be read from and
// whether summaries are read.
struct ReadScope {
  std::vector<std::string> folders;
  bool summaries;
};

ReadScope ReadScopeNow(uint32_t type) {
  RootRulesCache& c = Rules();
  std::lock_guard<std::mutex> lock(c.mu);
  RefreshRules(c, type);
  return ReadScope{c.readable, c.summaries};
}

FindObjectHandle* Lookup(void* object) {
  Module& m = M();
  std::lock_guard<std::mutex> lock(m.mu);
  if (m.objects.count(object) == 0) return nullptr;
  auto* opened = static_cast<OpenedObject*>(object);
  if (opened->tag != FindObjectHandle::kTag || opened->object->tag() != FindObjectHandle::kTag) {
    return nullptr;
  }
  return opened->object;
}

// The slots; slots 5-8 read the opened FindObjectHandle.
struct FileAgent : tiv_cmn::OpenedObjectSlots<&Lookup, &FindObjectHandle::Read,
                                              &FindObjectHandle::ReadAttributes,
                                              &FindObjectHandle::Seek, &FindObjectHandle::Tell> {
  static int32_t findFirstObjectHandle(const char* rootKey, HANDLE* find, OBJECT_HANDLE* buffer,
                                       uint32_t* docTime) {
    ForgetRootRules();
    Module& m = M();
    std::lock_guard<std::mutex> lock(m.mu);
    *find = InvalidHandle();
    try {
      m.walk = std::make_unique<CFileList>();
      const std::string key = rootKey != nullptr ? rootKey : "";
      const std::string path = ReadString(key, "Path");
      if (!m.walk->Prepare(key)) {
        m.walk.reset();
        return ERROR_NOT_ENOUGH_MEMORY;
      }
      const auto status = lumora::StatFile(path);
      const bool computer =
          !path.empty() && CString(path).CompareNoCase(CFileList::ComputerName().c_str()) == 0;
      if (!computer && (!status || status->kind != lumora::EntryKind::kDirectory)) {
        FA_LOG("findFirstObjectHandle: root '%s' is not accessible", path.c_str());
        m.walk.reset();
        return ERROR_NO_MORE_FILES;
      }
      if (m.walk->AddRoot(path) != 0 || m.walk->AddEudAttachDir() != 0) {
        m.walk.reset();
        return ERROR_NOT_ENOUGH_MEMORY;
      }
      auto* handle = new FindHandle{nullptr, kFindTag};
      m.finds.insert(handle);
      const int32_t rc = TakeOpenable(m, buffer, docTime);
      if (rc != 0) {
        ReleaseFind(m, handle);
        m.walk.reset();
        return rc;
      }
      *find = handle;
      return 0;
    } catch (const std::bad_alloc&) {
      m.walk.reset();
      return ERROR_NOT_ENOUGH_MEMORY;
    }
  }

  static int32_t findNextObjectHandle(HANDLE find, OBJECT_HANDLE* buffer, uint32_t* docTime) {
    Module& m = M();
    std::lock_guard<std::mutex> lock(m.mu);
    if (m.finds.count(find) == 0 || static_cast<FindHandle*>(find)->tag != kFindTag) {
      return ERROR_INVALID_HANDLE;
    }
    if (!m.walk) return ERROR_NO_MORE_FILES;
    try {
      return TakeOpenable(m, buffer, docTime);
    } catch (const std::bad_alloc&) {
      return ERROR_NOT_ENOUGH_MEMORY;
    }
  }

  static int32_t closeFindObjectHandle(HANDLE find) {
    Module& m = M();
    std::lock_guard<std::mutex> lock(m.mu);
    if (find != InvalidHandle()) {
      if (m.finds.count(find) == 0 || static_cast<FindHandle*>(find)->tag != kFindTag) {
        return ERROR_INVALID_HANDLE;
      }
      ReleaseFind(m, static_cast<FindHandle*>(find));
    }
    m.walk.reset();
    return 0;
  }

  // A document stays while its file exists and no root's exclusions (the
  // product's root and, unless "ShowHiddenFiles" is 1, hidden folders and
  // files among them, as the walk leaves them out) took it out of every root
  // that holds it; files outside every root (indexed one by one) stay.
  static int32_t keepObject(OBJECT_HANDLE* handle, uint32_t /*docTime*/) {
    std::string path;
    if (!PathOf(handle, &path) || !lumora::StatFile(path)) return 0;
    const std::string real = lumora::RealPath(path);
    if (real.empty()) return 1;
    uint32_t type;
    {
      std::lock_guard<std::mutex> lock(M().mu);
      type = M().agent_type;
    }
    const std::string upper = Upper(real);
    bool excluded = false;
    for (const RootRule& rule : RootRules(type)) {
      bool inside = false;
      bool hidden = false;
      for (const std::string& folder : rule.folders) {
        if (!AtOrBelow(real, folder)) continue;
        inside = true;
        hidden |= !rule.show_hidden && HiddenBelow(real, folder);
      }
      if (!inside) continue;
      bool out = hidden;
      for (const std::string& x : rule.excluded) out |= AtOrBelow(upper, x);
      if (!out) return 1;
      excluded = true;
    }
    return excluded ? 0 : 1;
  }

  static int32_t openObject(void** object, OBJECT_HANDLE* handle, uint32_t* docTime) {
    *object = InvalidHandle();
    std::string path;
    if (!PathOf(handle, &path)) return ERROR_INVALID_HANDLE;
    try {
      auto file = std::make_unique<FindObjectHandle>();
      std::shared_ptr<CCustomExtension> host;
      uint32_t type;
      {
        std::lock_guard<std::mutex> lock(M().mu);
        host = M().host;
        type = M().agent_type;
      }
      ReadScope scope = ReadScopeNow(type);
      file->set_read_summaries(scope.summaries);
      if (file->OpenObject(path, std::move(scope.folders), docTime, host) != 0) {
        return ERROR_INVALID_HANDLE;
      }
      auto opened =
          std::make_unique<OpenedObject>(OpenedObject{file.get(), FindObjectHandle::kTag});
      std::lock_guard<std::mutex> lock(M().mu);
      M().objects.insert(opened.get());
      file.release();
      *object = opened.release();
      return 0;
    } catch (const std::bad_alloc&) {
      return ERROR_NOT_ENOUGH_MEMORY;
    }
  }

  static int32_t getInfoObject(void*, uint32_t, void*) { return kNoObjectInfo; }

  static int32_t closeObject(void* object) {
    Module& m = M();
    std::unique_ptr<OpenedObject> opened;
    {
      std::lock_guard<std::mutex> lock(m.mu);
      if (m.objects.count(object) == 0) return kRioBadObject;
      opened.reset(static_cast<OpenedObject*>(object));
      if (opened->tag != FindObjectHandle::kTag) {
        opened.release();
        return kRioBadObject;
      }
      m.objects.erase(object);
    }
    opened->tag = 0;
    opened->object->clear_tag();
    delete opened->object;
    return 0;
  }

  // The settings page lives from slot 12 to slot 14, on the hosting program's
  // user-interface thread.
  static int32_t propPageInit(HWND parent, const char* rootKey, HWND* page) {
    if (page != nullptr) *page = 0;
    try {
      auto made = std::make_unique<CPropPage>(rootKey != nullptr ? rootKey : "");
      if (!made->Create(parent, true)) return ERROR_NOT_ENOUGH_MEMORY;
      if (page != nullptr) *page = made->hwnd();
      std::unique_ptr<CPropPage> old;
      {
        std::lock_guard<std::mutex> lock(M().mu);
        old = std::move(M().page);
        M().page = std::move(made);
      }
      return 0;
    } catch (const std::bad_alloc&) {
      return ERROR_NOT_ENOUGH_MEMORY;
    }
  }

  // Checks nothing and stores nothing: the page stores when it is destroyed.
  static int32_t propPageValidate(int32_t) { return 1; }

  static void propPageDestroy() {
    std::unique_ptr<CPropPage> page;
    {
      std::lock_guard<std::mutex> lock(M().mu);
      page = std::move(M().page);
    }
    if (page == nullptr) return;
    try {
      page->SaveRoot();
    } catch (const std::bad_alloc&) {
      FA_LOG("propPageDestroy: out of memory while storing the root");
    }
  }

  static void propPageActivate() {
    CPropPage* page;
    {
      std::lock_guard<std::mutex> lock(M().mu);
      page = M().page.get();
    }
    if (page == nullptr) return;
    try {
      page->Activate();
    } catch (const std::bad_alloc&) {
      FA_LOG("propPageActivate: out of memory while filling the tree");
    }
  }

  // The system image list indexes of the file's type, cached by extension
  // (case-insensitive) for the module's life. The type of a name without an
  // extension depends on the whole name ("Makefile", "README"), so those are
  // asked every time; so is a file that is gone, whose answer (0) must not
  // stand for its extension.
  static int32_t getObjectIcon(OBJECT_HANDLE* handle, int32_t* small_icon, int32_t* large_icon) {
    if (small_icon == nullptr || large_icon == nullptr) return ERROR_INVALID_PARAMETER;
    *small_icon = *large_icon = 0;
    try {
      std::string path;
      if (!PathOf(handle, &path)) return ERROR_INVALID_HANDLE;
      const std::string name = path.substr(path.rfind('/') + 1);
      const size_t dot = name.rfind('.');
      const CString extension(dot == std::string::npos ? std::string() : name.substr(dot + 1));
      Module& m = M();
      if (!extension.IsEmpty()) {
        std::lock_guard<std::mutex> lock(m.mu);
        for (const IconCache& entry : m.icons) {
          if (extension.CompareNoCase(entry.extension.c_str()) == 0) {
            *small_icon = entry.small_icon;
            *large_icon = entry.large_icon;
            return 0;
          }
        }
      }
      SHFILEINFO large{};
      SHFILEINFO small{};
      if (SHGetFileInfo(path.c_str(), 0, &large, sizeof large,
                        SHGFI_SYSICONINDEX | SHGFI_LARGEICON) == 0 ||
          SHGetFileInfo(path.c_str(), 0, &small, sizeof small,
                        SHGFI_SYSICONINDEX | SHGFI_SMALLICON) == 0) {
        FA_LOG("getObjectIcon: no system icon for '%s'", path.c_str());
        return 0;
      }
      *small_icon = small.iIcon;
      *large_icon = large.iIcon;
      if (!extension.IsEmpty()) {
        std::lock_guard<std::mutex> lock(m.mu);
        m.icons.insert(m.icons.begin(), IconCache{extension.str(), small.iIcon, large.iIcon});
      }
      return 0;
    } catch (const std::bad_alloc&) {
      return ERROR_NOT_ENOUGH_MEMORY;
    }
  }

  // Opens the file in its application, only when it lies inside one of the
  // agent's roots, so that a handle from outside cannot launch anything else.
  static int32_t RunObject(OBJECT_HANDLE* handle) {
    std::string path;
    if (!PathOf(handle, &path)) return ERROR_FILE_NOT_FOUND;
    const std::string real = lumora::RealPath(path);
    if (real.empty() || !lumora::StatFile(real)) return ERROR_FILE_NOT_FOUND;
    uint32_t type;
    {
      std::lock_guard<std::mutex> lock(M().mu);
      type = M().agent_type;
    }
    if (!lumora::LiesWithin(real, AgentRootFolders(type))) return ERROR_ACCESS_DENIED;
    return lumora::ShellOpen(real) ? 0 : kNoAssociation;
  }

  static int32_t getAttributeNames(char* buffer, uint32_t size, uint32_t* needed, uint32_t* count) {
    if (!WriteAttributeNames(kAttributeNames, static_cast<uint32_t>(std::size(kAttributeNames)),
                             buffer, size, needed, count)) {
      FA_LOG("Returning ERROR_INSUFFICIENT_BUFFER");
      return ERROR_INSUFFICIENT_BUFFER;
    }
    return 0;
  }

  static int32_t getDebugFlag() { return g_log.Debug() ? 1 : 0; }
  static void setDebugFlag(int32_t on) { g_log.SetDebug(on != 0); }

  static int32_t terminateAgent() {
    Module& m = M();
    std::lock_guard<std::mutex> lock(m.mu);
    if (--m.init_count <= 0) {
      m.init_count = 0;
      m.walk.reset();
      m.host.reset();
      m.page.reset();
      m.icons.clear();
      Strings().Detach();
    }
    return 0;
  }
};

}  // namespace
}  // namespace file_agent

extern "C" TIV_FILE_EXPORT int32_t initAgent(AGENT_INIT_IN* in, AGENT_INIT_OUT* out) {
  using namespace file_agent;
  Module& m = M();
  try {
    std::lock_guard<std::mutex> lock(m.mu);
    if (++m.init_count == 1) {
      ForgetRootRules();
      m.host = std::make_shared<CCustomExtension>();
      g_log.SetProc(in->logProc);
      m.agent_type = in->agentType;
      FA_LOG("initAgent start");
      tiv_cmn::LoadModuleLanguage(Strings(), "TIV_FILE",
                                  in->language != nullptr ? in->language : "");
      m.host->Initialise(in->agentKey != nullptr ? in->agentKey : kFileAgentKey.c_str(),
                         &LogTo<g_log>);
    }
  } catch (const std::bad_alloc&) {
    std::lock_guard<std::mutex> lock(m.mu);
    m.host.reset();
    return 1;
  }
  out->vectors = &tiv_cmn::AgentSlots<FileAgent>::vectors;
  out->displayName = FileString(kStrDisplayName);
  out->agentVersion = 0x10001;
  out->reserved1 = 1;
  out->reserved2 = 1;
  return 0;
}
