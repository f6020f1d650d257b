// Building the document data record and sorting attributes.
#include "indexer/doc_data.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "common/TIVLog.h"

namespace indexer {

bool ReadAttributesChecked(const std::string& record, uint32_t count, std::vector<Attribute>* out) {
  try {
    *out = ReadAttributeRecord(record, count);
    return true;
  } catch (const ACDR& failed) {
    TIVLog(0, __FILE__, __LINE__, "Caught exception reading attribute list: 0x%x",
           static_cast<unsigned>(ACDR::kReadFailed));
    out->clear();
    return false;
  }
}

namespace {

// Control characters that part words: each becomes one blank in a summary,
// so the words on either side stay apart. A line feed after a carriage
// return is part of one line end, which the return has made a blank.
bool PartsWords(const char* text, uint32_t i) {
  switch (text[i]) {
    case '\r':
    case '\t':
    case '\v':
    case '\f':
      return true;
    case '\n':
      return i == 0 || text[i - 1] != '\r';
    default:
      return false;
  }
}

}  // namespace

std::string DocSummary(const char* text, uint32_t length, const WORDENUM_VECTORS& words) {
  std::string summary;
  for (uint32_t i = 0; i < length && summary.size() < kSummaryMax; ++i) {
    const int c = static_cast<unsigned char>(text[i]);
    if (words.IsAttrChar(c)) {
      summary.push_back(static_cast<char>(c));
    } else if (PartsWords(text, i)) {
      summary.push_back(static_cast<char>(words.SpaceChar()));
    }
  }
  return summary;
}

std::string AgentIdText(uint32_t agent_type) {
  char text[16];
  std::snprintf(text, sizeof text, "xx%x", agent_type);
  return text;
}

std::string AttributeValue(const std::vector<Attribute>& attributes, const char* name,
                           const std::string& fallback) {
  const std::string* found = nullptr;
  for (const Attribute& a : attributes) {
    if (a.name == name) found = &a.value;
  }
  return found != nullptr ? *found : fallback;
}

namespace {

bool IsNamedField(const std::string& name) {
  return name == kAttrTitle || name == kAttrLocation || name == kAttrAuthor || name == kAttrSubject;
}

}  // namespace

size_t DocDataRoom(size_t name_length) {
  // The time, the name's length, the name padded to 4, the data's length.
  const size_t used = ((8 + name_length + 3) & ~size_t{3}) + 4;
  return used < kMaxStoredRecord ? std::min(kMaxStoredRecord - used, kMaxDocData) : 0;
}

std::string BuildDocData(uint32_t agent_type, uint32_t flags, const std::string& summary,
                         const std::vector<Attribute>& attributes, const std::string& blank,
                         size_t room) {
  DocRecord record;
  record.agent_type = agent_type;
  record.flags = flags;
  record.summary = summary;
  record.title = AttributeValue(attributes, kAttrTitle, blank);
  record.location = AttributeValue(attributes, kAttrLocation, blank);
  record.author = AttributeValue(attributes, kAttrAuthor, blank);
  record.subject = AttributeValue(attributes, kAttrSubject, blank);
  for (const Attribute& a : attributes) {
    if (!IsNamedField(a.name) && (a.type == kAttrStoredOnly || a.type == kAttrStoredAndIndexed)) {
      record.pairs.emplace_back(a.name, a.value);
    }
  }
  std::string bytes = EncodeDocRecord(record);
  if (bytes.size() <= room) return bytes;
  for (std::string* text :
       {&record.summary, &record.title, &record.location, &record.author, &record.subject}) {
    if (text->size() > kMaxDocDataText) text->resize(kMaxDocDataText);
  }
  for (auto& [name, value] : record.pairs) {
    if (name.size() > kMaxDocDataText) name.resize(kMaxDocDataText);
    if (value.size() > kMaxDocDataText) value.resize(kMaxDocDataText);
  }
  bytes = EncodeDocRecord(record);
  while (bytes.size() > room && !record.pairs.empty()) {
    record.pairs.pop_back();
    bytes = EncodeDocRecord(record);
  }
  for (size_t cap = kMaxDocDataText / 2; bytes.size() > room && cap >= 16; cap /= 2) {
    for (std::string* text : {&record.summary, &record.title, &record.author, &record.subject}) {
      if (text->size() > cap) text->resize(cap);
    }
    bytes = EncodeDocRecord(record);
  }
  return bytes;
}

uint32_t AddAttributes(const std::vector<Attribute>& attributes, uint32_t agent_type,
                       AttributeSink* sink) {
  uint32_t words = 0;
  for (const Attribute& a : attributes) {
    if (a.type == kAttrIndexedOnly || a.type == kAttrStoredAndIndexed) {
      words += sink->AddAttribute(a.name, a.value);
    }
  }
  return words + sink->AddAttribute(kAttrAgent, AgentIdText(agent_type));
}

}  // namespace indexer
