// A composed message's properties as the RFC 822 bytes that a store keeps
// and the mail transport sends:
//   From     PR_SENDER_NAME <PR_SENDER_EMAIL_ADDRESS> (left out without one)
//   To, Cc   PR_DISPLAY_TO, PR_DISPLAY_CC (left out when empty)
//   Subject  PR_SUBJECT
//   Date     `now`, in UTC
//   Message-ID, In-Reply-To, References
//            PR_INTERNET_MESSAGE_ID, PR_IN_REPLY_TO_ID, PR_INTERNET_REFERENCES
//            (left out when empty; a long list folds between its ids)
//   MIME-Version, Content-Type text/plain; charset=utf-8, 8bit
// then a blank line and PR_BODY. With attachments the message is
// multipart/mixed, its boundary random and in none of its parts: the text
// as above, then each attachment in order (its properties as the draft
// keeps them, draft_message.h):
//   Content-Type         PR_ATTACH_MIME_TAG when it is a plain type/subtype,
//                        else application/octet-stream; message/rfc822 for
//                        an embedded message; for a text type charset=
//                        PR_TEXT_ATTACHMENT_CHARSET when it is a charset
//                        name; name= the file name
//   Content-Disposition  attachment; filename= PR_ATTACH_LONG_FILENAME
//   Content-Transfer-Encoding
//                        base64 in lines of 76, PR_ATTACH_DATA_BIN byte for
//                        byte; an embedded message's bytes go as they stand
//                        (7bit or 8bit), the only encodings it may have
// A file name that is not printable ASCII is an RFC 2231 UTF-8 parameter.
// Texts are Windows-1252 and go out as UTF-8; a header that is not plain
// ASCII is an RFC 2047 encoded word.
// A line break in a header's value becomes a blank, so no value can add a
// header of its own (a "Bcc:" that would send the mail elsewhere); body
// lines end in LF, as the local transport takes them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "agents/mapi/props.h"

namespace mapi {

std::string ComposeRfc822(const PropList& props, const std::vector<PropList>& attachments,
                          int64_t now);

// Bytes in base64, on one line.
std::string Base64(std::string_view bytes);

// Windows-1252 text as UTF-8.
std::string Cp1252ToUtf8(std::string_view text);

}  // namespace mapi
