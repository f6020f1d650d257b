// url: helpers that take the host and the domain out of a URL. Results are
// texts into the URL's own characters. An instance holds one URL (the image
// test of Tagsieve takes one).
//
// Every helper reads only the given range: a URL text need not end at a
// terminating zero.
#pragma once

#include "platform/mfc/CString.h"
#include "tagsieve/export.h"
#include "tagsieve/text.h"

class TAGSIEVE_EXPORT url {
 public:
  url() = default;
  explicit url(const text& t) : m_tUrl(t) {}
  explicit url(const char* s) : m_tUrl(s) {}

  const text& GetText() const { return m_tUrl; }
  void SetText(const text& t) { m_tUrl = t; }

  // The authority of scheme "://" authority [path]: from after the "//" up
  // to, not including, the first "/", "?", "#" or the end (a user part or a
  // port stays in it). Empty when the URL has no such authority.
  static text tGetHostName(const char* s);
  static text tGetHostName(const text& t);
  // The server name alone (no user part, no port) into host; an empty URL
  // leaves host unchanged, one without a server empties it.
  static text tGetHostName(const text& t, CString& host);
  // The last dot-separated label of the server name: "com" of
  // "http://www.example.com/"; a server without a dot whole; empty when the
  // server name is empty or ends with ".".
  static text tGetDomainName(const text& t);

 private:
  text m_tUrl;
};
