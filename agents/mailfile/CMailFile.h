// CMailFile: one open mailbox file, cut into messages at its mail program's
// delimiter.
//
// The file is read with positioned reads (platform/files/mapped_file.h),
// never mapped: a scan over a mailbox of a gigabyte keeps no more of it in
// memory than its window. It is read only up to the size it had when it was
// opened: bytes the mail program appends later wait for the next opening.
// Reads past the file's end as it is now (another process truncated it)
// fail the message being read; the scan stops there.
//
// Of a message, its first mime::MessageByteBound() bytes are read and parsed
// (agents/mime/mime_reader.h); the rest is passed over unread, and the cut
// logged. Its checksum is that of the bytes read. A message's text is only
// ever made from bytes of that checksum: a long message whose text is made
// at its first read reads its bytes again from the file it was opened from,
// and that read fails when they are no longer the ones summed.
//
// Offsets and lengths are 32-bit, as object handles store them; a file of
// 4 GiB or more is not opened.
//
// Base delimiter scan: from the end of the current message, a delimiter
// match at the current start moves the start behind it; a later match, or
// the end of the file, ends the message. A match must leave at least one
// byte behind it, so a delimiter ending the file is message text. Bytes
// before the first delimiter are a message of their own.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "agents/mailfile/CMailMsg.h"
#include "platform/files/dir_walk.h"
#include "platform/files/mapped_file.h"

namespace mailfile {

// Counts (work_count.h) the mailbox files opened (open() that reached the
// file system), in every mail file.
inline constexpr char kMailboxOpenings[] = "mailbox openings";

class CMailFile {
 public:
  CMailFile() = default;
  CMailFile(const CMailFile&) = delete;
  CMailFile& operator=(const CMailFile&) = delete;
  virtual ~CMailFile();

  // Sets the program's delimiter, then open(path).
  virtual int openMailbox(const std::string& path) = 0;
  // Releases the file open now; "" stops there with 0. Otherwise opens the
  // file: 0, or -1 (logged) when it cannot be opened, is empty or is 4 GiB
  // or more. The current message starts over.
  int open(const std::string& path);
  bool isOpen() const { return file_ != nullptr; }

  // The next message in file order and its place; null at the end, and when
  // the file cannot be read there. A message that cannot be parsed (no
  // memory for it), or that a crash while reading it marked
  // (platform/kernel/reading_guard.h), is passed over, counted and logged,
  // and the scan reads on.
  std::unique_ptr<CMailMsg> getNextMessage(uint32_t* offset, uint32_t* length);
  // The messages passed over since the file was opened.
  uint32_t skipped() const { return skipped_; }
  // The message at [offset, offset + length); null when that range passes
  // the size read at opening or cannot be read now.
  std::unique_ptr<CMailMsg> getMessageAt(uint32_t offset, uint32_t length);

  // The header keys its messages are parsed with; the process-wide ones
  // until set.
  void setHeaderKeys(const HeaderKeys& keys) { keys_ = keys; }
  // Whether its messages are read with their text (the default) or only
  // with their header fields and checksum.
  void setTextRead(bool read) { read_text_ = read; }
  // Whether a text that is read is made at once (the default) or at the
  // message's first read (CMailMsg::parseTextLater).
  void setTextLater(bool later) { text_later_ = later; }
  // The canonical folders (lumora::RealPath) a mailbox must lie in to be
  // opened, judged on the file opened rather than on its name, so that a
  // mailbox swapped for a link out of them is not read
  // (lumora::OpenFileWithin). Unset, any path opens; set to none, none does.
  void setFolders(std::vector<std::string> folders) { folders_ = std::move(folders); }
  // Which header fields its messages read without their text give: all
  // (the default) or the date alone.
  void setFieldsRead(CMailMsg::Fields fields) { fields_ = fields; }

  const std::string& name() const { return name_; }
  uint32_t fileSize() const { return file_size_; }
  // The version of the file open now, as it was when opened.
  const lumora::FileVersion& version() const { return version_; }

 protected:
  // Moves the current message to the next one: 0, or -1 at the end (length
  // 0) or when the file cannot be read.
  virtual int nextMessage();
  virtual std::unique_ptr<CMailMsg> newMessage() const = 0;

  void setDelimiter(std::string_view bytes) { delimiter_.assign(bytes); }
  // Steps 2 and 3 of the base scan from `start`.
  int scanDelimited(uint64_t start);

  // The byte at p < fileSize(); throws ReadFailure when it cannot be read.
  uint8_t byteAt(uint64_t p);
  // The first position from `from` on, below `limit`, that holds c; else
  // the lower of `limit` and fileSize(). Throws ReadFailure as byteAt does.
  uint64_t findByte(uint64_t from, uint8_t c, uint64_t limit = UINT64_MAX);
  // The bytes [from, to) as the window holds them, copied only where they
  // do not lie in it whole. REQUIRES: to <= fileSize(). Throws ReadFailure
  // as byteAt does.
  std::string_view bytesAt(uint64_t from, uint64_t to, std::string* copy);
  struct ReadFailure {};

  uint32_t file_size_ = 0;
  uint32_t message_offset_ = 0;
  uint32_t message_length_ = 0;
  // A separator line a scan found that ends one message and starts the
  // next, [separator_start_, separator_end_): the next scan takes it as
  // found, not read again. None (end 0) after open().
  uint64_t separator_start_ = 0;
  uint64_t separator_end_ = 0;

 private:
  // The current message; `scanned` when the scan has just found it.
  std::unique_ptr<CMailMsg> readMessage(bool scanned);
  // The current message, `kept` bytes long, read in pieces for its header
  // and checksum; null when its header does not end in the first piece
  // (or on a read failure, failed_ then set).
  std::unique_ptr<CMailMsg> readHead(size_t kept);
  // Exactly [offset, offset + n) into dst; false when any of it is past the
  // file's end now, or on a read failure.
  bool readFully(uint64_t offset, size_t n, char* dst) const;

  // Shared with the long messages read from it, whose text is made later
  // from the same file: a mailbox renamed over meanwhile is not read.
  std::shared_ptr<const lumora::FileReader> file_;
  lumora::FileVersion version_;
  std::string name_;
  std::string delimiter_;
  std::optional<HeaderKeys> keys_;
  std::optional<std::vector<std::string>> folders_;
  bool read_text_ = true;
  bool text_later_ = false;
  CMailMsg::Fields fields_ = CMailMsg::Fields::kAll;
  bool failed_ = false;  // a read failed: the scan is over
  uint32_t skipped_ = 0;
  // A window of the file that the scans read from.
  std::string window_;
  uint64_t window_start_ = 0;
};

}  // namespace mailfile
