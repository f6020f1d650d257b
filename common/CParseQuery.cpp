// The older parser; see CParseQuery.h.
#include "common/CParseQuery.h"

#include <cstring>
#include <memory>
#include <string>

#include "common/CAgent.h"
#include "common/common_library.h"

namespace {

// Attribute-name buffers larger than this are not read.
constexpr uint32_t kMaxNamesBytes = 1 << 20;

// The common library's current classes, read when the parser is made.
int TableClass(const void* context, unsigned char c) {
  return static_cast<const unsigned char*>(context)[c];
}

const unsigned char* CurrentClasses() {
  CTYPE8_VECTORS v{};
  return GetCtype8Pointers(&v) ? v.charClass : nullptr;
}

int NoClass(const void*, unsigned char) { return 0; }

lumora::QuerySyntax MakeSyntax() {
  lumora::QuerySyntaxRules rules;
  rules.bad_date = static_cast<DWORD>(-1);
  rules.require_all_ranking_words = true;
  const unsigned char* classes = CurrentClasses();
  return classes ? lumora::QuerySyntax(TableClass, classes, rules)
                 : lumora::QuerySyntax(NoClass, nullptr, rules);
}

// Slot 18's names: `count` 32-bit little-endian offsets from the buffer's
// start, each to a NUL-terminated name inside the buffer.
void ReadNames(AGENT_VECTORS* vectors, CFieldList& list) {
  if (vectors == nullptr || vectors->getAttributeNames == nullptr) return;
  uint32_t size = 5, needed = 0, count = 0;
  std::unique_ptr<char[]> buffer(new char[size]());
  int32_t rc = vectors->getAttributeNames(buffer.get(), size, &needed, &count);
  if (rc == 122) {
    if (needed == 0 || needed > kMaxNamesBytes) return;
    size = needed;
    buffer.reset(new char[size]());
    rc = vectors->getAttributeNames(buffer.get(), size, &needed, &count);
  }
  if (rc != 0 || count > size / 4) return;
  for (uint32_t i = 0; i < count; ++i) {
    const auto* b = reinterpret_cast<const unsigned char*>(buffer.get() + 4 * i);
    const uint32_t offset = b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<uint32_t>(b[3]) << 24);
    if (offset >= size) continue;
    std::string name(buffer.get() + offset, strnlen(buffer.get() + offset, size - offset));
    for (char& c : name) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    if (!name.empty() && list.Lookup(name) == 0) list.Add(CString(name), -1);
  }
}

}  // namespace

CParseQuery::CParseQuery() : syntax_(MakeSyntax()) {}

CParseQuery::CParseQuery(CAgent* agents) : syntax_(MakeSyntax()) { Create(agents); }

int CParseQuery::Create(CAgent* agents) {
  if (agents == nullptr) return 0;
  for (uint32_t i = 0; i < agents->GetCountTotal(); ++i) {
    const CAgentRecord& record = (*agents)[i];
    if (record.enabled == 1) ReadNames(record.vectors, fields_);
  }
  return 1;
}

DWORD CParseQuery::ParseSimple(CString& query, CString* expression, CString* ranking,
                               unsigned long agent_type) {
  DWORD status = syntax_.Parse(query.str(), expression->str(), ranking->str(), fields_);
  if (status == kQueryOk) {
    status = syntax_.SearchOnlyOneSource(expression->str(), ranking->str(),
                                         static_cast<DWORD>(agent_type));
  }
  return status;
}

DWORD CParseQuery::ParseComplex(CString& expression_text, CString& ranking_text,
                                CString* expression, CString* ranking, CString& start_date,
                                CString& end_date, unsigned long agent_type) {
  DWORD status = syntax_.Parse(ranking_text.str(), expression->str(), ranking->str(), fields_);
  if (status != kQueryOk) return status;
  if (syntax_.CheckDate(start_date.str()) != 0) return kQueryBadStartDate;
  if (syntax_.CheckDate(end_date.str()) != 0) return kQueryBadEndDate;
  status = syntax_.ParseExpression(expression_text.str(), expression->str(), fields_);
  if (status != kQueryOk) return status;
  syntax_.SearchOnlyOneSource(expression->str(), ranking->str(), static_cast<DWORD>(agent_type));
  syntax_.AddDateToQuery(expression->str(), start_date.str(), end_date.str());
  return kQueryOk;
}
