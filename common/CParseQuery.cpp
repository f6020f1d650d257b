// The older parser; see CParseQuery.h.
#include "common/CParseQuery.h"

#include <string>

#include "common/CAgent.h"
#include "common/agent_attributes.h"
#include "common/common_library.h"

namespace {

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

void ReadNames(AGENT_VECTORS* vectors, CFieldList& list) {
  for (const std::string& name : ReadAttributeNames(vectors))
    if (!name.empty() && list.Lookup(name) == 0) list.Add(CString(name), -1);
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
