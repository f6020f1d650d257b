// What reading one stored message may cost: the bounds both the header cuts
// (header_end.h) and the MIME reader (mime_reader.h) keep. A message past a
// bound gives what was read before it. Each bound is far above what mail
// programs write, and low enough that a message a sender builds to reach it
// reads in well under a second.
#pragma once

#include <cstddef>

namespace mime {

// Of a message, at most this many bytes are read, on every path that reads
// stored mail (a mailbox's messages, a Maildir's files, the MIME reader): a
// mailbox message may be as large as its file, and GMime holds a message
// whole in memory, several times over while it reads it. The rest is passed
// over unread and the cut is logged.
constexpr size_t kMaxMessageBytes = size_t{64} << 20;

// Leaves of one message beyond this many are not read: a message of tens of
// thousands of tiny parts would hold a crawl for as long as millions of
// pages, and no mail program writes one.
constexpr size_t kMaxParts = 5000;

// Of a message's header blocks (its own, each part's and each forwarded
// message's), only this many are parsed; the message is read to the start
// of the next. GMime parses every part and every level of nesting before
// anything walks them, so this bounds what a message of many parts or deep
// nesting costs. Four times kMaxParts leaves room for the containers
// around the leaves: a message of kMaxParts leaves, each in an alternative
// of its own, is still read whole.
constexpr size_t kMaxHeaderBlocks = 4 * kMaxParts;

// Nesting beyond this is not walked: no mail program nests that deep, and
// the walk must not run out of stack on a hostile message.
constexpr int kMaxDepth = 32;

// Of one header block, the fields past this many, or starting past this
// many bytes, are dropped before anything parses them: they are neither
// header nor text. GMime's memory for a header grows many times its size.
// A real header of many relays holds a few hundred fields and tens of KiB.
constexpr size_t kMaxHeaderFields = 1000;
constexpr size_t kMaxHeaderBlockBytes = 256 * 1024;

// Of all header blocks of one message together, at most this many fields,
// holding at most this many bytes, are parsed: blocks each within their
// own bounds still add up, and GMime spends time and memory on every field
// it parses. The message ends before the header block whose field passes
// either; the parts from there on are not read. A message's own header
// always fits whole.
constexpr size_t kMaxMessageHeaderFields = 20000;
constexpr size_t kMaxMessageHeaderBytes = size_t{4} << 20;

// Of a header value, at most this many bytes are decoded.
constexpr size_t kMaxHeaderBytes = 64 * 1024;

static_assert(kMaxMessageHeaderFields > kMaxHeaderFields &&
              kMaxMessageHeaderBytes > kMaxHeaderBlockBytes + kMaxHeaderBytes);

// Of a header value, at most this many encoded words are decoded: each may
// name a charset of its own, and a charset converter costs milliseconds to
// set up, so a header of many thousands would hold a crawl for minutes.
// Mail programs write a handful.
constexpr size_t kMaxHeaderWords = 50;

// Of a message's header fields (its own and its parts'), encoded words are
// decoded up to the one past this many changes of charset: words in one
// charset convert cheaply, but a charset converter is set up again on each
// change, so a message of thousands of fields would hold a crawl as long.
constexpr size_t kMaxCharsetChanges = 100;

}  // namespace mime
