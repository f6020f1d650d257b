// The document-to-text layer the converter drives: a document opened over
// redirected input (a reading handle whose first seven words are its
// procedures, common/redirected_io.h), its text read in blocks, then
// closed. Documents are recognised by their content (text_extract.h).
//
// Calls and contracts:
//   DAInit / DADeInit        once per process, around every other call;
//                            DADeInit forgets open documents unclosed
//   DAOpenDocument           kind kDaSpecRedirected only; reads nothing.
//                            Once it has succeeded the document owns the
//                            reading handle and closes it through its close
//                            procedure in DACloseDocument; on failure the
//                            caller keeps it.
//   DASetOption              kDaOptFallbackFormat with a 2-byte value:
//                            kFallbackNoText makes a document that is not
//                            recognised give an empty text; without it such
//                            a document fails in TAOpenText
//   TAOpenText               with the fallback set, reads nothing; without
//                            it, makes the text at once (below), since only
//                            the content tells an unknown document
//   TAReadFirst/TAReadNext   the first read of a text makes it: reads the
//                            whole document (up to kMaxDocumentBytes)
//                            through the handle's read procedure and
//                            extracts its text. Then copy the next block;
//                            0 more follows, kTaLastBlock the block ends
//                            the text (it may be empty), anything else a
//                            failure, which every later read repeats:
//                            kDaErrRead when the reading fails, kDaErrMemory
//                            when memory runs out, kDaErrExtract when a
//                            library the reading needs fails (ExtractError)
//   TACloseText, DACloseDocument
// So a document opened and closed unread costs neither its reading nor its
// extraction. Results are 0 or one of the kDaErr codes. Handles are small numbers,
// never 0; a handle that is not open is refused with kDaErrBadHandle.
// Calls come from one thread (the converter has one).
#pragma once

#include <cstdint>

namespace quill {

using DAHDOC = uint32_t;
using TAHTEXT = uint32_t;

inline constexpr int32_t kDaSpecRedirected = 13;
inline constexpr uint32_t kDaOptFallbackFormat = 2;
inline constexpr uint16_t kFallbackNoText = 4005;
inline constexpr int32_t kTaLastBlock = 31;
// Input past this is not read; its text is what the first part gives.
inline constexpr uint32_t kMaxDocumentBytes = 64u << 20;

inline constexpr int32_t kDaErrNotInit = 0x100;
inline constexpr int32_t kDaErrBadSpec = 0x101;
inline constexpr int32_t kDaErrBadHandle = 0x102;
inline constexpr int32_t kDaErrRead = 0x103;
inline constexpr int32_t kDaErrBadOption = 0x104;
inline constexpr int32_t kDaErrUnknownFormat = 0x105;
inline constexpr int32_t kDaErrMemory = 0x106;
// The document could not be read for a reason of the converter's own (a
// library it reads through failed), not of the document.
inline constexpr int32_t kDaErrExtract = 0x107;

int32_t DAInit();
int32_t DADeInit();
int32_t DAOpenDocument(DAHDOC* document, int32_t spec_kind, void* spec, uint32_t flags);
int32_t DASetOption(DAHDOC document, uint32_t option, const void* value, uint32_t size);
int32_t DACloseDocument(DAHDOC document);
int32_t TAOpenText(DAHDOC document, TAHTEXT* text);
int32_t TAReadFirst(TAHTEXT text, uint8_t* buffer, uint32_t size, uint32_t* count);
int32_t TAReadNext(TAHTEXT text, uint8_t* buffer, uint32_t size, uint32_t* count);
int32_t TACloseText(TAHTEXT text);

// What the layer has done in this process, for tests of what a document
// opened and closed unread costs.
struct LayerCounts {
  uint64_t documents_converted = 0;  // texts made from a whole reading
  uint64_t bytes_read = 0;           // through reading handles
};
LayerCounts Counts();

}  // namespace quill
