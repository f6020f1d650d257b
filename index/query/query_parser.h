// The query-language parser (qe4_parse): precedence and messages of the
// LALR(1) grammar of the query language, written by hand. AND binds tighter
// than OR, both associate to the left, NOT applies to the term after it and
// juxtaposition (a phrase) binds tighter than every operator. Wildcards
// expand against the index's words when the parse runs.
//
// Every failure is a message in the error text (the messages below, exactly,
// concatenated) and a null tree; a syntax error always ends as
// "Syntax error" followed by "(bad query)".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "index/query/query_tree.h"

namespace lumora::idx {

struct Qe4Instance;

// Wildcards keep the candidates with the highest posting counts, this many.
constexpr size_t kMaxWildcardWords = 50;
// Nesting of parentheses, NOT and field restrictions beyond this overflows
// the parser's stack ("Yacc stack overflow").
constexpr int kMaxQueryNesting = 140;
// Proximity operators (NEAR, WITHIN, "<", ">") in one query. A chain of
// them takes no parser stack, but each deepens the tree that evaluation
// walks, so a query with more fails with kExpressionTooLong.
constexpr int kMaxProximityOperators = 1000;
constexpr const char* kExpressionTooLong = "Expression too long";

// Parses `text`. `inst` (may be null: wildcards then match nothing) gives
// the words that wildcards expand to. On failure returns null and sets
// `*error` to the messages cut to error_size - 1 bytes. `*limit` is the
// "#" result-count limit, 0 when none.
// The words under a prefix with their posting counts, in word order, each
// prefix listed from the index once per query: a wildcard of the
// expression and the ranking word that repeats it share one listing.
class PrefixListings {
 public:
  using List = std::vector<std::pair<std::string, uint32_t>>;
  // The listing of `prefix`, read from the index the first time.
  const List& Get(Qe4Instance* inst, const std::string& prefix);
  // The listing when it has been read, else null.
  const List* Find(const std::string& prefix) const;
  // The words of all listings read so far.
  size_t Listed() const;

 private:
  std::unordered_map<std::string, List> lists_;
};

// `listings` (may be null) keeps the prefixes that wildcards list.
QTree qe4_parse(Qe4Instance* inst, std::string_view text, std::string* error, size_t error_size,
                int32_t* limit, PrefixListings* listings = nullptr);

// The month (0 = January) that a month word names, or -1: a number 1 to 12,
// or a name in one of the supported languages, matched by the shortest
// unambiguous prefix.
int MonthOfWord(std::string_view word);

// Expands a wildcard word (holding "*" or "?") into a node: any node, an
// empty keyword, a keyword or an OR of keywords. False with `*error` when
// the prefix is shorter than three bytes.
bool ExpandWildcard(Qe4Instance* inst, const std::string& word, std::unique_ptr<QNode>* out,
                    std::string* error, PrefixListings* listings = nullptr);

}  // namespace lumora::idx
