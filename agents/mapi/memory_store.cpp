// The in-memory provider over a fixed folder tree.
#include "agents/mapi/memory_store.h"

#include <ctime>

#include "agents/mapi/entry_id.h"
#include "agents/mapi/rfc822_message.h"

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

MemoryFolder* MemoryStore::Find(const std::string& dir) {
  if (dir.empty()) return nullptr;
  MemoryFolder* folder = &top_;
  size_t start = 0;
  while (true) {
    const size_t slash = dir.find('/', start);
    const std::string name = dir.substr(start, slash - start);
    MemoryFolder* next = nullptr;
    for (MemoryFolder& f : folder->folders) {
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

std::vector<FolderRef> MemoryStore::TopFolders() {
  std::lock_guard<std::mutex> lock(mu_);
  return Children(top_, "");
}

std::vector<FolderRef> MemoryStore::SubFolders(const std::string& dir) {
  std::lock_guard<std::mutex> lock(mu_);
  MemoryFolder* folder = Find(dir);
  return folder == nullptr ? std::vector<FolderRef>() : Children(*folder, dir);
}

std::optional<std::string> MemoryStore::FolderName(const std::string& dir) {
  std::lock_guard<std::mutex> lock(mu_);
  MemoryFolder* folder = Find(dir);
  if (folder == nullptr || folder->broken) return std::nullopt;
  return folder->name;
}

std::optional<std::string> MemoryStore::ParentDir(const std::string& dir) {
  const size_t slash = dir.rfind('/');
  if (slash == std::string::npos) return std::nullopt;
  return dir.substr(0, slash);
}

std::vector<std::string> MemoryStore::Messages(const std::string& dir) {
  std::lock_guard<std::mutex> lock(mu_);
  std::vector<std::string> out;
  if (MemoryFolder* folder = Find(dir)) {
    for (const auto& [name, message] : folder->messages) out.push_back(name);
  }
  return out;
}

std::shared_ptr<const MessageData> MemoryStore::LoadMessage(const std::string& dir,
                                                            const std::string& unique) {
  std::lock_guard<std::mutex> lock(mu_);
  if (MemoryFolder* folder = Find(dir)) {
    for (const auto& [name, message] : folder->messages) {
      if (name == unique) return message;
    }
  }
  return nullptr;
}

std::optional<std::string> MemoryStore::SpecialFolder(const std::string& name) {
  if (!IsPlainName(name)) return std::nullopt;
  std::lock_guard<std::mutex> lock(mu_);
  if (Find(name) == nullptr) top_.folders.push_back(MemoryFolder{name, {}, {}, false});
  return name;
}

std::optional<std::string> MemoryStore::WriteMessage(const std::string& dir,
                                                     const std::string& unique,
                                                     const std::string& rfc822) {
  std::shared_ptr<const MessageData> data = ParseRfc822Message(rfc822, std::time(nullptr));
  std::lock_guard<std::mutex> lock(mu_);
  MemoryFolder* folder = Find(dir);
  if (folder == nullptr || !data || (!unique.empty() && !IsPlainName(unique))) return std::nullopt;
  const std::string name = unique.empty() ? "written-" + std::to_string(++written_) : unique;
  for (auto& [n, message] : folder->messages) {
    if (n == name) {
      message = std::move(data);
      return name;
    }
  }
  folder->messages.emplace_back(name, std::move(data));
  return name;
}

bool MemoryStore::MoveMessage(const std::string& from, const std::string& unique,
                              const std::string& to) {
  std::lock_guard<std::mutex> lock(mu_);
  MemoryFolder* source = Find(from);
  MemoryFolder* target = Find(to);
  if (source == nullptr || target == nullptr || source == target) return false;
  for (auto it = source->messages.begin(); it != source->messages.end(); ++it) {
    if (it->first == unique) {
      target->messages.push_back(std::move(*it));
      source->messages.erase(it);
      return true;
    }
  }
  return false;
}

}  // namespace mapi
