// CMHAgent: the mail-file agent of one mail program under one agent key:
// the enumeration of every message of every mailbox below its mail
// directory, the keep test, opening a message for reading, showing it
// ("View Email"), its settings and its settings page.
//
// One object serves one agent key; every key a process loads gets its own
// object, so two programs' agents never share a key, extensions, header
// keys or enumeration. Each object guards its state with its own mutex;
// RunObject holds no lock while its dialog runs.
//
// Enumeration: mailboxes in the order of the mailbox list, messages in file
// order. A handle buffer too small ends findFirst with 122 (the caller
// calls it again and it starts over) and findNext with 122, the message
// then coming with the next findNext. The find value is the enumeration's
// own and is checked on every call.
//
// Document time: the "Date:" fields as local time (daylight saving decided
// by the C library), 1 February 1971 00:00:00 when there is no valid date,
// 0xFFFFFFFF when the C library cannot represent it, clamped to
// [0, 2^31 - 1].
//
// Opening: the mailbox file read last stays open for the next openObject
// while a stat of its path gives the device, inode, size and times it had
// when it was opened: the same file as an open would give, of the size an
// open would read to. Any difference opens the path anew. The message is
// read and its checksum checked at every openObject. A mailbox is opened,
// by the enumeration as by openObject and RunObject, only where the file
// opened lies in the mail folder ("MailPath"): one swapped for a link out
// of it is not read.
//
// Staleness: a handle keeps the mailbox's time (MailboxTime: the later of
// its modification and change times) read before the mailbox was opened;
// keepObject answers 1 only while the file's time is not newer. A mailbox
// changed within the current second gets a time one second older, so that
// a change later in the same second is not missed (it costs one extra
// indexing of that mailbox).
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "agents/mailfile/CMailIndex.h"
#include "agents/mailfile/mail_handle.h"
#include "agents/mailfile/mail_programs.h"
#include "agents/mailfile/mail_settings.h"
#include "agents/mailfile/mail_strings.h"
#include "agents/mailfile/mail_texts.h"
#include "common/agent_contract.h"

namespace mailfile {

class CPropPage;

class CMHAgent {
 public:
  static constexpr int32_t kNotOpened = 110;
  static constexpr uint32_t kNoDate = 0xFFFFFFFF;

  // REQUIRES: agent_key names the program (see AgentForKey).
  CMHAgent(MailProgram program, const std::string& agent_key, const std::string& language);
  virtual ~CMHAgent();
  CMHAgent(const CMHAgent&) = delete;
  CMHAgent& operator=(const CMHAgent&) = delete;

  MailProgram program() const { return program_; }
  // The display name; the key becomes the agent's key.
  const char* init(const std::string& agent_key);
  std::string agentKey() const;

  int32_t findFirst(HANDLE* find, OBJECT_HANDLE* handle, uint32_t* docTime);
  int32_t findNext(HANDLE find, OBJECT_HANDLE* handle, uint32_t* docTime);
  int32_t closeFind(HANDLE find);
  int32_t keepObject(const OBJECT_HANDLE* handle);
  // *object: a new CMailMsg owned by the caller (closeObject), or -1.
  int32_t openObject(void** object, const OBJECT_HANDLE* handle, uint32_t* docTime);
  // Shows the message in "View Email" while a page takes the dialog up,
  // else hands it to the user's mail program as a message file
  // (platform/view/show_or_hand_over.h); kNotOpened when neither reached
  // the person.
  int32_t RunObject(const OBJECT_HANDLE* handle);

  int32_t propPageInit(HWND parent, HWND* page);
  int32_t propPageValidate(int32_t save);
  void propPageActivate();
  void propPageDestroy();

  // Mailbox and control extensions: the program's defaults, replaced by
  // "MailFileExt" and "CtrlFileExt" under the agent key when present.
  void getExtensions(std::string* mailExt, std::string* ctrlExt) const;
  virtual MailSettings readSettings() const;
  // 0, or -1 at the first write that failed.
  virtual int saveSettings(const MailSettings& settings) const;

  // The seven attribute names as 32-bit offsets and names (69 bytes).
  static int32_t getAttributeNames(char* buffer, uint32_t size, uint32_t* needed, uint32_t* count);
  static uint32_t DocumentTime(const std::string& date_text);

 protected:
  // The page of the program's kind, filled from `settings`.
  virtual std::unique_ptr<CPropPage> newPage(const MailSettings& settings) const;

 private:
  struct Pending {
    MailHandle handle;
    uint32_t doc_time;
  };

  void Extensions(const std::string& key, std::string* mailExt, std::string* ctrlExt) const;
  // Steps 4-6 of the enumeration. REQUIRES: mu_ held, current_ set.
  int32_t nextMessage(OBJECT_HANDLE* handle, uint32_t* docTime);
  // Opens `path` as the current mailbox (first: through openFirstMailbox)
  // and reads its time. REQUIRES: mu_ held.
  bool openMailbox(const std::string& path, bool first);
  // The mail file of `handle` opened, or null.
  std::unique_ptr<CMailFile> openHandleMailbox(const MailHandle& handle) const;
  // The mail file of `handle` for openObject: the one kept from the last
  // call while its path still shows the version it had when opened, else
  // opened anew and kept; null when it does not open. REQUIRES: opened_mu_
  // held.
  CMailFile* keptMailbox(const MailHandle& handle);

  const MailProgram program_;
  const HeaderKeys keys_;

  mutable std::mutex mu_;
  std::string agent_key_;                // guarded by mu_
  std::unique_ptr<CMailIndex> current_;  // guarded by mu_
  uint32_t current_time_ = 0;            // guarded by mu_; the open mailbox's
  std::optional<Pending> pending_;       // guarded by mu_
  std::unique_ptr<CPropPage> page_;      // guarded by mu_

  // Each message opened reads its mailbox: the file stays open between
  // openObject calls, so that a crawl's opening of every message of one
  // mailbox costs a look at its path, not an open and a close each.
  std::mutex opened_mu_;
  std::unique_ptr<CMailFile> opened_;  // guarded by opened_mu_
};

// The Eudora agent: settings also hold the file agent's "Attachments" and
// "EudAttachPath" (under the key that stands before "MHEudora" in the agent
// key, + "File"); the attachment folder comes from the mail directory's
// eudora.ini.
class CEudoraAgent : public CMHAgent {
 public:
  CEudoraAgent(const std::string& agent_key, const std::string& language)
      : CMHAgent(MailProgram::kEudora, agent_key, language) {}

  MailSettings readSettings() const override;
  int saveSettings(const MailSettings& settings) const override;

  // The file agent's key; "" when the agent key has no "MHEudora" after its
  // first character.
  static std::string FileAgentKey(const std::string& agent_key);
  // The attachment folder a mail directory's eudora.ini names; its Attach
  // folder by default; "" when the name has 258 characters or more.
  static std::string AttachmentFolder(const std::string& mail_path);
};

class CInternetMailAgent : public CMHAgent {
 public:
  using CMHAgent::CMHAgent;
};
class CNetscapeAgent : public CMHAgent {
 public:
  using CMHAgent::CMHAgent;
};
class CPegasusAgent : public CMHAgent {
 public:
  using CMHAgent::CMHAgent;
};

// The agent of the first program whose subkey the key contains, looked for
// in the order Eudora, Internet Mail, Netscape, Pegasus; null for none.
std::unique_ptr<CMHAgent> AgentForKey(const std::string& agent_key, const std::string& language);

// The Pegasus body as the dialog shows it: every line feed becomes CR LF.
std::string PegasusDialogText(const std::string& body);

}  // namespace mailfile
