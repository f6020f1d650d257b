// The query syntax core that both query parsers stand on: the application
// library's AParseQuery and the common library's older CParseQuery. It turns
// what the user typed into the index engine's two query texts, the boolean
// expression and the ranking words (see applib/AParseQuery.h for the
// syntax), from the character classes it is given, so that each parser
// keeps its own tables, and with the few rules in which the two differ.
//
// A QuerySyntax holds no mutable state: one object may serve several
// threads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/export.h"
#include "common/field_lookup.h"
#include "common/query_status.h"
#include "platform/win_types.h"

namespace lumora {

// The joiners and operator characters of the engine's query language.
namespace query_chars {
inline constexpr const char* kAnd = " & ";
inline constexpr const char* kOr = " | ";
inline constexpr char kPlus = '+';
inline constexpr char kMinus = '-';
inline constexpr char kAndOp = '&';
inline constexpr char kOrOp = '|';
inline constexpr char kNear = '~';
inline constexpr char kNot = '!';
inline constexpr char kWildcard = '*';
inline constexpr char kFieldSeparator = ':';
inline constexpr char kQuote = '"';
inline constexpr char kBlank = ' ';
inline constexpr char kOpen = '(';
inline constexpr char kClose = ')';
inline constexpr char kRangeClose = ']';
inline constexpr char kRangeOpen = '[';
}  // namespace query_chars

// A word of a result marked for stemming with "$": its start and length in
// the result as written.
struct QueryStemSpan {
  size_t start;
  size_t length;
};

struct QuerySyntaxRules {
  // What CheckDate gives for text that is no date.
  DWORD bad_date = kQuerySyntax;
  // What SearchOnlyOneSource makes of an empty expression with ranking
  // words before it adds the restriction: all the words, joined with AND in
  // parentheses (set), or any of them (AnyOfWords). A restriction alone
  // would match every document of the source and, with no ranking word the
  // index knows, list them all.
  bool require_all_ranking_words = false;
};

class TIV_CMN_EXPORT QuerySyntax {
 public:
  // The class bits of a byte: 1 lower-case, 2 upper-case, 4 digit (a word
  // character has any of them), 8 white space.
  using ClassOf = int (*)(const void* context, unsigned char c);

  // Agent ids at or above this mean "no restriction".
  static constexpr DWORD kAnyAgent = 9999;

  QuerySyntax(ClassOf class_of, const void* context, QuerySyntaxRules rules)
      : class_of_(class_of), context_(context), rules_(rules) {}

  // The simple syntax. Both results are emptied first. With `stems`, each
  // unquoted ranking term written as one run directly followed by "$" and
  // then white space or the end is recorded there.
  DWORD Parse(std::string_view text, std::string& expression, std::string& ranking,
              const AFieldLookup& fields, std::vector<QueryStemSpan>* stems = nullptr) const;
  // The advanced syntax into the single expression, emptied first. With
  // `stems`, every run outside phrases directly followed by "$" and then the
  // end, white space, an operator or a quote is recorded.
  DWORD ParseExpression(std::string_view text, std::string& expression, const AFieldLookup& fields,
                        std::vector<QueryStemSpan>* stems = nullptr) const;
  // An empty date is accepted as it is; otherwise the text is read as a date
  // with an optional time in the user's locale and replaced by "%d/%m/%Y".
  // Text that cannot be read, or a date that 32-bit time cannot hold, gives
  // the rules' bad_date.
  DWORD CheckDate(std::string& date) const;
  // Appends the range "[start-end]" when either date is set.
  void AddDateToQuery(std::string& expression, const std::string& start_date,
                      const std::string& end_date) const;
  // Restricts the expression to one agent's documents ("tiva:xx<hex id>");
  // an empty one is first made of the ranking words as the rules say.
  DWORD SearchOnlyOneSource(std::string& expression, const std::string& ranking,
                            DWORD agent_id) const;
  // The ranking words and phrases as an expression that documents holding
  // any of them match: "a | \"b c\" | title:d". A word the engine's grammar
  // reads as an operator (and, or, not, near, within) is quoted; a term the
  // ranking cannot use, one with a word of fewer than three bytes before its
  // first "*", is left out, and with none left the result is the empty word
  // "{}", which matches nothing. Empty for empty ranking words.
  static std::string AnyOfWords(std::string_view ranking);
  // Joins the blank-separated words and phrases of `list` with " & ".
  void AddAnd(std::string& list, bool parenthesise) const;

 private:
  friend class TermScanner;
  DWORD ParseTerms(std::string_view t, std::string& expression, std::string* ranking,
                   const AFieldLookup& fields, bool advanced,
                   std::vector<QueryStemSpan>* stems) const;
  int ClassOfByte(char c) const { return class_of_(context_, static_cast<unsigned char>(c)); }

  ClassOf class_of_;
  const void* context_;
  QuerySyntaxRules rules_;
};

}  // namespace lumora
