// One object through the converter into the index: the document step that
// both kinds of run share. The index is reached through DocumentIndex, so
// that the step runs (and is tested) without the index library.
//
// Order: OPEN; add the document (unchanged: CLOSE and stop); GET_ATTR; the
// first READ; data record, attributes and the first block's words; further
// READs while more text may follow (at most kMaxReads blocks are added);
// CLOSE; end the document. Each READ and the CLOSE are sent before the
// previous block's words are added, so that the converter fills the next
// block meanwhile; the commands and their order are the same as one round
// trip at a time. AddDocEnd follows only an AddDoc that returned
// 0. A converter that does not answer has been marked dead by the client
// and the document ends as failed.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "common/agent_contract.h"
#include "common/idx_status.h"
#include "common/word_enum.h"
#include "indexer/converter_client.h"
#include "indexer/doc_data.h"

namespace indexer {

// Status of the index library for a document stored with the same time.
inline constexpr uint32_t kIdxDocUnchanged = IDX_E_DOC_UNCHANGED;
inline constexpr uint32_t kMaxReads = 10000;

class DocumentIndex : public AttributeSink {
 public:
  // Adds (or replaces) the document named by the handle's bytes; 0, or
  // kIdxDocUnchanged, or another failure status.
  virtual uint32_t AddDoc(const uint8_t* name, uint32_t length, uint32_t doc_time) = 0;
  virtual void SetDocData(const uint8_t* data, uint32_t length) = 0;
  // Returns the words added.
  virtual uint32_t AddWords(const char* text, uint32_t length) = 0;
  // Ends the document; returns the words added.
  virtual uint32_t AddDocEnd() = 0;
  // True when the document is stored with exactly that time. The default
  // cannot tell.
  virtual bool StoredWithTime(const uint8_t* name, uint32_t length, uint32_t doc_time) {
    return false;
  }
  // Drops a document that had to be ended incomplete, so that no partial
  // copy stays stored with the object's time.
  virtual void DiscardDoc(const uint8_t* name, uint32_t length) {}
};

// The run state's counters that the progress display reads.
struct RunProgress {
  std::mutex mu;
  std::string title;       // guarded by mu
  uint32_t documents = 0;  // guarded by mu
  uint32_t words = 0;      // guarded by mu
  uint32_t checked = 0;    // objects the crawl has looked at; guarded by mu
};

// What the agent is told at the end of a single-object run.
enum IndexReport : uint32_t {
  kReportIndexed = 0,
  kReportAlreadyIndexed = 1,
  kReportFailed = 2,
};

// A document held un-ended: the words of its last block wait, then its end.
struct HeldDocument {
  bool held = false;
  std::string words;
};

struct ObjectJob {
  uint32_t agent_type = 0;
  const OBJECT_HANDLE* handle = nullptr;
  bool crawl = false;  // the crawl shows "searching" for an unchanged document
  const std::atomic<bool>* stop = nullptr;
  WORDENUM_VECTORS words{};
  std::string blank = kBlank;
  bool log = false;
  // Begin the document in the index only after its attributes and first
  // text block were read, so a failed read keeps the stored copy; store a
  // document without text with its data record and attribute words; drop
  // a document whose converter died while its text was read.
  bool begin_after_first_block = false;
  // With begin_after_first_block: a document whose text is complete and
  // whose CLOSE was answered is left un-ended in *hold, its last block's
  // words not yet added (result.end_held). The next object's call ends it
  // while its OPEN is with the converter, so that both sides work at once;
  // otherwise the caller ends it with EndHeldDocument before the index is
  // used for anything else.
  HeldDocument* hold = nullptr;
};

struct ObjectResult {
  IndexReport report = kReportFailed;
  uint64_t text_bytes = 0;  // the crawl's byte counter
  uint32_t reads = 0;
  bool converter_died = false;  // a command went unanswered
  bool end_held = false;        // see ObjectJob::hold
  // The first READ answered kReadNotReadable: nothing was stored, and the
  // document is read again by a later crawl.
  bool unreadable = false;
  // GET_ATTR failed, or answered a record that does not hold its count:
  // nothing was stored, and a later crawl reads the document again.
  bool no_attributes = false;
  // The index refused the document (a name past what it keeps): nothing
  // was stored.
  bool refused = false;
};

// The converter's answer to a READ whose document's bytes could not be
// read: its agent refused or failed the read (a file gone or swapped for a
// link, a converter plug-in without its engine). This number crosses the
// converter channel and should not be changed.
inline constexpr uint32_t kReadNotReadable = 0x103;

// Never throws for anything the converter or the agent sends: a malformed
// attribute record ends the document as failed.
ObjectResult IndexObjectThroughConverter(const ObjectJob& job, ConverterClient* client,
                                         DocumentIndex* index, RunProgress* progress);

// Adds the held words and ends the held document, if any; counts its words.
void EndHeldDocument(DocumentIndex* index, RunProgress* progress, HeldDocument* held);

}  // namespace indexer
