// The in-memory provider over a fixed folder tree.
#include "agents/mapi/memory_store.h"

namespace mapi {

namespace {

std::vector<FolderRef> Children(const MemoryFolder& folder, const std::string& dir) {
  std::vector<FolderRef> out;
  for (const MemoryFolder& f : folder.folders) {
    out.push_back({dir.empty() ? f.name : dir + "/" + f.name, f.name});
  }
  return out;
}

}  // namespace

const MemoryFolder* MemoryStore::Find(const std::string& dir) const {
  if (dir.empty()) return nullptr;
  const MemoryFolder* folder = &top_;
  size_t start = 0;
  while (true) {
    const size_t slash = dir.find('/', start);
    const std::string name = dir.substr(start, slash - start);
    const MemoryFolder* next = nullptr;
    for (const MemoryFolder& f : folder->folders) {
      if (f.name == name) {
        next = &f;
        break;
      }
    }
    if (next == nullptr) return nullptr;
    folder = next;
    if (slash == std::string::npos) return folder;
    start = slash + 1;
  }
}

std::vector<FolderRef> MemoryStore::TopFolders() { return Children(top_, ""); }

std::vector<FolderRef> MemoryStore::SubFolders(const std::string& dir) {
  const MemoryFolder* folder = Find(dir);
  return folder == nullptr ? std::vector<FolderRef>() : Children(*folder, dir);
}

std::optional<std::string> MemoryStore::FolderName(const std::string& dir) {
  const MemoryFolder* folder = Find(dir);
  if (folder == nullptr || folder->broken) return std::nullopt;
  return folder->name;
}

std::optional<std::string> MemoryStore::ParentDir(const std::string& dir) {
  const size_t slash = dir.rfind('/');
  if (slash == std::string::npos) return std::nullopt;
  return dir.substr(0, slash);
}

std::vector<std::string> MemoryStore::Messages(const std::string& dir) {
  std::vector<std::string> out;
  if (const MemoryFolder* folder = Find(dir)) {
    for (const auto& [name, message] : folder->messages) out.push_back(name);
  }
  return out;
}

std::shared_ptr<const MessageData> MemoryStore::LoadMessage(const std::string& dir,
                                                            const std::string& unique) {
  if (const MemoryFolder* folder = Find(dir)) {
    for (const auto& [name, message] : folder->messages) {
      if (name == unique) return message;
    }
  }
  return nullptr;
}

}  // namespace mapi
