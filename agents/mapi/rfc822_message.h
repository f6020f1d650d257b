// A stored RFC 822 message as the layer's MessageData: its header fields
// read with GMime, its shown text and attachments from the MIME reader
// (agents/mime/mime_reader.h).
//
// Properties, in this order (each only when its source is there):
//   PR_MESSAGE_CLASS "IPM.Note"; PR_SUBJECT; PR_CONVERSATION_TOPIC
//   ("Thread-Topic"); PR_SENT_REPRESENTING_NAME (From); PR_SENDER_NAME
//   (Sender, else From); PR_DISPLAY_TO, PR_DISPLAY_CC (names joined by
//   "; "); PR_MESSAGE_DELIVERY_TIME (Date, else the file's time);
//   PR_CREATION_TIME, PR_LAST_MODIFICATION_TIME (the file's time);
//   PR_MESSAGE_SIZE; PR_UNREAD_PARTS (parts past the reader's bound);
//   PR_HASATTACH; PR_BODY (the text a mail program shows).
// An address gives its name, else its address; a sender with a name and
// an empty address ("Mail Delivery <>") gives the name. Texts are
// Windows-1252.
// Recipient rows: To, then Cc.
// Attachments: the reader's other leaves in MIME order; a message/rfc822
// part is method ATTACH_EMBEDDED_MSG, parsed again only when opened, any
// other ATTACH_BY_VALUE with its decoded bytes. PR_RECORD_KEY is the part's
// path in the message ("2.1"), PR_ATTACH_NUM its row, PR_ATTACH_EXTENSION
// "." and what follows the last dot of its name, PR_TEXT_ATTACHMENT_CHARSET
// the charset its Content-Type declares (its bytes stay in it).
#pragma once

#include <memory>
#include <string>

#include "agents/mapi/props.h"

namespace mapi {

// Bytes that hold no message still give one, with the file's times only.
// The message keeps `rfc822` (unless KeepMessageBytes(false)): a caller
// done with its bytes moves them in.
// Without `contents`, its structure alone: no PR_BODY, and its attachments
// without their bytes (PR_ATTACH_DATA_BIN, an embedded message's) or
// PR_ATTACH_SIZE, nor `rfc822`; nothing decoded. What a walk of its
// attachments reads.
std::shared_ptr<const MessageData> ParseRfc822Message(std::string rfc822, int64_t file_time,
                                                      bool contents = true);

// Whether the messages ParseRfc822Message makes keep their RFC 822 bytes,
// which sending a message on or handing it to a mail program takes: by
// default they do. A process that reads messages only for their text and
// attachments (the converter) keeps none, holding a huge message's text
// without the bytes it came from.
void KeepMessageBytes(bool keep);

// What a message's header block alone gives, as ParseRfc822Message gives
// it: PR_MESSAGE_CLASS, PR_MESSAGE_DELIVERY_TIME, PR_CREATION_TIME and
// PR_LAST_MODIFICATION_TIME; and PR_HASATTACH (false) when the header
// shows a message of one text part, which has none. `header` is the block
// up to its empty line, or, when `ended` is false, the message's first
// bytes, in which the block does not end. A header of plain fields is
// scanned, not parsed; any other is parsed for its date. A plain field's
// date of the form mail programs write is read without the parser
// (rfc822_date.h), any other by the parser's date reader.
std::shared_ptr<const MessageData> ParseRfc822Header(std::string_view header, bool ended,
                                                     int64_t file_time);
// Counts (work_count.h) the plain Date fields handed to the parser's date
// reader.
inline constexpr char kParserDateReads[] = "parser date reads";

// What a message's file alone gives: PR_CREATION_TIME and
// PR_LAST_MODIFICATION_TIME, as ParseRfc822Header gives them.
std::shared_ptr<const MessageData> MessageFileTimes(int64_t file_time);

}  // namespace mapi
