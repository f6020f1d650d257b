// The document data record that the indexer stores with every document
// (its codec and grammar: common/doc_record.h), built from the attribute
// record of common/agent_attributes.h:
//   summary  up to 200 kept characters of the first text block
//   title, location, author, subject  the named attributes (the blank when
//            missing)
//   pairs    every other attribute of type 0 or 2, in record order
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/ACDR.h"
#include "common/agent_attributes.h"
#include "common/doc_record.h"
#include "common/word_enum.h"

namespace indexer {

inline constexpr uint32_t kSummaryMax = 200;

inline constexpr char kAttrTitle[] = "title";
inline constexpr char kAttrLocation[] = "location";
inline constexpr char kAttrAuthor[] = "author";
inline constexpr char kAttrSubject[] = "subject";
// The attribute every document gets: the owning agent's id text.
inline constexpr char kAttrAgent[] = "tiva";
// Default of a missing named field.
inline constexpr char kBlank[] = " ";

enum AttributeType : uint32_t {
  kAttrStoredOnly = 0,
  kAttrIndexedOnly = 1,
  kAttrStoredAndIndexed = 2,
};

using Attribute = AgentAttribute;
using ::ReadAttributeRecord;

// As ReadAttributeRecord, but a malformed record is logged ("Caught
// exception reading attribute list: 0x%x") and gives false: the run then
// ends the document as failed.
bool ReadAttributesChecked(const std::string& record, uint32_t count, std::vector<Attribute>* out);

// The summary of a first text block: characters that pass the language's
// attribute-character test; a carriage return, a line feed that does not
// follow one, a tab, a vertical tab or a form feed as its space character;
// all others dropped; at most kSummaryMax kept.
std::string DocSummary(const char* text, uint32_t length, const WORDENUM_VECTORS& words);

// "xx" and the agent type in lower-case hexadecimal.
std::string AgentIdText(uint32_t agent_type);

// The data record's bytes. Named fields compare names exactly; the last of
// several wins. `blank` stands for a missing one. A record longer than
// `room` (a message of a huge subject) has its texts cut to
// kMaxDocDataText bytes each, then its last pairs left out, then its texts
// but the location (which opens the document) cut shorter, half at a
// time, until it fits; the words of every attribute are indexed whole all
// the same.
inline constexpr size_t kMaxDocData = 0xFFFF;
inline constexpr size_t kMaxDocDataText = 8 * 1024;
std::string BuildDocData(uint32_t agent_type, uint32_t flags, const std::string& summary,
                         const std::vector<Attribute>& attributes,
                         const std::string& blank = kBlank, size_t room = kMaxDocData);

// The index stores a document's time, its name and its data record in one
// record of at most this many bytes (kIdxMaxDocRecord, restated so that
// this builds without the index library); a data record past what is left
// is refused, and the document stored without it.
inline constexpr size_t kMaxStoredRecord = 4096;
// What that leaves for the data record of a document named by
// `name_length` bytes (the handle with its size word).
size_t DocDataRoom(size_t name_length);

// The index as the attribute step uses it.
class AttributeSink {
 public:
  virtual ~AttributeSink() = default;
  // Adds one attribute to the current document; returns its word count.
  virtual uint32_t AddAttribute(const std::string& name, const std::string& value) = 0;
};

// Adds every attribute of type 1 or 2, then "tiva" with the agent id text.
// Returns the words added.
uint32_t AddAttributes(const std::vector<Attribute>& attributes, uint32_t agent_type,
                       AttributeSink* sink);

// The value of the last attribute named `name`, or `fallback`.
std::string AttributeValue(const std::vector<Attribute>& attributes, const char* name,
                           const std::string& fallback = kBlank);

}  // namespace indexer
