// AExpandQuery: the query parser with linguistic help from the query
// enhancer. In the simple form it finds phrases among the ranking words and
// makes their words required or adds alternatives for them; in the advanced
// form it replaces the words marked with "$" by their inflected forms. The
// results and status codes are those of AParseQuery; an expansion never
// turns a successful parse into a failure.
//
// All objects of a process share one enhancer, released by its last holder.
// An object keeps no per-call state: the dispatcher's one object serves its
// connection threads at once.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "applib/AParseQuery.h"
#include "applib/APhraseMap.h"
#include "applib/export.h"
#include "applib/query_enhancer.h"

class TIVLIB_EXPORT AExpandQuery : public AParseQuery {
 public:
  // Uses the process's default kit.
  AExpandQuery();
  explicit AExpandQuery(std::shared_ptr<lumora::QueryEnhancerKit> kit);
  AExpandQuery(const AExpandQuery&) = default;
  AExpandQuery& operator=(const AExpandQuery&) = default;
  ~AExpandQuery() override = default;

  DWORD ExpandSimple(const CString& query, CString& expression, CString& ranking,
                     const AFieldLookup& fields) const;
  DWORD ExpandComplex(const CString& expression_text, const CString& ranking_text,
                      CString& expression, CString& ranking, CString& start_date, CString& end_date,
                      const AFieldLookup& fields) const;
  // The enhancer's expansion of a phrase under a category into `out` ("" when
  // it has none). Returns 0.
  DWORD ExpandPhrase(int category, const std::string& phrase, std::string& out) const;

  // True when this object holds the enhancer.
  bool HasEnhancer() const { return enhancer_ != nullptr; }

  static constexpr char kStemMarker = '$';
  // The word classes and forms the generator is asked for, in this order.
  static constexpr const char* kTags[] = {"N", "Npl", "V", "V3sg", "Vpp", "Vpt", "A", "Adv"};

 protected:
  // Loads or joins the shared enhancer from "gram.qe" in the install folder.
  DWORD Initialize();
  DWORD Expand(const std::string& text, std::string& expression, std::string& ranking,
               const AFieldLookup& fields) const;
  void ExtractPhrases(const std::string& text, APhraseMap& phrases) const;
  static int FindMostSpecific(const APhraseMap::Categories& categories);

  void ExpandAN(int category, const std::string& phrase, std::string& expression,
                std::string& ranking, const AFieldLookup& fields) const;
  void ExpandNN(int category, const std::string& phrase, std::string& expression,
                std::string& ranking, const AFieldLookup& fields) const;
  void ExpandPN(const std::string& phrase, std::string& expression, std::string& ranking,
                const AFieldLookup& fields) const;
  void ExpandNandNN(const std::string& phrase, std::string& expression, std::string& ranking,
                    const AFieldLookup& fields) const;

  // Term and expression helpers over the result texts.
  static void AddTermToExpression(std::string_view term, std::string& expression,
                                  std::string_view joiner);
  static void InsertTermInBooleanExpression(std::string_view term, std::string_view alternative,
                                            std::string& expression);
  // Where `term` first stands as a whole item of `expression`, -1 if nowhere.
  static long FindSubExpression(std::string_view term, std::string_view expression);
  static bool IsWildcardTerm(std::string_view term, std::string_view ranking);
  static bool QuotedTerm(std::string_view text, size_t position, size_t length);
  static long FindLast(std::string_view needle, std::string_view text);

  // Rewrites each recorded word of `text` as itself and its generated forms.
  void Stem(std::string& text, const std::vector<StemSpan>& words, bool parenthesise) const;
  void GenerateStems(std::string& forms, const std::string& base, bool parenthesise) const;

 private:
  // The simple-syntax parse of a phrase: w without the quotes of a single
  // phrase, and its items.
  struct ParsedPhrase {
    std::string expression;
    std::string words;
    std::vector<std::string> items;
  };
  ParsedPhrase ParsePhrase(const std::string& phrase, const AFieldLookup& fields) const;
  // True when a phrase must not be expanded.
  static bool HasWildcard(const std::string& phrase, const std::string& ranking);

  std::shared_ptr<lumora::QueryEnhancerKit> kit_;
  std::shared_ptr<lumora::QueryEnhancer> enhancer_;  // null when Initialize failed
};
