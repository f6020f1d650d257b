// The document-to-text layer over redirected input.
#include "converters/quill/text_access.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <new>
#include <string>
#include <string_view>

#include "common/redirected_io.h"
#include "converters/quill/extract_error.h"
#include "converters/quill/text_extract.h"

namespace quill {

namespace {

// A block that is full and has text after it ends at its last blank when
// one lies this close to its end, so that no word is cut in two.
constexpr uint32_t kWordBackOff = 256;
constexpr uint32_t kReadChunk = 64 * 1024;
constexpr size_t kLongDocument = size_t{1} << 20;

struct Document {
  void* reading = nullptr;  // owned: closed through its close procedure
  uint16_t fallback = 0;
};

// A text is made from its document at its first read: a document that is
// opened and closed unread (the indexer finds it stored with the same time)
// costs neither its reading nor its extraction.
struct Text {
  DAHDOC document = 0;
  bool made = false;
  int32_t failure = 0;  // once set, every read answers it
  std::string text;
  size_t pos = 0;
};

// The layer's state; the converter calls from one thread.
struct Layer {
  bool initialised = false;
  uint32_t next_handle = 1;
  std::map<DAHDOC, Document> documents;
  std::map<TAHTEXT, Text> texts;
  LayerCounts counts;

  uint32_t NewHandle() {
    uint32_t h = next_handle++;
    if (next_handle == 0) next_handle = 1;
    return h;
  }
};

Layer& State() {
  static Layer layer;
  return layer;
}

Document* FindDocument(DAHDOC h) {
  auto it = State().documents.find(h);
  return it == State().documents.end() ? nullptr : &it->second;
}

Text* FindText(TAHTEXT h) {
  auto it = State().texts.find(h);
  return it == State().texts.end() ? nullptr : &it->second;
}

// Reads the whole input through the handle's read procedure.
int32_t ReadAll(void* reading, std::string* bytes, uint64_t* counted) {
  auto* rio = static_cast<RIO_HANDLE*>(reading);
  std::string chunk(kReadChunk, '\0');
  while (bytes->size() < kMaxDocumentBytes) {
    const uint32_t want =
        static_cast<uint32_t>(std::min<size_t>(kReadChunk, kMaxDocumentBytes - bytes->size()));
    uint32_t got = 0;
    const int32_t rc = rio->read(reading, reinterpret_cast<uint8_t*>(chunk.data()), want, &got);
    if (rc == kRioEndOfData) break;
    if (rc != 0 || got > want) return kDaErrRead;
    if (got == 0) break;
    *counted += got;
    // A long document's room is taken once: growing by doubling would hold
    // the old buffer beside one twice its size. Pages not yet written cost
    // no memory.
    if (bytes->size() + got > bytes->capacity() && bytes->size() >= kLongDocument) {
      bytes->reserve(kMaxDocumentBytes);
    }
    bytes->append(chunk.data(), got);
  }
  return 0;
}

// Reads the document whole and extracts its text; 0 or the failure that
// every read of the text answers from now on.
int32_t MakeText(Text* t) {
  t->made = true;
  Document* doc = FindDocument(t->document);
  if (doc == nullptr) return t->failure = kDaErrBadHandle;
  try {
    std::string bytes;
    const int32_t rc = ReadAll(doc->reading, &bytes, &State().counts.bytes_read);
    if (rc != 0) return t->failure = rc;
    ++State().counts.documents_converted;
    Extraction x = ExtractText(std::move(bytes));
    if (x.format == DocumentFormat::kUnknown && doc->fallback != kFallbackNoText)
      return t->failure = kDaErrUnknownFormat;
    t->text = std::move(x.text);
    return 0;
  } catch (const std::bad_alloc&) {
    return t->failure = kDaErrMemory;
  } catch (const ExtractError&) {
    return t->failure = kDaErrExtract;
  }
}

int32_t ReadBlock(TAHTEXT h, bool first, uint8_t* buffer, uint32_t size, uint32_t* count) {
  Text* t = FindText(h);
  if (t == nullptr) return kDaErrBadHandle;
  *count = 0;
  if (!t->made) MakeText(t);
  if (t->failure != 0) return t->failure;
  if (first) t->pos = 0;
  const size_t left = t->text.size() - t->pos;
  size_t n = std::min<size_t>(left, size);
  if (n < left && n > kWordBackOff) {
    // Only the block's last kWordBackOff bytes are searched: a text without
    // blanks costs each block that much, not the whole text before it.
    const std::string_view tail(t->text.data() + t->pos + n - kWordBackOff, kWordBackOff);
    const size_t blank = tail.find_last_of(" \t\r\n");
    if (blank != std::string_view::npos) n = n - kWordBackOff + blank + 1;
  }
  if (n > 0) std::memcpy(buffer, t->text.data() + t->pos, n);
  t->pos += n;
  *count = static_cast<uint32_t>(n);
  return t->pos == t->text.size() ? kTaLastBlock : 0;
}

}  // namespace

int32_t DAInit() {
  State().initialised = true;
  return 0;
}

int32_t DADeInit() {
  // Open documents are forgotten, not closed: at the end of the process
  // their agents may be unloaded already.
  Layer& s = State();
  s.documents.clear();
  s.texts.clear();
  s.initialised = false;
  return 0;
}

int32_t DAOpenDocument(DAHDOC* document, int32_t spec_kind, void* spec, uint32_t flags) {
  *document = 0;
  if (!State().initialised) return kDaErrNotInit;
  if (spec_kind != kDaSpecRedirected || spec == nullptr || spec == RIO_CONNECT_FAILED)
    return kDaErrBadSpec;
  // Nothing is read here: the text is made at its first read.
  try {
    const DAHDOC h = State().NewHandle();
    State().documents.emplace(h, Document{spec, 0});
    *document = h;
    return 0;
  } catch (const std::bad_alloc&) {
    return kDaErrMemory;
  }
}

int32_t DASetOption(DAHDOC document, uint32_t option, const void* value, uint32_t size) {
  Document* doc = FindDocument(document);
  if (doc == nullptr) return kDaErrBadHandle;
  if (option != kDaOptFallbackFormat || value == nullptr || size != 2) return kDaErrBadOption;
  uint16_t v;
  std::memcpy(&v, value, 2);
  if (v != kFallbackNoText) return kDaErrBadOption;
  doc->fallback = v;
  return 0;
}

int32_t DACloseDocument(DAHDOC document) {
  Layer& s = State();
  auto it = s.documents.find(document);
  if (it == s.documents.end()) return kDaErrBadHandle;
  for (auto t = s.texts.begin(); t != s.texts.end();) {
    t = t->second.document == document ? s.texts.erase(t) : std::next(t);
  }
  void* reading = it->second.reading;
  s.documents.erase(it);
  static_cast<RIO_HANDLE*>(reading)->close(reading);
  return 0;
}

int32_t TAOpenText(DAHDOC document, TAHTEXT* text) {
  *text = 0;
  Document* doc = FindDocument(document);
  if (doc == nullptr) return kDaErrBadHandle;
  try {
    Text t;
    t.document = document;
    // Without the fallback an unknown document fails here, which only its
    // content can tell: its text is made at once.
    if (doc->fallback != kFallbackNoText) {
      const int32_t rc = MakeText(&t);
      if (rc != 0) return rc;
    }
    const TAHTEXT h = State().NewHandle();
    State().texts.emplace(h, std::move(t));
    *text = h;
    return 0;
  } catch (const std::bad_alloc&) {
    return kDaErrMemory;
  }
}

int32_t TAReadFirst(TAHTEXT text, uint8_t* buffer, uint32_t size, uint32_t* count) {
  return ReadBlock(text, true, buffer, size, count);
}

int32_t TAReadNext(TAHTEXT text, uint8_t* buffer, uint32_t size, uint32_t* count) {
  return ReadBlock(text, false, buffer, size, count);
}

LayerCounts Counts() { return State().counts; }

int32_t TACloseText(TAHTEXT text) { return State().texts.erase(text) == 1 ? 0 : kDaErrBadHandle; }

}  // namespace quill
