// The in-memory provider: a store whose folders and messages a test makes,
// with any message class, property (named ones too), recipient or
// attachment, for the MAPI agent's tests.
//
// A folder's directory is its names from the top folder down joined by
// "/"; names must be plain (entry_id.h IsPlainName).
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "agents/mapi/store_backend.h"

namespace mapi {

struct MemoryFolder {
  std::string name;
  std::vector<MemoryFolder> folders;
  // (unique name, message)
  std::vector<std::pair<std::string, std::shared_ptr<const MessageData>>> messages;
  // Listed by its parent but never opens (a folder gone or refused).
  bool broken = false;
};

class MemoryStore final : public StoreBackend {
 public:
  // `top` is the top folder; its folders are the store's folders.
  explicit MemoryStore(MemoryFolder top) : top_(std::move(top)) {}
  std::vector<FolderRef> TopFolders() override;
  std::vector<FolderRef> SubFolders(const std::string& dir) override;
  std::optional<std::string> FolderName(const std::string& dir) override;
  std::optional<std::string> ParentDir(const std::string& dir) override;
  std::vector<std::string> Messages(const std::string& dir) override;
  std::shared_ptr<const MessageData> LoadMessage(const std::string& dir,
                                                 const std::string& unique) override;

 private:
  const MemoryFolder* Find(const std::string& dir) const;
  const MemoryFolder top_;
};

}  // namespace mapi
