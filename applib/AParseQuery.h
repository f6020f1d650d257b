// AParseQuery: turns what the user typed into the search form into the index
// engine's two query texts:
//   - the boolean expression, what a document must satisfy (simple form: the
//     terms marked "+" or "-" joined by " & "; advanced form: the user's
//     expression normalised), followed by a date range when dates were given;
//   - the ranking words, the terms that rank the matches, blank-separated.
// The user's syntax is loose: stray punctuation is never an error. Inside a
// term punctuation becomes one blank, so only letters, digits, "*" (and, in
// expressions, the operators & | ~ ( ) !) reach the results; a compound such
// as "e-mail" becomes the phrase "e mail". Character classes come from the
// current character table set. The syntax itself is the common library's
// (common/query_syntax.h).
//
// The parser holds no mutable state: one object may serve several threads.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "applib/export.h"
#include "common/field_lookup.h"
#include "common/query_status.h"
#include "common/query_syntax.h"
#include "platform/mfc/CString.h"

class TIVLIB_EXPORT AParseQuery {
 public:
  AParseQuery() = default;
  AParseQuery(const AParseQuery&) = default;
  AParseQuery& operator=(const AParseQuery&) = default;
  virtual ~AParseQuery() = default;

  // The simple search form: `query` into the boolean expression and the
  // ranking words. Returns 0 or a status of common/query_status.h.
  DWORD ParseSimple(const CString& query, CString& expression, CString& ranking,
                    const AFieldLookup& fields) const;
  // The advanced form: the ranking text decides which words rank, the
  // expression text what must match; the dates (either may be empty) are
  // checked, rewritten as "%d/%m/%Y" and appended as a range.
  DWORD ParseComplex(const CString& expression_text, const CString& ranking_text,
                     CString& expression, CString& ranking, CString& start_date, CString& end_date,
                     const AFieldLookup& fields) const;

  // The joiners and operator characters of the engine's query language.
  static constexpr const char* kAnd = lumora::query_chars::kAnd;
  static constexpr const char* kOr = lumora::query_chars::kOr;
  static constexpr char kPlus = '+';
  static constexpr char kMinus = '-';
  static constexpr char kAndOp = '&';
  static constexpr char kOrOp = '|';
  static constexpr char kNear = '~';
  static constexpr char kNot = '!';
  static constexpr char kWildcard = '*';
  static constexpr char kFieldSeparator = ':';
  static constexpr char kQuote = '"';
  static constexpr char kBlank = ' ';
  static constexpr char kOpen = '(';
  static constexpr char kClose = ')';
  static constexpr char kRangeClose = ']';
  static constexpr char kRangeOpen = '[';

  // Agent ids at or above this mean "no restriction" to SearchOnlyOneSource.
  static constexpr DWORD kAnyAgent = lumora::QuerySyntax::kAnyAgent;

  // A word of a result marked for stemming with "$": its start and length
  // in the result as written.
  using StemSpan = lumora::QueryStemSpan;

 protected:
  // The simple syntax. Both results are emptied first. With `stems`, each
  // unquoted ranking term written as one run directly followed by "$" and
  // then white space or the end is recorded there.
  DWORD Parse(std::string_view text, std::string& expression, std::string& ranking,
              const AFieldLookup& fields, std::vector<StemSpan>* stems = nullptr) const;
  // The advanced syntax into the single expression, emptied first. With
  // `stems`, every run outside phrases directly followed by "$" and then the
  // end, white space, an operator or a quote is recorded.
  DWORD ParseExpression(std::string_view text, std::string& expression, const AFieldLookup& fields,
                        std::vector<StemSpan>* stems = nullptr) const;
  // An empty date is accepted as it is; otherwise the text is read as a date
  // with an optional time in the user's locale and replaced by "%d/%m/%Y".
  // Text that cannot be read, or a date that 32-bit time cannot hold, gives
  // kQuerySyntax.
  DWORD CheckDate(std::string& date) const;
  // Appends the range "[start-end]" when either date is set.
  void AddDateToQuery(std::string& expression, const std::string& start_date,
                      const std::string& end_date) const;
  // Restricts the expression to one agent's documents ("tiva:xx<hex id>").
  // An empty expression first becomes the ranking words joined with " | ",
  // so that the restriction keeps the documents holding any of them and not
  // every document of the agent.
  DWORD SearchOnlyOneSource(std::string& expression, const std::string& ranking,
                            DWORD agent_id) const;
  // Joins the blank-separated words and phrases of `list` with " & ".
  void AddAnd(std::string& list, bool parenthesise) const;
};
