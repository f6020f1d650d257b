// The enumeration's mailbox list and open mailbox.
#include "agents/mailfile/CMailIndex.h"

#include "common/reg_helpers.h"
#include "platform/files/dir_walk.h"

namespace mailfile {

CMailIndex::~CMailIndex() = default;

int CMailIndex::initList(const std::string& key, const std::string& value_name,
                         const std::string& mailExt, const std::string& ctrlExt) {
  CString directory;
  if (!GetRegValue(key.c_str(), value_name.c_str(), directory)) return -1;
  mailboxes_ = std::make_unique<CMailFilenameList>();
  const int found =
      mailboxes_->findMailboxes(static_cast<const char*>(directory), mailExt, ctrlExt);
  if (found < 0) mailboxes_.reset();
  const std::string folder = lumora::RealPath(static_cast<const char*>(directory));
  folders_.emplace();
  if (!folder.empty()) folders_->push_back(folder);
  return found;
}

int CMailIndex::openFirstMailbox(const std::string& path) {
  mail_file_ = newMailFile();
  if (keys_) mail_file_->setHeaderKeys(*keys_);
  if (folders_) mail_file_->setFolders(*folders_);
  // The enumeration needs a message's place, checksum and date; its text is
  // read when the message is opened, so a message is read once per crawl.
  mail_file_->setTextRead(false);
  mail_file_->setFieldsRead(CMailMsg::Fields::kDate);
  if (mail_file_->openMailbox(path) != 0) {
    mail_file_.reset();
    return -1;
  }
  return 0;
}

int CMailIndex::open(const std::string& path) { return mail_file_ ? mail_file_->open(path) : -1; }

std::optional<std::string> CMailIndex::firstMailbox() {
  return mailboxes_ ? mailboxes_->firstMailbox() : std::nullopt;
}

std::optional<std::string> CMailIndex::nextMailbox() {
  return mailboxes_ ? mailboxes_->nextMailbox() : std::nullopt;
}

std::string CMailIndex::currentMailbox() const {
  return mail_file_ && mail_file_->isOpen() ? mail_file_->name() : std::string();
}

std::unique_ptr<CMailMsg> CMailIndex::getNextMessage(uint32_t* offset, uint32_t* length) {
  return mail_file_ ? mail_file_->getNextMessage(offset, length) : nullptr;
}

int CMailIndex::empty() const { return !mailboxes_ || mailboxes_->empty() ? 1 : 0; }

}  // namespace mailfile
