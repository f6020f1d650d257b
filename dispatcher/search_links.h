// The parts of a relayed web engine page that carry the state of the search
// back to the local server: the hidden fields of its form, its result links
// and its result-page navigation. The web search forwards to these.
//
// Every link written here is one text escaped whole with HtmlEscape, as the
// result links of the local pages are: request values go in as received
// (still URL-encoded), the engine's own addresses encoded with CCgiText.
#pragma once

#include "dispatcher/export.h"
#include "platform/mfc/CString.h"

class CRequestParser;

// "<INPUT TYPE=hidden NAME=name VALUE="value">" for pg, q and, unless pg is
// "q", r, d0 and d1, then kl, req (s) and svc; every value escaped.
DISPATCHER_EXPORT CString BuildHiddenFields(const CRequestParser& request);

// The engine's result link `text` (its opening tag) pointing at the local
// server's result request for the address it names, with the link target of
// result kind `kind` (0 local, 1 web, 2 news); a web address is signed, so
// that the click shows it (result_request.h). A text without "<a href=\""
// and a closing quote stays as it is. The address is the attribute's text
// with its character references decoded, as a browser reads it.
DISPATCHER_EXPORT CString RewriteResultAnchor(const CRequestParser& request, const CString& text,
                                              int kind);

// The engine's result-page navigation `text` with each link that asks for
// another page ("stq" or "pg=" in its address) repeating the request through
// the local server; other links kept.
DISPATCHER_EXPORT CString RewriteResultPages(const CRequestParser& request, const CString& text);
