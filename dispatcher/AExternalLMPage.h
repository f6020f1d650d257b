// AExternalLMPage: the default page of a web or news space (request kind
// `d`): the page at "http://" + the space's default page, fetched on a
// worker and sent with a base tag, rewritten by the tag replacer (no search
// context) so that its form searches through the local server. A space
// without an engine (no host) gets the page its searches get
// (no_engine_page.h); a page that cannot be fetched gives the empty 204
// reply: the browser keeps its page.
#pragma once

#include "dispatcher/CExternalConnection.h"
#include "dispatcher/CRequestParser.h"
#include "dispatcher/export.h"

class DISPATCHER_EXPORT AExternalLMPage : public CExternalConnection {
 public:
  // Fetches and writes the page; nothing to call afterwards.
  AExternalLMPage(CConnection* connection, const CRequestParser& request);

  int result() const { return result_; }

 private:
  int Worker();

  CString url_;
  int result_ = 0;
};
