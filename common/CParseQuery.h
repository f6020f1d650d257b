// CParseQuery: the common library's older query parser. It parses as the
// application library's AParseQuery does (common/query_syntax.h), with the
// common library's own character tables, and builds its field list from the
// attribute names of the loaded agents, each a filter field (code -1): a
// field term always restricts the search and never ranks. It differs in
// three rules: an unreadable date is -1 to CheckDate, AddAnd always
// parenthesises, and a search restricted to one agent makes an empty
// expression of the ranking words first, so it always has one.
#pragma once

#include "common/CFieldList.h"
#include "common/export.h"
#include "common/query_syntax.h"
#include "platform/mfc/CString.h"

class CAgent;

class TIV_CMN_EXPORT CParseQuery {
 public:
  CParseQuery();
  explicit CParseQuery(CAgent* agents);
  CParseQuery(const CParseQuery&) = delete;
  CParseQuery& operator=(const CParseQuery&) = delete;

  // Adds the attribute names of every enabled agent, lower-cased, once
  // each. 0 for no agents, else 1.
  int Create(CAgent* agents);

  // The simple form, restricted to agent `agent_type` (9999 or more: no
  // restriction).
  DWORD ParseSimple(CString& query, CString* expression, CString* ranking,
                    unsigned long agent_type);
  // The advanced form; a bad start date gives 0xE0040214, a bad end date
  // 0xE0040215.
  DWORD ParseComplex(CString& expression_text, CString& ranking_text, CString* expression,
                     CString* ranking, CString& start_date, CString& end_date,
                     unsigned long agent_type);

  const CFieldList& fields() const { return fields_; }

 private:
  CFieldList fields_;
  lumora::QuerySyntax syntax_;
};
