// AParseQuery over the common library's syntax core, with the classes of
// the application library's current character table set.
#include "applib/AParseQuery.h"

#include "applib/char_tables.h"

namespace {

int CurrentClass(const void*, unsigned char c) { return __ctype8(c); }

const lumora::QuerySyntax& Core() {
  static const lumora::QuerySyntax core(CurrentClass, nullptr, lumora::QuerySyntaxRules{});
  return core;
}

}  // namespace

DWORD AParseQuery::Parse(std::string_view text, std::string& expression, std::string& ranking,
                         const AFieldLookup& fields, std::vector<StemSpan>* stems) const {
  return Core().Parse(text, expression, ranking, fields, stems);
}

DWORD AParseQuery::ParseExpression(std::string_view text, std::string& expression,
                                   const AFieldLookup& fields, std::vector<StemSpan>* stems) const {
  return Core().ParseExpression(text, expression, fields, stems);
}

DWORD AParseQuery::ParseSimple(const CString& query, CString& expression, CString& ranking,
                               const AFieldLookup& fields) const {
  return Parse(query.str(), expression.str(), ranking.str(), fields);
}

DWORD AParseQuery::ParseComplex(const CString& expression_text, const CString& ranking_text,
                                CString& expression, CString& ranking, CString& start_date,
                                CString& end_date, const AFieldLookup& fields) const {
  DWORD status = Parse(ranking_text.str(), expression.str(), ranking.str(), fields);
  if (status != kQueryOk) return status;
  if (CheckDate(start_date.str()) != kQueryOk) return kQueryBadStartDate;
  if (CheckDate(end_date.str()) != kQueryOk) return kQueryBadEndDate;
  status = ParseExpression(expression_text.str(), expression.str(), fields);
  if (status != kQueryOk) return status;
  AddDateToQuery(expression.str(), start_date.str(), end_date.str());
  return kQueryOk;
}

DWORD AParseQuery::CheckDate(std::string& date) const { return Core().CheckDate(date); }

void AParseQuery::AddDateToQuery(std::string& expression, const std::string& start_date,
                                 const std::string& end_date) const {
  Core().AddDateToQuery(expression, start_date, end_date);
}

DWORD AParseQuery::SearchOnlyOneSource(std::string& expression, const std::string& ranking,
                                       DWORD agent_id) const {
  return Core().SearchOnlyOneSource(expression, ranking, agent_id);
}

void AParseQuery::AddAnd(std::string& list, bool parenthesise) const {
  Core().AddAnd(list, parenthesise);
}
