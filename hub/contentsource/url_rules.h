// URL and file-name rules shared by the page contents and the bar commands.
//
// File URLs are Linux paths: a file URL's path is its object part, decoded
// (%xx escapes become bytes, "+" a blank), as it stands.
//
// A local-server URL is an http URL whose host is 127.0.0.1 or localhost
// and whose port is the local HTTP server's. Finding "127.0.0.1:PORT"
// anywhere in the text would let a foreign page that names it in its query
// pass as one of ours.
#pragma once

#include <string>

#include "platform/mfc/CString.h"
#include "platform/win_types.h"

// Empty for an empty text. For a file URL the decoded object part; for any
// other text the decoded text as a whole.
CString FileURLToPath(const char* url);
// True when AfxParseURL gives that service type; false for an empty URL.
bool IsURLOfService(const char* url, DWORD service_type);
bool IsLocalServerURL(const char* url);
// Empties *document (when given). True when the URL is a local-server URL
// holding "req=r" and, after it, "url=": *document is the text after that
// "=" up to the next "&" or the end, decoded.
bool GetDocumentURLFromResultURL(const char* url, CString* document);
// The name, lower-cased and stripped of trailing white space, ends with
// ".htm" or ".html" (".txt" or ".text").
bool IsHtmlFileName(const char* name);
bool IsTextFileName(const char* name);

// The URL less everything from its last "#" on: the key of a cache lookup.
std::string CacheKeyOfURL(const std::string& url);
// The port of the local HTTP server (the process's dispatcher object).
int LocalServerPort();
