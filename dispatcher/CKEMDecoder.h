// CKEMDecoder: reads the key=value text records of a search (the search
// header and the result records) into keywords and results.
//
// Header lines: "K=" starts a keyword, "c=" its count, "u=" whether it was
// used ("y..."); any other key is stored by name. Result lines: the first
// character of the key picks the field (T title, a abstract, d date, i
// object string, r score, s size, u location; news: S subject, i article
// location, f from, g groups, n article id with the header's "N" as its
// base); other keys are ignored.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "dispatcher/export.h"
#include "platform/mfc/CString.h"

struct CKeyword {
  CString word;
  CString count;
  bool used = true;
};

class DISPATCHER_EXPORT CResult {
 public:
  enum Kind { kLocal = 1, kWeb = 2, kNews = 3 };
  explicit CResult(Kind kind, int number) : kind(kind), number(number) {}
  virtual ~CResult() = default;

  Kind kind;
  int score = 0;
  int number = 0;
  CString title;  // empty means "No Title"
  CString date;
  CString location;
  CString abstract;
  int size = 0;
  CString objectString;    // local
  bool browsable = false;  // local: the browser can show the location itself

  // News: which of the fields below came (kHasArticleBase: the search
  // header had "N"; kHasArticleId: an "n" line; kHasGroups: a "g" line).
  enum Presence : unsigned { kHasArticleBase = 1, kHasArticleId = 2, kHasGroups = 4 };
  unsigned presence = 0;
  CString articleBase;
  CString groups;
  CString from;
  CString articleId;
};

class DISPATCHER_EXPORT CKEMDecoder {
 public:
  CKEMDecoder(CResult::Kind kind, bool keep_results) : kind_(kind), keep_(keep_results) {}

  // 1 when the line had a "=", else 0.
  int DecodeHeader(const CString& line);
  CString HeaderValue(const char* key) const;

  // Starts result `number` (1-based) as the current result. Returns 1.
  int BeginResult(int number);
  // 1 when the line had a key, 0 when its "=" is missing or first.
  int DecodeRecord(const CString& line);

  CResult* Current() { return current_; }
  const std::vector<CKeyword>& Keywords() const { return keywords_; }
  const std::vector<std::unique_ptr<CResult>>& Results() const { return results_; }

  // "%d-%s-%d": day, month abbreviation, four-digit year, in local time.
  static CString FormatDate(long long time);
  // Fills location and browsable of a local result from a "u" value.
  static void SetLocalLocation(CResult& result, const CString& value);

 private:
  CResult::Kind kind_;
  bool keep_;
  std::map<std::string, CString> header_;
  std::vector<CKeyword> keywords_;
  std::vector<std::unique_ptr<CResult>> results_;
  std::unique_ptr<CResult> owned_current_;  // when results are not kept
  CResult* current_ = nullptr;
};
