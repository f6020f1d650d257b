// What a message store provider offers the layer: its folders, named by
// their directory below the store ("" is the store's own folder, "Inbox"),
// and its messages, named by their unique name in a folder.
//
// The layer builds the root folder and the top folder itself; the top
// folder holds TopFolders(). Every name given to a backend has passed
// entry_id.h's checks; the backend still answers only for folders and
// messages that are its own. Backends are shared between sessions and
// threads.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "agents/mapi/props.h"

namespace mapi {

struct FolderRef {
  std::string dir;
  std::string name;  // display name, Windows-1252
};

class StoreBackend {
 public:
  virtual ~StoreBackend() = default;
  virtual std::vector<FolderRef> TopFolders() = 0;
  virtual std::vector<FolderRef> SubFolders(const std::string& dir) = 0;
  // The folder's display name; nullopt when there is no such folder.
  virtual std::optional<std::string> FolderName(const std::string& dir) = 0;
  // The parent folder's directory; nullopt when the top folder is the parent.
  virtual std::optional<std::string> ParentDir(const std::string& dir) = 0;
  // Unique names of the folder's messages, in a fixed order.
  virtual std::vector<std::string> Messages(const std::string& dir) = 0;
  // Null when the message is not there (any more).
  virtual std::shared_ptr<const MessageData> LoadMessage(const std::string& dir,
                                                         const std::string& unique) = 0;
  // Of the message, what its header and file give at least: its class and
  // times, and PR_HASATTACH when the header alone tells it; what an
  // object's opening needs for its document time, and a walk of a folder's
  // contents for its rows. Its text, attachments, recipients and other
  // properties may be missing. The default loads it whole.
  virtual std::shared_ptr<const MessageData> LoadMessageHeader(const std::string& dir,
                                                               const std::string& unique) {
    return LoadMessage(dir, unique);
  }
  // What a walk of a folder's contents needs for a message's row: its
  // header where that tells PR_HASATTACH, else its structure; null when
  // the header loads and the structure does not. The default loads the
  // header, then the structure when the header does not tell.
  virtual std::shared_ptr<const MessageData> LoadMessageRow(const std::string& dir,
                                                            const std::string& unique) {
    std::shared_ptr<const MessageData> data = LoadMessageHeader(dir, unique);
    if (data && FindProp(data->props, PR_HASATTACH) == nullptr) {
      data = LoadMessageStructure(dir, unique);
    }
    return data;
  }
  // Whether the message opens, and its file's times (PR_CREATION_TIME,
  // PR_LAST_MODIFICATION_TIME), or more. The default loads its header.
  virtual std::shared_ptr<const MessageData> LoadMessageTimes(const std::string& dir,
                                                              const std::string& unique) {
    return LoadMessageHeader(dir, unique);
  }
  // The message's structure: LoadMessage's properties and attachment rows
  // without its text or its attachments' bytes and sizes (rfc822_message.h);
  // what a walk of its attachments reads. The default loads it whole.
  virtual std::shared_ptr<const MessageData> LoadMessageStructure(const std::string& dir,
                                                                  const std::string& unique) {
    return LoadMessage(dir, unique);
  }

  // Writing, for stores that compose and send mail; the others keep these
  // defaults, which refuse.
  //
  // The directory of the top folder `name` ("Drafts", "Outbox", "Sent"),
  // made when missing; nullopt when the store cannot have it.
  virtual std::optional<std::string> SpecialFolder(const std::string& name) { return std::nullopt; }
  // Stores `rfc822` as message `unique` of folder `dir`, replacing it, or
  // as a new message when `unique` is empty; the message's unique name, or
  // nullopt when it could not be written.
  virtual std::optional<std::string> WriteMessage(const std::string& dir, const std::string& unique,
                                                  const std::string& rfc822) {
    return std::nullopt;
  }
  // Moves message `unique` from folder `from` to folder `to`, keeping its
  // name; false when it is not in `from` or cannot move.
  virtual bool MoveMessage(const std::string& from, const std::string& unique,
                           const std::string& to) {
    return false;
  }
};

}  // namespace mapi
