// The answer of a web or news space that has no search engine to ask (no
// host in its settings, as in a fresh tree): a page in the search pages'
// look that says so and offers this computer's space instead, whose
// search box searches this computer. Its searches and its start page
// (request kind `d`) both get it.
#pragma once

#include "dispatcher/CRequestParser.h"
#include "platform/mfc/CString.h"

// The whole page for `request`: a link that searches this computer for
// the request's query, or opens this computer's start page when there is
// no query.
CString NoEnginePage(const CRequestParser& request);
