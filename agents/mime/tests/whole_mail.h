// Test messages as mail programs write and receive them every day, each
// holding one word only where a reader that takes the message whole finds
// it: the second line of a folded subject (plain, and encoded words), a
// part declared "text" with no subtype, the header and text of a message
// forwarded inside it, a sender's name with an empty address, and a first
// line of text with no empty line before it. Every
// message has a header field on its first line, so a mailbox frames it as
// it stands. Header-only.
#pragma once

namespace mime_test {

struct WholeMail {
  const char* kind;
  const char* message;
  const char* word;  // in no other message of the table
};

inline constexpr WholeMail kWholeMail[] = {
    {"folded subject",
     "From: Ann <ann@example.org>\nTo: bob@example.org\nSubject: Minutes of the\n"
     " furrowlark meeting\nDate: Tue, 14 Jul 1998 10:20:30 +0000\n\nplain words\n",
     "furrowlark"},
    {"folded encoded subject",
     "From: Ann <ann@example.org>\nTo: bob@example.org\n"
     "Subject: =?utf-8?q?Caf=C3=A9_notes_and?=\n =?utf-8?q?_quillnettle?=\n"
     "Date: Tue, 14 Jul 1998 10:21:30 +0000\n\nplain words\n",
     "quillnettle"},
    {"bare text part",
     "From: Ann <ann@example.org>\nTo: bob@example.org\nSubject: Bare part\n"
     "Date: Tue, 14 Jul 1998 10:22:30 +0000\nMIME-Version: 1.0\n"
     "Content-Type: multipart/mixed; boundary=\"b\"\n\n"
     "--b\nContent-Type: text; charset=us-ascii\n\nbrambleshank words\n--b--\n",
     "brambleshank"},
    {"forwarded message's header",
     "From: Ann <ann@example.org>\nTo: bob@example.org\nSubject: Fw: a survey\n"
     "Date: Tue, 14 Jul 1998 10:23:30 +0000\nMIME-Version: 1.0\n"
     "Content-Type: multipart/mixed; boundary=\"b\"\n\n"
     "--b\nContent-Type: text/plain\n\nSee below.\n"
     "--b\nContent-Type: message/rfc822\n\n"
     "From: Ilse <ilse@example.org>\nSubject: Cobblefinch survey\n"
     "Date: Mon, 13 Jul 1998 09:00:00 +0000\n\nthe counts\n--b--\n",
     "cobblefinch"},
    {"forwarded message's text",
     "From: Ann <ann@example.org>\nTo: bob@example.org\nSubject: Fw: counts\n"
     "Date: Tue, 14 Jul 1998 10:24:30 +0000\nMIME-Version: 1.0\n"
     "Content-Type: multipart/mixed; boundary=\"b\"\n\n"
     "--b\nContent-Type: text/plain\n\nSee below.\n"
     "--b\nContent-Type: message/rfc822\n\n"
     "From: Ilse <ilse@example.org>\nSubject: Counts\n"
     "Date: Mon, 13 Jul 1998 09:00:00 +0000\n\nsandwhorl tally\n--b--\n",
     "sandwhorl"},
    {"sender's name with an empty address",
     "From: Moonwort Delivery <>\nTo: bob@example.org\nSubject: Undelivered mail\n"
     "Date: Tue, 14 Jul 1998 10:25:30 +0000\n\nThe message could not be delivered.\n",
     "moonwort"},
    {"text with no empty line after the header",
     "From: Ann <ann@example.org>\nTo: bob@example.org\nSubject: Straight on\n"
     "Date: Tue, 14 Jul 1998 10:26:30 +0000\nHazelgrub words follow the header at once.\n",
     "hazelgrub"},
};

}  // namespace mime_test
