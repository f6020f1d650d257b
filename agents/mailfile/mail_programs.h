// The four mail programs' mailbox layers: what differs between them is the
// agent subkey, the default extensions and how a mailbox file is cut into
// messages.
//
//   program        subkey      mailbox  control  messages
//   Eudora         MHEudora    .MBX     .TOC     delimiter "From ???@???"
//   Internet Mail  MHInternet  (none)   .SNM     delimiter 00 7F 00 7F
//   Netscape       MHNetscape  (none)   .SNM     "From " separator lines
//   Pegasus        MHPegasus   .PMM     .PMI     delimiter 0A 0A 1A after a
//                                                128-byte file header
//
// A Netscape separator starts the file or follows a line feed and reads as
// eight fields (netscape_separator.h); the message starts behind its line.
// A Netscape mailbox without separators is one message.
#pragma once

#include <memory>
#include <string_view>

#include "agents/mailfile/CMailFile.h"
#include "agents/mailfile/CMailIndex.h"
#include "agents/mailfile/CMailMsg.h"
#include "agents/mailfile/mail_program.h"

namespace mailfile {

struct MailProgramInfo {
  const char* subkey;
  const char* mail_ext;
  const char* ctrl_ext;
  std::string_view delimiter;
};

const MailProgramInfo& ProgramInfo(MailProgram program);

// An enumeration of the program's mailboxes; a mailbox file of its kind.
std::unique_ptr<CMailIndex> NewMailIndex(MailProgram program);
std::unique_ptr<CMailFile> NewMailFile(MailProgram program);

class CEudoraMailMsg : public CMailMsg {};
class CInternetMailMailMsg : public CMailMsg {};
class CNetscapeMailMsg : public CMailMsg {};
class CPegasusMailMsg : public CMailMsg {};

class CEudoraMailFile : public CMailFile {
 public:
  int openMailbox(const std::string& path) override;

 protected:
  std::unique_ptr<CMailMsg> newMessage() const override;
};

class CInternetMailMailFile : public CMailFile {
 public:
  int openMailbox(const std::string& path) override;

 protected:
  std::unique_ptr<CMailMsg> newMessage() const override;
};

// Counts (work_count.h) the separator lines the Netscape scans read.
inline constexpr char kNetscapeSeparatorReads[] = "netscape separator reads";

class CNetscapeMailFile : public CMailFile {
 public:
  int openMailbox(const std::string& path) override;

 protected:
  int nextMessage() override;
  std::unique_ptr<CMailMsg> newMessage() const override;

 private:
  // The separator line starting at p, or false.
  bool separatorAt(uint64_t p, uint64_t* line_end);
};

class CPegasusMailFile : public CMailFile {
 public:
  // The file header that no message owns.
  static constexpr uint32_t kHeaderBytes = 128;
  int openMailbox(const std::string& path) override;

 protected:
  int nextMessage() override;
  std::unique_ptr<CMailMsg> newMessage() const override;
};

class CEudoraMailIndex : public CMailIndex {
 protected:
  std::unique_ptr<CMailFile> newMailFile() const override;
};
class CInternetMailMailIndex : public CMailIndex {
 protected:
  std::unique_ptr<CMailFile> newMailFile() const override;
};
class CNetscapeMailIndex : public CMailIndex {
 protected:
  std::unique_ptr<CMailFile> newMailFile() const override;
};
class CPegasusMailIndex : public CMailIndex {
 protected:
  std::unique_ptr<CMailFile> newMailFile() const override;
};

}  // namespace mailfile
