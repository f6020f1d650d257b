// CMailIndex: one enumeration over the mailboxes of a mail directory: the
// list of mailbox files and the one open now.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "agents/mailfile/CMailFile.h"
#include "agents/mailfile/CMailFilenameList.h"

namespace mailfile {

class CMailIndex {
 public:
  CMailIndex() = default;
  CMailIndex(const CMailIndex&) = delete;
  CMailIndex& operator=(const CMailIndex&) = delete;
  virtual ~CMailIndex();

  // Reads the mail directory from the string value `value_name` under `key`
  // (HKEY_LOCAL_MACHINE) and lists its mailboxes: their number, or -1 when
  // the value is missing or the directory cannot be listed. The mailboxes
  // opened from then on must lie in the directory.
  int initList(const std::string& key, const std::string& value_name, const std::string& mailExt,
               const std::string& ctrlExt);
  // Makes a mailbox file of the program's kind and opens `path` with its
  // delimiter: 0, or -1 (no mailbox file then).
  virtual int openFirstMailbox(const std::string& path);
  // The open mailbox file's open(path); -1 when there is none.
  int open(const std::string& path);

  std::optional<std::string> firstMailbox();
  std::optional<std::string> nextMailbox();
  // The open mailbox's path, "" when none.
  std::string currentMailbox() const;
  // The next message, with its header fields and checksum but not its
  // text; null only at the open mailbox's end (see CMailFile).
  std::unique_ptr<CMailMsg> getNextMessage(uint32_t* offset, uint32_t* length);
  // 1 when the list has no entry.
  int empty() const;
  // The header keys of the mailbox files it opens from now on.
  void setHeaderKeys(const HeaderKeys& keys) { keys_ = keys; }

 protected:
  virtual std::unique_ptr<CMailFile> newMailFile() const = 0;

 private:
  std::unique_ptr<CMailFilenameList> mailboxes_;
  std::unique_ptr<CMailFile> mail_file_;
  std::optional<HeaderKeys> keys_;
  // The mail directory, canonical, once listed: the mailbox files it opens
  // must lie in it (CMailFile::setFolders).
  std::optional<std::vector<std::string>> folders_;
};

}  // namespace mailfile
