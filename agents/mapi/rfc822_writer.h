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
// then a blank line and PR_BODY. Texts are Windows-1252 and go out as
// UTF-8; a header that is not plain ASCII is an RFC 2047 encoded word.
// A line break in a header's value becomes a blank, so no value can add a
// header of its own (a "Bcc:" that would send the mail elsewhere); body
// lines end in LF, as the local transport takes them.
#pragma once

#include <cstdint>
#include <string>

#include "agents/mapi/props.h"

namespace mapi {

std::string ComposeRfc822(const PropList& props, int64_t now);

// Windows-1252 text as UTF-8.
std::string Cp1252ToUtf8(std::string_view text);

}  // namespace mapi
