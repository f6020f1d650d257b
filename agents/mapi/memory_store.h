// The in-memory provider: a store whose folders and messages a test makes,
// with any message class, property (named ones too), recipient or
// attachment, for the MAPI agent's tests.
//
// A folder's directory is its names from the top folder down joined by
// "/"; names must be plain (entry_id.h IsPlainName).
//
// Written messages (RFC 822 bytes, parsed as a Maildir's are) go into top
// folders made when first needed; messages move between folders by name.
#pragma once

#include <memory>
#include <mutex>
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
  std::optional<std::string> SpecialFolder(const std::string& name) override;
  std::optional<std::string> WriteMessage(const std::string& dir, const std::string& unique,
                                          const std::string& rfc822) override;
  bool MoveMessage(const std::string& from, const std::string& unique,
                   const std::string& to) override;

 private:
  // REQUIRES: mu_ held.
  MemoryFolder* Find(const std::string& dir);
  std::mutex mu_;
  MemoryFolder top_;  // guarded by mu_
  int written_ = 0;   // guarded by mu_
};

}  // namespace mapi
