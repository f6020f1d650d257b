// The four programs' classes and the Netscape and Pegasus scanners.
#include "agents/mailfile/mail_programs.h"

#include <algorithm>

#include "agents/mailfile/mail_log.h"
#include "agents/mailfile/netscape_separator.h"
#include "platform/kernel/work_count.h"

namespace mailfile {

namespace {

using namespace std::string_view_literals;

const MailProgramInfo kPrograms[] = {
    {"MHEudora", ".MBX", ".TOC", "From ???@???"sv},
    {"MHInternet", "", ".SNM", "\x00\x7F\x00\x7F"sv},
    {"MHNetscape", "", ".SNM", ""sv},
    {"MHPegasus", ".PMM", ".PMI", "\x0A\x0A\x1A"sv},
};

// A separator pattern needs this many bytes after its start.
constexpr uint64_t kSeparatorMinBytes = 29;
// Longer lines are message text: the widest separator the pattern reads
// (three fields of 99 characters, five numbers) is far shorter.
constexpr uint64_t kMaxSeparatorLine = 64 * 1024;

const lumora::WorkCounter g_separator_reads(kNetscapeSeparatorReads);

}  // namespace

const MailProgramInfo& ProgramInfo(MailProgram program) {
  return kPrograms[static_cast<int>(program)];
}

std::unique_ptr<CMailIndex> NewMailIndex(MailProgram program) {
  switch (program) {
    case MailProgram::kEudora:
      return std::make_unique<CEudoraMailIndex>();
    case MailProgram::kInternetMail:
      return std::make_unique<CInternetMailMailIndex>();
    case MailProgram::kNetscape:
      return std::make_unique<CNetscapeMailIndex>();
    case MailProgram::kPegasus:
      break;
  }
  return std::make_unique<CPegasusMailIndex>();
}

std::unique_ptr<CMailFile> NewMailFile(MailProgram program) {
  switch (program) {
    case MailProgram::kEudora:
      return std::make_unique<CEudoraMailFile>();
    case MailProgram::kInternetMail:
      return std::make_unique<CInternetMailMailFile>();
    case MailProgram::kNetscape:
      return std::make_unique<CNetscapeMailFile>();
    case MailProgram::kPegasus:
      break;
  }
  return std::make_unique<CPegasusMailFile>();
}

std::unique_ptr<CMailFile> CEudoraMailIndex::newMailFile() const {
  return std::make_unique<CEudoraMailFile>();
}
std::unique_ptr<CMailFile> CInternetMailMailIndex::newMailFile() const {
  return std::make_unique<CInternetMailMailFile>();
}
std::unique_ptr<CMailFile> CNetscapeMailIndex::newMailFile() const {
  return std::make_unique<CNetscapeMailFile>();
}
std::unique_ptr<CMailFile> CPegasusMailIndex::newMailFile() const {
  return std::make_unique<CPegasusMailFile>();
}

int CEudoraMailFile::openMailbox(const std::string& path) {
  setDelimiter(ProgramInfo(MailProgram::kEudora).delimiter);
  return open(path);
}
std::unique_ptr<CMailMsg> CEudoraMailFile::newMessage() const {
  return std::make_unique<CEudoraMailMsg>();
}

int CInternetMailMailFile::openMailbox(const std::string& path) {
  setDelimiter(ProgramInfo(MailProgram::kInternetMail).delimiter);
  return open(path);
}
std::unique_ptr<CMailMsg> CInternetMailMailFile::newMessage() const {
  return std::make_unique<CInternetMailMailMsg>();
}

int CNetscapeMailFile::openMailbox(const std::string& path) { return open(path); }
std::unique_ptr<CMailMsg> CNetscapeMailFile::newMessage() const {
  return std::make_unique<CNetscapeMailMsg>();
}

bool CNetscapeMailFile::separatorAt(uint64_t p, uint64_t* line_end) {
  const uint64_t size = file_size_;
  if (p + kSeparatorMinBytes >= size || byteAt(p) != 'F') return false;
  // A quoted ">From " or a "From" inside a line is text.
  if (p > 0 && byteAt(p - 1) != '\n') return false;
  if (byteAt(p + 1) != 'r' || byteAt(p + 2) != 'o' || byteAt(p + 3) != 'm') return false;
  if (separator_end_ != 0 && p == separator_start_) {
    *line_end = separator_end_;
    return true;
  }
  // The line with its line feed, which must come within kMaxSeparatorLine
  // bytes of its start.
  const uint64_t lf = findByte(p + 4, '\n', p + kMaxSeparatorLine);
  if (lf >= std::min(size, p + kMaxSeparatorLine)) return false;
  g_separator_reads.Add();
  std::string copy;
  if (!IsNetscapeSeparator(bytesAt(p, lf + 1, &copy))) return false;
  *line_end = lf + 1;
  return true;
}

int CNetscapeMailFile::nextMessage() {
  MF_LOG("File: %s, size: %u", name().c_str(), file_size_);
  const uint64_t start = uint64_t{message_offset_} + message_length_;
  uint64_t offset = std::min<uint64_t>(start, file_size_);
  message_offset_ = static_cast<uint32_t>(offset);
  if (start >= file_size_) {
    message_length_ = 0;
    return -1;
  }
  // A separator starts a line: only the first position and those after a
  // line feed are looked at.
  uint64_t p = offset;
  while (p < file_size_) {
    uint64_t line_end = 0;
    if (separatorAt(p, &line_end)) {
      if (p == offset) {
        offset = line_end;
      } else if (p > offset) {
        separator_start_ = p;
        separator_end_ = line_end;
        break;
      }
    }
    const uint64_t lf = findByte(p, '\n');
    p = lf < file_size_ ? lf + 1 : file_size_;
  }
  message_offset_ = static_cast<uint32_t>(offset);
  message_length_ = static_cast<uint32_t>(p - offset);
  return 0;
}

int CPegasusMailFile::openMailbox(const std::string& path) {
  setDelimiter(ProgramInfo(MailProgram::kPegasus).delimiter);
  return open(path);
}
std::unique_ptr<CMailMsg> CPegasusMailFile::newMessage() const {
  return std::make_unique<CPegasusMailMsg>();
}

int CPegasusMailFile::nextMessage() {
  uint64_t start = uint64_t{message_offset_} + message_length_;
  if (start == 0) start = kHeaderBytes;
  if (start >= file_size_) {
    message_offset_ = file_size_;
    message_length_ = 0;
    return -1;
  }
  return scanDelimited(start);
}

}  // namespace mailfile
