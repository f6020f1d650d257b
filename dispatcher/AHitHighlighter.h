// AHitHighlighter: writes a fetched page with the words of the user's query
// marked in the configured colours.
//
// All searching happens in a lower-cased copy of the page and all writing
// takes the page's own bytes at the same offsets. Nothing before the start
// of the body (the first "</head>", else "</title>", else "<body") is
// touched; a page with none of them is written unchanged. A match inside a
// tag (a "<" with no ">" after it within the 250 bytes before the match)
// is not marked, and script elements are stepped over whole.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "common/field_lookup.h"
#include "dispatcher/ATermEntry.h"
#include "dispatcher/export.h"
#include "dispatcher/page_io.h"
#include "platform/mfc/CString.h"

class ServerContext;

class DISPATCHER_EXPORT AHitHighlighter {
 public:
  // Builds the terms of `simple` and `boolean` (field names from the search
  // space `service`), then writes `page` highlighted to `sink`.
  // The colours are `server`'s settings.
  AHitHighlighter(ServerContext& server, PageSink& sink, int service, const CString& simple,
                  const CString& boolean, const CString& page);
  // The same with the field names of `fields`.
  AHitHighlighter(ServerContext& server, PageSink& sink, const AFieldLookup& fields,
                  const CString& simple, const CString& boolean, const CString& page);

  // "#rrggbb" of a colour setting; `fallback` when the text is no colour.
  static std::string ColourText(const CString& setting, const char* fallback);

 private:
  void Highlight();
  // The next taken match at or after `pos`: the index of its entry, or -1.
  int NextTerm(size_t pos, size_t& at);
  bool InsideTag(size_t at, size_t pos) const;

  ServerContext& server_;
  PageSink& sink_;
  const CString& page_;
  std::string lower_;
  std::vector<std::unique_ptr<ATermEntry>> terms_;
  std::vector<size_t> next_;  // next match of each entry; kNone: no more
};
