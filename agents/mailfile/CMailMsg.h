// CMailMsg: one message of a mailbox, parsed once: its header fields, the
// text a reader gets, and the checksum that ties an object handle to the
// message's exact stored bytes.
//
// Header fields come from a search for the header keys (mail_strings.h)
// in the header part, the message read as if a line feed stood before it
// (a field on its first line is found); each value is the rest of its line,
// one character behind the key's colon, with the lines that continue it
// (folded over several lines) and RFC 2047 words decoded; the date is its
// first line only. A message with a MIME-Version or Content-Type header
// reads as the MIME reader's text (the part a mail program shows), then
// the header lines and text of the messages forwarded inside it; others
// read as their stored body.
//
// Checksum: the exclusive-or of the message's little-endian 32-bit words,
// a last partial word padded with zero bytes; 0 for no bytes.
//
// The message owns its text, so it stays readable after its mailbox file
// has been released or changed.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "agents/mailfile/mail_strings.h"
#include "common/agent_contract.h"

namespace mailfile {

// Counts (work_count.h) the header fields looked for in messages.
inline constexpr char kHeaderFieldReads[] = "header field reads";
// Counts the texts made of messages (each its body parsed).
inline constexpr char kMessageTextsMade[] = "message texts made";

class CMailMsg {
 public:
  static constexpr uint32_t kSignature = 0xdeadbeef;
  static constexpr uint32_t kAttributeCount = 7;

  CMailMsg() = default;
  CMailMsg(const CMailMsg&) = delete;
  CMailMsg& operator=(const CMailMsg&) = delete;
  virtual ~CMailMsg();

  // Which header fields a parse reads: all of them, or the date alone
  // (what an enumeration needs), the others then left empty.
  enum class Fields { kAll, kDate };

  // 0, or -1 when there is no memory for the text. Without keys, the
  // process-wide ones (mail_strings.h). Without with_text, only the header
  // fields and the checksum: the text stays empty.
  int parse(std::string_view data, const std::string& location);
  int parse(std::string_view data, const std::string& location, const HeaderKeys& keys,
            bool with_text = true, Fields fields = Fields::kAll);

  // As parse with its text, but the text is made from `data`, kept until
  // then, at the first read or seek, and of the header fields only the
  // date is read until another is asked for (an accessor, the attribute
  // record, the text): a message opened and closed unread costs its date
  // and checksum only.
  int parseTextLater(std::string data, const std::string& location, const HeaderKeys& keys);
  // From a long message's first bytes `head`, in which its header ends, and
  // the whole message's checksum: its header fields and checksum, nothing
  // of it held. With `reread`, its text is made at the first read or seek
  // from the bytes reread gives (none: that read fails); without, it has
  // none, as parse without text.
  using Reread = std::function<std::optional<std::string>()>;
  int parseHead(std::string_view head, uint32_t checksum, const std::string& location,
                const HeaderKeys& keys, Reread reread = nullptr);

  // 1 when value is this message's checksum; else logs both and 0.
  int verifyChecksum(uint32_t value) const;
  uint32_t checksum() const { return checksum_; }
  uint32_t signature() const { return signature_; }

  // Up to length bytes of the text from the read position: 0, or
  // kRioEndOfData when none are left (*read is 0 then).
  int read(void* buffer, uint32_t length, uint32_t* read);
  // origin 0: from the start, 1: from the read position, 2: offset <= 0 from
  // the last byte. A position outside the text: kRioBadSeek, nothing moves. Other
  // origins: nothing moves, 0.
  int seek(int origin, int32_t offset);
  int tell(uint32_t* position) const;

  // The text; after parseTextLater, empty until a read or seek made it.
  const std::string& bodyText() const { return body_; }
  uint32_t bodyLength() const { return static_cast<uint32_t>(body_.size()); }
  const std::string& to() const { return fieldsReady().to_; }
  const std::string& from() const { return fieldsReady().from_; }
  const std::string& cc() const { return fieldsReady().cc_; }
  const std::string& date() const { return date_; }
  const std::string& subject() const { return fieldsReady().subject_; }
  const std::string& location() const { return location_; }

  // The attribute record (ACDR, native order): a long 7, then seven triples
  // of name, value and unsigned long kind:
  //   subject/subject/1 title/subject/2 location/path/2 to/to/1
  //   from/from/1 cc/cc/1 author/from/1
  // 0 with *used and *count = 7; kRioBufferTooSmall with *used = the size
  // needed when length is too small.
  virtual int writeAttributes(unsigned char* buffer, uint32_t length, uint32_t* used,
                              uint32_t* count) const;
  // Bytes of header: up to and with the first CR CR (and the LF after it)
  // or LF LF, a CR not resetting the LF count nor an LF the CR count; the
  // whole message without such a pair. A line of text after a header field
  // before that (agents/mime/header_end.h) ends the header before it, as
  // mail programs read it: the sender left out the empty line.
  virtual uint32_t findHeaderEnd(std::string_view data) const;

  static uint32_t Checksum(std::string_view data);

 private:
  // The checksum, the header fields and the location.
  void parseHeader(std::string_view data, const std::string& location, const HeaderKeys& keys,
                   Fields fields = Fields::kAll);
  // body_ from the whole message; throws std::bad_alloc.
  // `owned`, when given, holds `data` and may be taken: a message without
  // MIME fields has its body made in that buffer, not in a copy beside it.
  void makeText(std::string_view data, std::string* owned = nullptr);
  // Makes a deferred text: 0, or -1 when memory ran out.
  int textReady();
  // Reads the fields parseTextLater left, from the message it keeps;
  // throws std::bad_alloc.
  const CMailMsg& fieldsReady() const;

  uint32_t signature_ = kSignature;
  uint32_t checksum_ = 0;
  uint32_t read_position_ = 0;
  bool parsed_ = false;
  // to_, from_, cc_ and subject_ are read by fieldsReady while
  // fields_later_ holds their keys.
  mutable std::string to_, from_, cc_, subject_;
  std::string date_;
  mutable std::optional<HeaderKeys> fields_later_;
  std::string location_;
  std::string body_;
  size_t header_end_ = 0;
  bool text_later_ = false;
  std::string unmade_;  // the message while text_later_, unless reread_ gives it
  Reread reread_;
};

}  // namespace mailfile
