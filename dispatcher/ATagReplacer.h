// ATagReplacer: rewrites a web engine's page, line by line, so that it keeps
// working through the local server.
//
// The engine marks parts of its page with comments "<!-- TIV name -->"
// (exact text): "1", "2", "3" open a result link of kind 0, 1, 2 that
// "end" closes; "begincut" .. "endcut" is dropped; "beginresultpages" ..
// "endresultpages" is the result-page navigation; "insertfooter" is where
// the product's footer goes. A part may span lines; its lines are joined
// without their ends, and a part whose end never comes ends with the page.
// Until the page's first form has been pointed at the local server, each
// line also gets the frame-breaking body handler and the three image-map
// areas of the engine's page head redirected. Empty lines are dropped; every
// line written ends in "\r\n".
#pragma once

#include <string>

#include "dispatcher/export.h"
#include "dispatcher/page_io.h"
#include "platform/mfc/CString.h"

class CRequestParser;
class ServerContext;

class DISPATCHER_EXPORT ATagReplacer {
 public:
  // Reads the whole of `stream`. `search` is the request of the web search
  // whose page this is, or null for a fetched page: then result links and
  // navigation lose only their markers and the form gets no hidden fields.
  // A read that throws ends the page; what was made is kept. Links point
  // at `server`.
  ATagReplacer(ServerContext& server, LineSource& stream, const CRequestParser* search);

  const CString& Output() const { return output_; }

 private:
  struct Marker {
    size_t start = 0;  // of "<!-- TIV "
    size_t end = 0;    // after " -->"
    int number = -1;   // index in the name table; -1: none found
  };
  Marker FindMarker(const std::string& text, size_t from);
  std::string RewriteMarkers(std::string line);
  // The text from `pos` up to the marker `awaited`, reading further lines as
  // needed; leaves `line` and `pos` after that marker (or at the end).
  std::string Collect(std::string& line, size_t& pos, int awaited);
  void RewriteLine(std::string& line);
  const std::string& Footer();

  ServerContext& server_;
  LineSource& stream_;
  const CRequestParser* search_;
  CString output_;
  bool form_done_ = false;
  bool footer_made_ = false;
  std::string footer_;
};
