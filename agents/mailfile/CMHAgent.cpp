// The mail-file agent of one mail program (see CMHAgent.h).
#include "agents/mailfile/CMHAgent.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <ctime>
#include <fstream>
#include <limits>
#include <new>
#include <optional>
#include <string_view>

#include "agents/mailfile/CMailDate.h"
#include "agents/mailfile/CMailDialog.h"
#include "agents/mailfile/CPropPage.h"
#include "agents/mailfile/mail_log.h"
#include "common/agent_attributes.h"
#include "common/reg_helpers.h"
#include "platform/coding.h"
#include "platform/controls/message_box.h"
#include "platform/files/dir_walk.h"
#include "platform/shell/profile_ini.h"
#include "platform/shell/show_copy.h"
#include "platform/view/show_or_hand_over.h"
#include "platform/windows/person.h"

namespace mailfile {

namespace {

// In the order of the attribute record.
constexpr const char* kAttributeNames[] = {"subject", "title", "location", "to",
                                           "from",    "cc",    "author"};
constexpr uint32_t kAttributeNameCount = 7;

// A handle's time for a file: one second older when the file changed within
// the current second (see CMHAgent.h).
uint32_t HandleTime(const std::string& path) {
  const uint32_t time = MailboxTime(path);
  const int64_t now = std::chrono::duration_cast<std::chrono::seconds>(
                          std::chrono::system_clock::now().time_since_epoch())
                          .count();
  return time != 0 && static_cast<int64_t>(time) >= now - 1 ? time - 1 : time;
}

std::string ReadString(const std::string& key, const char* value) {
  CString text;
  if (!GetRegValue(key.c_str(), value, text)) {
    MF_LOG("Couldn't read %s under %s", value, key.c_str());
    return std::string();
  }
  return std::string(static_cast<const char*>(text));
}

// The folder the agent's mailboxes lie in, canonical: the one a mailbox is
// opened in; none when it is not set or does not resolve.
std::vector<std::string> MailFolders(const std::string& agent_key) {
  const std::string folder = lumora::RealPath(ReadString(agent_key, "MailPath"));
  return folder.empty() ? std::vector<std::string>() : std::vector<std::string>{folder};
}

// The stored bytes of the handle's message, when they are still the ones
// the handle names.
std::optional<std::string> StoredMessage(const MailHandle& h) {
  std::ifstream in(h.path, std::ios::binary);
  std::string bytes(h.length, '\0');
  if (!in.seekg(h.offset) || !in.read(bytes.data(), static_cast<std::streamsize>(bytes.size())) ||
      CMailMsg::Checksum(bytes) != h.checksum) {
    return std::nullopt;
  }
  return bytes;
}

// A mailbox's message as a message file: without what its mailbox has
// before its first header (the separator line, or what is left of it).
std::string_view WithoutSeparator(std::string_view message) {
  const size_t end = message.find('\n');
  if (end == std::string_view::npos) return message;
  const std::string_view line = message.substr(0, end);
  const size_t colon = line.find(':');
  const bool header = colon != std::string_view::npos && colon > 0 &&
                      line.substr(0, colon).find_first_of(" \t") == std::string_view::npos;
  return header ? message : message.substr(end + 1);
}

}  // namespace

CMHAgent::CMHAgent(MailProgram program, const std::string& agent_key, const std::string& language)
    : program_(program), keys_(ReadHeaderKeys(agent_key, language)), agent_key_(agent_key) {}

CMHAgent::~CMHAgent() = default;

const char* CMHAgent::init(const std::string& agent_key) {
  std::lock_guard<std::mutex> lock(mu_);
  agent_key_ = agent_key;
  return MailString(ProgramTexts(program_).display_name);
}

std::string CMHAgent::agentKey() const {
  std::lock_guard<std::mutex> lock(mu_);
  return agent_key_;
}

uint32_t CMHAgent::DocumentTime(const std::string& date_text) {
  MF_LOG("CMailDate constructor: %s", date_text.c_str());
  const CMailDate date(date_text);
  std::tm fields{};
  if (date.valid()) {
    fields.tm_mday = date.day();
    fields.tm_mon = date.month();
    fields.tm_year = date.year();
    fields.tm_hour = date.hour();
    fields.tm_min = date.minute();
    fields.tm_sec = date.second();
  } else {
    fields.tm_mday = 1;
    fields.tm_mon = 1;
    fields.tm_year = 71;
  }
  fields.tm_isdst = -1;
  const std::time_t seconds = std::mktime(&fields);
  if (seconds == static_cast<std::time_t>(-1)) return kNoDate;
  return static_cast<uint32_t>(
      std::clamp<int64_t>(seconds, 0, std::numeric_limits<int32_t>::max()));
}

void CMHAgent::getExtensions(std::string* mailExt, std::string* ctrlExt) const {
  Extensions(agentKey(), mailExt, ctrlExt);
}

void CMHAgent::Extensions(const std::string& key, std::string* mailExt,
                          std::string* ctrlExt) const {
  const MailProgramInfo& info = ProgramInfo(program_);
  *mailExt = info.mail_ext;
  *ctrlExt = info.ctrl_ext;
  CString text;
  if (GetRegValue(key.c_str(), "MailFileExt", text)) *mailExt = static_cast<const char*>(text);
  if (GetRegValue(key.c_str(), "CtrlFileExt", text)) *ctrlExt = static_cast<const char*>(text);
}

bool CMHAgent::openMailbox(const std::string& path, bool first) {
  // The time is read before the bytes, so a change in between reads as
  // newer than the handle.
  current_time_ = HandleTime(path);
  return (first ? current_->openFirstMailbox(path) : current_->open(path)) == 0;
}

int32_t CMHAgent::findFirst(HANDLE* find, OBJECT_HANDLE* handle, uint32_t* docTime) {
  MF_LOG("findFirstObjectHandle");
  std::lock_guard<std::mutex> lock(mu_);
  *find = reinterpret_cast<HANDLE>(static_cast<intptr_t>(-1));
  pending_.reset();
  try {
    std::string mailExt, ctrlExt;
    Extensions(agent_key_, &mailExt, &ctrlExt);
    current_ = NewMailIndex(program_);
    current_->setHeaderKeys(keys_);
    if (current_->initList(agent_key_, "MailPath", mailExt, ctrlExt) <= 0) {
      current_.reset();
      return ERROR_NO_MORE_FILES;
    }
    bool opened = false;
    for (auto path = current_->firstMailbox(); path; path = current_->nextMailbox()) {
      if ((opened = openMailbox(*path, true))) break;
    }
    if (!opened) {
      MF_LOG("No mailboxes with any content to index.");
      current_.reset();
      return ERROR_NO_MORE_FILES;
    }
    const int32_t rc = nextMessage(handle, docTime);
    if (rc != 0) {
      // 122 starts over on the next findFirst; 18 is the end.
      current_.reset();
      pending_.reset();
      return rc;
    }
    *find = current_.get();
    return 0;
  } catch (const std::bad_alloc&) {
    current_.reset();
    return ERROR_NOT_ENOUGH_MEMORY;
  }
}

int32_t CMHAgent::findNext(HANDLE find, OBJECT_HANDLE* handle, uint32_t* docTime) {
  MF_LOG("findNextObjectHandle");
  std::lock_guard<std::mutex> lock(mu_);
  if (find == nullptr || find != current_.get()) return ERROR_INVALID_HANDLE;
  try {
    return nextMessage(handle, docTime);
  } catch (const std::bad_alloc&) {
    return ERROR_NOT_ENOUGH_MEMORY;
  }
}

int32_t CMHAgent::nextMessage(OBJECT_HANDLE* handle, uint32_t* docTime) {
  if (!pending_) {
    uint32_t offset = 0, length = 0;
    std::unique_ptr<CMailMsg> message = current_->getNextMessage(&offset, &length);
    while (!message) {
      const auto path = current_->nextMailbox();
      if (!path) return ERROR_NO_MORE_FILES;
      if (openMailbox(*path, false)) message = current_->getNextMessage(&offset, &length);
    }
    Pending next;
    next.handle.checksum = message->checksum();
    next.handle.offset = offset;
    next.handle.length = length;
    next.handle.mailbox_time = current_time_;
    next.handle.path = current_->currentMailbox();
    next.doc_time = DocumentTime(message->date());
    pending_ = std::move(next);
  }
  const int32_t rc = FillMailHandle(pending_->handle, handle);
  if (rc != 0) return rc;
  *docTime = pending_->doc_time;
  pending_.reset();
  return 0;
}

int32_t CMHAgent::closeFind(HANDLE find) {
  MF_LOG("closeFindObjectHandle");
  std::lock_guard<std::mutex> lock(mu_);
  if (find != nullptr && find == current_.get()) {
    current_.reset();
    pending_.reset();
  }
  return 0;
}

int32_t CMHAgent::keepObject(const OBJECT_HANDLE* handle) {
  MF_LOG("keepObject");
  MailHandle h;
  if (!ReadMailHandle(handle, &h)) return 0;
  const uint32_t now = MailboxTime(h.path);
  return now != 0 && static_cast<int32_t>(h.mailbox_time) >= static_cast<int32_t>(now) ? 1 : 0;
}

std::unique_ptr<CMailFile> CMHAgent::openHandleMailbox(const MailHandle& handle) const {
  std::unique_ptr<CMailFile> file = NewMailFile(program_);
  file->setHeaderKeys(keys_);
  file->setFolders(MailFolders(agentKey()));
  if (handle.path.empty() || file->openMailbox(handle.path) != 0) {
    MF_LOG("Couldn't initialise mailFile\n");
    return nullptr;
  }
  return file;
}

CMailFile* CMHAgent::keptMailbox(const MailHandle& handle) {
  if (opened_ && !handle.path.empty() && opened_->name() == handle.path) {
    const std::optional<lumora::FileVersion> now = lumora::VersionOfFile(handle.path);
    if (now && *now == opened_->version()) return opened_.get();
  }
  opened_.reset();
  opened_ = openHandleMailbox(handle);
  // The document time needs the header only: a message the indexer finds
  // unchanged is closed unread, its text never made.
  if (opened_) opened_->setTextLater(true);
  return opened_.get();
}

int32_t CMHAgent::openObject(void** object, const OBJECT_HANDLE* handle, uint32_t* docTime) {
  MF_LOG("openObject");
  try {
    MailHandle h;
    if (!ReadMailHandle(handle, &h)) {
      MF_LOG("Couldn't initialise mailFile\n");
      return kRioFailed;
    }
    // Held while the message is read: the kept file's place is its own.
    std::lock_guard<std::mutex> lock(opened_mu_);
    CMailFile* file = keptMailbox(h);
    if (!file) return kRioFailed;
    std::unique_ptr<CMailMsg> message = file->getMessageAt(h.offset, h.length);
    if (!message) {
      MF_LOG("Couldn't get message from mailFile.                    Offset: %d, Size: %d\n",
             static_cast<int>(h.offset), static_cast<int>(h.length));
      *object = reinterpret_cast<void*>(static_cast<intptr_t>(-1));
      return kNotOpened;
    }
    if (!message->verifyChecksum(h.checksum)) {
      MF_LOG("Checksums didn't verify\n");
      *object = reinterpret_cast<void*>(static_cast<intptr_t>(-1));
      return kNotOpened;
    }
    *docTime = DocumentTime(message->date());
    *object = message.release();
    return 0;
  } catch (const std::bad_alloc&) {
    return ERROR_NOT_ENOUGH_MEMORY;
  }
}

std::string PegasusDialogText(const std::string& body) {
  std::string text;
  size_t start = 0;
  for (size_t lf = body.find('\n'); lf != std::string::npos; lf = body.find('\n', start)) {
    text.append(body, start, lf - start);
    text += "\r\n";
    start = lf + 1;
  }
  text.append(body, start, std::string::npos);
  return text;
}

int32_t CMHAgent::RunObject(const OBJECT_HANDLE* handle) {
  MF_LOG("RunObject called");
  try {
    MailHandle h;
    if (!ReadMailHandle(handle, &h)) {
      MF_LOG("Couldn't initialise mailFile\n");
      return kNotOpened;
    }
    std::unique_ptr<CMailMsg> message;
    {
      std::unique_ptr<CMailFile> file = openHandleMailbox(h);
      if (!file) return kNotOpened;
      message = file->getMessageAt(h.offset, h.length);
    }
    const char* display_name = MailString(ProgramTexts(program_).display_name);
    if (!message || !message->verifyChecksum(h.checksum)) {
      MessageBox(0, MailString(kMessageGoneString), display_name, MB_OK | MB_ICONEXCLAMATION);
      return 0;
    }
    // The user's mail program shows the message, as it does a Maildir
    // message, when no page shows the dialog.
    const auto hand_over = [&h] {
      const std::optional<std::string> bytes = StoredMessage(h);
      return bytes && lumora::ShowCopy(WithoutSeparator(*bytes), "message.eml");
    };
    lumora::view::Reached reached;
    if (!lumora::PersonWatching()) {
      reached = lumora::view::ShowOnPageOrHandOver(0, {}, hand_over);
    } else {
      CMailDialog::Texts texts;
      texts.to = message->to();
      texts.from = message->from();
      texts.cc = message->cc();
      texts.date = message->date();
      texts.subject = message->subject();
      texts.location = message->location();
      texts.body = program_ == MailProgram::kPegasus ? PegasusDialogText(message->bodyText())
                                                     : message->bodyText();
      CMailDialog dialog(std::move(texts), hand_over);
      dialog.DoModal(0);
      reached = dialog.reached();
    }
    if (reached == lumora::view::Reached::kNowhere) {
      MF_LOG("The message could not be handed to the mail program");
      return kNotOpened;
    }
    return 0;
  } catch (const std::bad_alloc&) {
    return ERROR_NOT_ENOUGH_MEMORY;
  }
}

int32_t CMHAgent::getAttributeNames(char* buffer, uint32_t size, uint32_t* needed,
                                    uint32_t* count) {
  return WriteAttributeNames(kAttributeNames, kAttributeNameCount, buffer, size, needed, count)
             ? 0
             : ERROR_INSUFFICIENT_BUFFER;
}

MailSettings CMHAgent::readSettings() const {
  const std::string key = agentKey();
  MailSettings settings;
  settings.mail_path = ReadString(key, "MailPath");
  settings.exe_path = ReadString(key, "ExePath");
  return settings;
}

int CMHAgent::saveSettings(const MailSettings& settings) const {
  const std::string key = agentKey();
  if (!SetRegValue(key.c_str(), "MailPath", CString(settings.mail_path))) return -1;
  if (!SetRegValue(key.c_str(), "ExePath", CString(settings.exe_path))) return -1;
  return 0;
}

std::unique_ptr<CPropPage> CMHAgent::newPage(const MailSettings& settings) const {
  return std::make_unique<CMailPropPage>(program_, settings);
}

int32_t CMHAgent::propPageInit(HWND parent, HWND* page) {
  try {
    auto made = newPage(readSettings());
    if (!made->Create(parent, true)) return ERROR_NOT_ENOUGH_MEMORY;
    std::lock_guard<std::mutex> lock(mu_);
    page_ = std::move(made);
    if (page != nullptr) *page = page_->hwnd();
    return 0;
  } catch (const std::bad_alloc&) {
    return ERROR_NOT_ENOUGH_MEMORY;
  }
}

int32_t CMHAgent::propPageValidate(int32_t save) {
  // The page lives until propPageDestroy, which the same caller makes; no
  // lock is held while its box waits for an answer.
  CPropPage* page;
  {
    std::lock_guard<std::mutex> lock(mu_);
    page = page_.get();
  }
  if (page == nullptr) return 1;
  const int result = page->validate(save);
  if (result == 1 && save == 1) {
    MailSettings settings = page->settings();
    if (program_ == MailProgram::kEudora) {
      settings.attach_folder = CEudoraAgent::AttachmentFolder(settings.mail_path);
    }
    saveSettings(settings);
  }
  return result;
}

void CMHAgent::propPageActivate() {
  CPropPage* page;
  {
    std::lock_guard<std::mutex> lock(mu_);
    page = page_.get();
  }
  if (page != nullptr) page->activate();
}

void CMHAgent::propPageDestroy() {
  std::unique_ptr<CPropPage> page;
  {
    std::lock_guard<std::mutex> lock(mu_);
    page = std::move(page_);
  }
}

std::string CEudoraAgent::FileAgentKey(const std::string& agent_key) {
  const size_t at = agent_key.find("MHEudora");
  if (at == std::string::npos || at == 0) return std::string();
  return agent_key.substr(0, at) + "File";
}

std::string CEudoraAgent::AttachmentFolder(const std::string& mail_path) {
  const std::string fallback = mail_path + MailString(26);
  const std::string ini = mail_path + MailString(27);
  char buffer[260];
  const DWORD n = GetPrivateProfileString(MailString(28), MailString(29), fallback.c_str(), buffer,
                                          sizeof buffer, ini.c_str());
  return n < 258 ? std::string(buffer, n) : std::string();
}

MailSettings CEudoraAgent::readSettings() const {
  MailSettings settings = CMHAgent::readSettings();
  const std::string file_key = FileAgentKey(agentKey());
  if (!file_key.empty()) {
    uint32_t attach = 0;
    if (GetRegValue(file_key.c_str(), "Attachments", &attach)) {
      settings.attach = static_cast<int>(attach);
    } else {
      MF_LOG("Couldn't read Attachments under %s", file_key.c_str());
    }
  }
  settings.attach_folder = AttachmentFolder(settings.mail_path);
  return settings;
}

int CEudoraAgent::saveSettings(const MailSettings& settings) const {
  if (CMHAgent::saveSettings(settings) != 0) return -1;
  const std::string file_key = FileAgentKey(agentKey());
  if (file_key.empty()) return 0;
  if (!SetRegValue(file_key.c_str(), "Attachments", static_cast<uint32_t>(settings.attach))) {
    return -1;
  }
  if (!SetRegValue(file_key.c_str(), "EudAttachPath", CString(settings.attach_folder))) return -1;
  return 0;
}

std::unique_ptr<CMHAgent> AgentForKey(const std::string& agent_key, const std::string& language) {
  if (agent_key.find("MHEudora") != std::string::npos) {
    return std::make_unique<CEudoraAgent>(agent_key, language);
  }
  if (agent_key.find("MHInternet") != std::string::npos) {
    return std::make_unique<CInternetMailAgent>(MailProgram::kInternetMail, agent_key, language);
  }
  if (agent_key.find("MHNetscape") != std::string::npos) {
    return std::make_unique<CNetscapeAgent>(MailProgram::kNetscape, agent_key, language);
  }
  if (agent_key.find("MHPegasus") != std::string::npos) {
    return std::make_unique<CPegasusAgent>(MailProgram::kPegasus, agent_key, language);
  }
  return nullptr;
}

}  // namespace mailfile
