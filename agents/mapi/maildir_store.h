// The Maildir provider: one Maildir as a message store.
//
// Folders: the Maildir itself is "Inbox" (directory ""); Maildir++ folders
// ".A.B" are "A" › "B", their names in IMAP's modified UTF-7 (a parent
// without a directory of its own is still a folder); a directory below the
// Maildir that is not cur, new or tmp and holds cur or new (or such
// directories) is a folder named as it is, its own such directories below
// it. The top folder holds "Inbox", then the other folders in name order.
//
// Messages: the files of a folder's cur and new, by unique name (the file
// name up to its ":2," flags), so a message keeps its name across a flag
// change and a move from new to cur. A message's delivery time is its Date,
// else the file's time.
//
// Writing: "Drafts", "Outbox" and "Sent" are the Maildir++ folders
// ".Drafts", ".Outbox" and ".Sent", made (with cur, new and tmp, mode 0700)
// when first needed. A message is written as Maildir requires, into the
// folder's tmp under its unique name and then renamed into cur (flags ":2,"
// plus "D" in Drafts, "S" in Sent); a move renames it between the folders'
// cur, never over another file.
//
// Nothing outside the Maildir opens: a directory or file whose real path
// leaves it is no folder or message. Real paths are looked up afresh at
// each walk of the folders and each listing of a folder's messages; a
// message file that was no link when listed lies where its directory does.
//
// Of a message file, its first mime::MessageByteBound() bytes are read
// (agents/mime/mime_reader.h); for its header alone, the bytes up to its
// first empty line, or as far as its header could reach, and a header of
// plain fields is scanned, not parsed (ParseRfc822Header); for its times
// alone, nothing: it is opened.
//
// The message read last is kept, parsed, while its file keeps its name, size
// and time, and so are the header and the structure read last: a crawl
// loads a message for its row, its opening and its date, and again for each
// of its attachments, and a message must be read once, not once per load.
// A row whose header does not tell whether the message has attachments is
// read on for its structure from the file opened for its header.
// Within one step of a walk (load_step.h) what was loaded is given again
// without a look at its file; in another step, after a stat.
// A message's structure, once parsed, is kept across starts while its file
// keeps its version (kept_structures.h): a row or structure load of it
// opens the file and reads none of it.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "agents/mapi/kept_structures.h"
#include "agents/mapi/store_backend.h"

namespace mapi {

// A folder name in IMAP's modified UTF-7, in Windows-1252. A name that is
// not valid modified UTF-7 is taken as it stands.
std::string DecodeModifiedUtf7(std::string_view name);

// Counts (work_count.h) the times a message file was looked up by its name
// (a stat or an open), in every store: what a crawl pays per message.
inline constexpr char kMessageFileLooks[] = "message file looks";

class MaildirStore final : public StoreBackend {
 public:
  explicit MaildirStore(std::string root);
  std::vector<FolderRef> TopFolders() override;
  std::vector<FolderRef> SubFolders(const std::string& dir) override;
  std::optional<std::string> FolderName(const std::string& dir) override;
  std::optional<std::string> ParentDir(const std::string& dir) override;
  std::vector<std::string> Messages(const std::string& dir) override;
  std::shared_ptr<const MessageData> LoadMessage(const std::string& dir,
                                                 const std::string& unique) override;
  std::shared_ptr<const MessageData> LoadMessageHeader(const std::string& dir,
                                                       const std::string& unique) override;
  std::shared_ptr<const MessageData> LoadMessageStructure(const std::string& dir,
                                                          const std::string& unique) override;
  std::shared_ptr<const MessageData> LoadMessageTimes(const std::string& dir,
                                                      const std::string& unique) override;
  std::shared_ptr<const MessageData> LoadMessageRow(const std::string& dir,
                                                    const std::string& unique) override;
  std::optional<std::string> SpecialFolder(const std::string& name) override;
  std::optional<std::string> WriteMessage(const std::string& dir, const std::string& unique,
                                          const std::string& rfc822) override;
  bool MoveMessage(const std::string& from, const std::string& unique,
                   const std::string& to) override;

 private:
  // The file of message `unique` of the folder at `folder_path` below it
  // ("cur/..."), listed now; "" when none.
  std::string FileOf(const std::string& folder_path, const std::string& unique);
  // The folder's path when it is a folder of this Maildir.
  std::optional<std::string> FolderPath(const std::string& dir);
  bool Inside(const std::string& path) const;
  bool IsFolderDir(const std::string& path, int depth) const;
  std::vector<FolderRef> PlainFolders(const std::string& dir);
  std::vector<FolderRef> DotFolders(const std::string& prefix);
  // How much of a message a load gives: its file's times, what its header
  // gives, its structure, or all of it; a load of one serves those before
  // it.
  enum class Depth { kTimes, kHeader, kStructure, kWhole };
  // `row`: a header load goes on to the structure, from the file it has
  // open, when the header does not tell whether the message has
  // attachments (LoadMessageRow).
  std::shared_ptr<const MessageData> Load(const std::string& dir, const std::string& unique,
                                          Depth depth, bool row = false);
  // A listed message's file below its folder ("cur/..."), and whether it
  // was a symbolic link when listed.
  struct Listed {
    std::string file;
    bool link = false;
  };
  // unique name -> its file, listed now.
  std::map<std::string, Listed> List(const std::string& folder_path);
  // Whether the listed `file` of the folder at `folder_path` lies inside
  // the Maildir: a file that was no link lies where its directory does,
  // whose real path is looked up once per listing. Called with mu_ held.
  bool ListedInside(const std::string& folder_path, const Listed& file);
  // Inside, for a directory, looked up once per listing.
  bool InsideDir(const std::string& path);
  // A new walk of the folders or listing of a folder looks up real paths
  // again.
  void ForgetRealPaths();

  const std::string root_;
  const std::string real_root_;
  std::mutex mu_;
  std::map<std::string, std::map<std::string, Listed>> listings_;  // guarded by mu_
  // Directory -> whether its real path is inside, as old as the listings.
  std::map<std::string, bool> inside_dirs_;  // guarded by mu_
  struct Parsed {
    std::string dir;
    std::string unique;
    std::string file;
    uint64_t size = 0;
    int64_t mtime = 0;
    uint64_t step = 0;  // the walk's step it was loaded or looked at in
    std::shared_ptr<const MessageData> data;
  };
  Parsed last_[4];  // guarded by mu_; by Depth
  const std::shared_ptr<KeptStructures> kept_;
};

}  // namespace mapi
