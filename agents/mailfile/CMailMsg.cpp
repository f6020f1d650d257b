// Message parsing, reading and the attribute record.
#include "agents/mailfile/CMailMsg.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <new>
#include <optional>

#include "agents/mailfile/mail_log.h"
#include "agents/mailfile/mail_strings.h"
#include "agents/mime/header_end.h"
#include "agents/mime/mime_reader.h"
#include "common/ACDR.h"
#include "platform/kernel/work_count.h"
#include "platform/text_case.h"

namespace mailfile {

namespace {

bool EqualNoCaseAt(std::string_view data, size_t at, std::string_view key) {
  for (size_t k = 0; k < key.size(); ++k) {
    if (lumora::AsciiLower(data[at + k]) != lumora::AsciiLower(key[k])) return false;
  }
  return true;
}

bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }

const lumora::WorkCounter g_field_reads(kHeaderFieldReads);
const lumora::WorkCounter g_texts_made(kMessageTextsMade);

// The value of `key` in the header part [0, header_end): the first match at
// a position where the key fits in the message; the text from one character
// behind it to the line's end, cut at the header's end. The message reads as
// if a line feed stood before it, so that a key (which begins with one)
// finds a field on the first line too: a message cut from a mailbox at its
// separator line starts with a field. With `unfold`, the lines that continue
// the field (those starting with a blank) are joined to it, their line ends
// dropped: address lists are folded over several lines.
std::string HeaderValue(std::string_view data, size_t header_end, std::string_view key,
                        bool unfold) {
  g_field_reads.Add();
  if (key.empty() || key.size() > data.size() + 1) return std::string();
  std::optional<size_t> start;
  if (key[0] == '\n' && header_end > 0 && key.size() - 1 <= data.size() &&
      EqualNoCaseAt(data, 0, key.substr(1))) {
    start = key.size();
  }
  // A key whose first character has no case (the line feed every key
  // begins with) can only match where memchr finds that character.
  const char first = key[0];
  const bool caseless_first = !((first >= 'a' && first <= 'z') || (first >= 'A' && first <= 'Z'));
  const size_t last = std::min(header_end, data.size() - key.size() + 1);
  for (size_t at = 0; !start && at < last; ++at) {
    if (caseless_first) {
      const void* hit = std::memchr(data.data() + at, first, last - at);
      if (hit == nullptr) break;
      at = static_cast<size_t>(static_cast<const char*>(hit) - data.data());
    }
    if (EqualNoCaseAt(data, at, key)) start = at + key.size() + 1;
  }
  if (!start || *start >= header_end) return std::string();
  std::string value;
  size_t from = *start;
  for (;;) {
    size_t end = from;
    while (end < header_end && !IsLineEnd(data[end])) ++end;
    value.append(data.substr(from, end - from));
    if (!unfold) break;
    size_t next = end;
    if (next < header_end && data[next] == '\r') ++next;
    if (next < header_end && data[next] == '\n') ++next;
    if (next == end || next >= header_end || (data[next] != ' ' && data[next] != '\t')) break;
    from = next;
  }
  return mime::DecodeHeaderText(value);
}

// A line of the header part that starts with `name` (lower case) and a colon.
bool HasField(std::string_view header, std::string_view name) {
  for (size_t at = 0; at < header.size();) {
    if (header.size() - at > name.size() && EqualNoCaseAt(header, at, name) &&
        header[at + name.size()] == ':') {
      return true;
    }
    const size_t lf = header.find('\n', at);
    if (lf == std::string_view::npos) break;
    at = lf + 1;
  }
  return false;
}

}  // namespace

CMailMsg::~CMailMsg() { signature_ = 0; }

uint32_t CMailMsg::Checksum(std::string_view data) {
  uint32_t sum = 0;
  size_t i = 0;
  for (; i + 4 <= data.size(); i += 4) {
    sum ^= static_cast<uint32_t>(static_cast<uint8_t>(data[i])) |
           static_cast<uint32_t>(static_cast<uint8_t>(data[i + 1])) << 8 |
           static_cast<uint32_t>(static_cast<uint8_t>(data[i + 2])) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(data[i + 3])) << 24;
  }
  uint32_t last = 0;
  for (int shift = 0; i < data.size(); ++i, shift += 8) {
    last |= static_cast<uint32_t>(static_cast<uint8_t>(data[i])) << shift;
  }
  return sum ^ last;
}

uint32_t CMailMsg::findHeaderEnd(std::string_view data) const {
  // A line of text after a field, before any empty line, starts the body.
  data = data.substr(0, mime::TextLineInHeader(data));
  int returns = 0;
  int feeds = 0;
  for (size_t i = 0; i < data.size(); ++i) {
    if (data[i] == '\n') {
      if (++feeds == 2) return static_cast<uint32_t>(i + 1);
    } else if (data[i] == '\r') {
      if (++returns == 2) {
        return static_cast<uint32_t>(i + 1 < data.size() && data[i + 1] == '\n' ? i + 2 : i + 1);
      }
    } else {
      returns = feeds = 0;
    }
  }
  return static_cast<uint32_t>(data.size());
}

int CMailMsg::parse(std::string_view data, const std::string& location) {
  return parse(data, location, CurrentHeaderKeys());
}

int CMailMsg::parse(std::string_view data, const std::string& location, const HeaderKeys& keys,
                    bool with_text, Fields fields) {
  try {
    parseHeader(data, location, keys, with_text ? Fields::kAll : fields);
    body_.clear();
    if (with_text) makeText(data);
    parsed_ = true;
    return 0;
  } catch (const std::bad_alloc&) {
    return -1;
  }
}

int CMailMsg::parseTextLater(std::string data, const std::string& location,
                             const HeaderKeys& keys) {
  try {
    parseHeader(data, location, keys, Fields::kDate);
    fields_later_ = keys;
    body_.clear();
    unmade_ = std::move(data);
    text_later_ = true;
    parsed_ = true;
    return 0;
  } catch (const std::bad_alloc&) {
    return -1;
  }
}

int CMailMsg::parseHead(std::string_view head, uint32_t checksum, const std::string& location,
                        const HeaderKeys& keys, Reread reread) {
  try {
    parseHeader(head, location, keys);
    checksum_ = checksum;
    body_.clear();
    if (reread) {
      reread_ = std::move(reread);
      text_later_ = true;
    }
    parsed_ = true;
    return 0;
  } catch (const std::bad_alloc&) {
    return -1;
  }
}

void CMailMsg::parseHeader(std::string_view data, const std::string& location,
                           const HeaderKeys& keys, Fields fields) {
  checksum_ = Checksum(data);
  read_position_ = 0;
  text_later_ = false;
  fields_later_.reset();
  std::string().swap(unmade_);
  reread_ = nullptr;
  header_end_ = findHeaderEnd(data);
  // Fields past the header's bound are no header (mime/mail_bounds.h).
  const size_t fields_end = std::min(header_end_, mime::kMaxHeaderBlockBytes);
  date_ = HeaderValue(data, fields_end, keys.date, false);
  if (fields == Fields::kAll) {
    to_ = HeaderValue(data, fields_end, keys.to, true);
    from_ = HeaderValue(data, fields_end, keys.from, true);
    subject_ = HeaderValue(data, fields_end, keys.subject, true);
    cc_ = HeaderValue(data, fields_end, keys.cc, true);
  } else {
    to_.clear();
    from_.clear();
    subject_.clear();
    cc_.clear();
  }
  location_ = location;
}

const CMailMsg& CMailMsg::fieldsReady() const {
  if (!fields_later_) return *this;
  const std::string_view data = unmade_;
  const size_t fields_end = std::min(header_end_, mime::kMaxHeaderBlockBytes);
  to_ = HeaderValue(data, fields_end, fields_later_->to, true);
  from_ = HeaderValue(data, fields_end, fields_later_->from, true);
  subject_ = HeaderValue(data, fields_end, fields_later_->subject, true);
  cc_ = HeaderValue(data, fields_end, fields_later_->cc, true);
  fields_later_.reset();
  return *this;
}

int CMailMsg::textReady() {
  if (!text_later_) return 0;
  try {
    fieldsReady();
    if (reread_) {
      std::optional<std::string> bytes = reread_();
      if (!bytes) return -1;
      makeText(*bytes, &*bytes);
    } else {
      makeText(unmade_, &unmade_);
    }
  } catch (const std::bad_alloc&) {
    return -1;
  }
  text_later_ = false;
  std::string().swap(unmade_);
  reread_ = nullptr;
  return 0;
}

void CMailMsg::makeText(std::string_view data, std::string* owned) {
  g_texts_made.Add();
  const size_t header_end = header_end_;
  const std::string& location = location_;
  {
    const std::string_view header = data.substr(0, header_end);
    std::optional<mime::MimeMessage> mime_text;
    if (HasField(header, "mime-version") || HasField(header, "content-type")) {
      mime_text = mime::ReadMimeMessage(data, /*parts=*/false);
    }
    if (mime_text) {
      if (mime_text->unread_parts > 0) {
        MF_LOG("A message of %s holds %zu parts past the first %zu; they are not read",
               location.c_str(), mime_text->unread_parts, mime::kMaxParts);
      }
      if (mime_text->cut) {
        MF_LOG("A message of %s is longer than %zu bytes; what follows them is not read",
               location.c_str(), mime::MessageByteBound());
      }
      body_ = std::move(mime_text->text);
      // Forwarded messages read on after the shown text, a line apart.
      if (!mime_text->forwarded.empty()) {
        if (!body_.empty()) body_.append(body_.back() == '\n' ? "\n" : "\n\n");
        body_.append(mime_text->forwarded);
      }
    } else {
      // The stored body, to the message bound as the MIME reader reads it.
      const size_t kept = std::min(data.size(), mime::MessageByteBound());
      if (kept < data.size()) {
        MF_LOG("A message of %s is longer than %zu bytes; what follows them is not read",
               location.c_str(), kept);
      }
      if (owned != nullptr) {
        owned->resize(kept);
        owned->erase(0, std::min(header_end, kept));
        body_ = std::move(*owned);
      } else {
        body_.assign(data.substr(0, kept).substr(std::min(header_end, kept)));
      }
    }
  }
}

int CMailMsg::verifyChecksum(uint32_t value) const {
  if (value == checksum_) return 1;
  MF_LOG("Your sum 0x%x != mine 0x%x\n", value, checksum_);
  return 0;
}

int CMailMsg::read(void* buffer, uint32_t length, uint32_t* read) {
  *read = 0;
  if (textReady() != 0) return kRioFailed;
  const uint32_t n = std::min(length, bodyLength() - read_position_);
  *read = n;
  if (n == 0) return kRioEndOfData;
  std::memcpy(buffer, body_.data() + read_position_, n);
  read_position_ += n;
  return 0;
}

int CMailMsg::seek(int origin, int32_t offset) {
  if (textReady() != 0) return kRioFailed;
  int64_t position;
  switch (origin) {
    case 0:
      position = offset;
      break;
    case 1:
      position = static_cast<int64_t>(read_position_) + offset;
      break;
    case 2:
      if (offset > 0) return kRioBadSeek;
      position = static_cast<int64_t>(bodyLength()) + offset - 1;
      break;
    default:
      return 0;
  }
  if (position < 0 || position >= static_cast<int64_t>(bodyLength())) return kRioBadSeek;
  read_position_ = static_cast<uint32_t>(position);
  return 0;
}

int CMailMsg::tell(uint32_t* position) const {
  *position = read_position_;
  return 0;
}

int CMailMsg::writeAttributes(unsigned char* buffer, uint32_t length, uint32_t* used,
                              uint32_t* count) const {
  fieldsReady();
  ACDR record(buffer, length, 0, 1, 0);
  record.writeLong(static_cast<int32_t>(kAttributeCount));
  const struct {
    const char* name;
    const std::string& value;
    uint32_t kind;
  } kAttributes[] = {{"subject", subject_, 1}, {"title", subject_, 2}, {"location", location_, 2},
                     {"to", to_, 1},           {"from", from_, 1},     {"cc", cc_, 1},
                     {"author", from_, 1}};
  for (const auto& a : kAttributes) {
    record << a.name;
    record << a.value.c_str();
    record.writeULong(a.kind);
  }
  *used = record.getUsed();
  if (*used > length) return kRioBufferTooSmall;
  *count = kAttributeCount;
  return 0;
}

}  // namespace mailfile
