// The URL and file-name rules of the pages and commands; see url_rules.h.
#include "hub/contentsource/url_rules.h"

#include <cctype>

#include <cstring>

#include "applib/CCgiText.h"
#include "dispatcher/AUseDispatcher.h"
#include "platform/mfc/AfxParseURL.h"
#include "platform/text_case.h"

namespace {

bool EndsWith(const std::string& s, const char* suffix) {
  const size_t n = strlen(suffix);
  return s.size() >= n && s.compare(s.size() - n, n, suffix) == 0;
}

std::string LowerTrimmed(const char* name) {
  std::string s = name == nullptr ? std::string() : std::string(name);
  while (!s.empty() && isspace(static_cast<unsigned char>(s.back()))) s.pop_back();
  return lumora::AsciiLower(s);
}

}  // namespace

int LocalServerPort() {
  static AUseDispatcher dispatcher;
  return dispatcher.GetPort();
}

CString FileURLToPath(const char* url) {
  if (url == nullptr || *url == '\0') return CString();
  DWORD type = 0;
  CString server, object;
  INTERNET_PORT port = 0;
  if (AfxParseURL(url, type, server, object, port) && type == AFX_INET_SERVICE_FILE) {
    return CCgiText::GetDecodedText(object);
  }
  return CCgiText::GetDecodedText(url);
}

bool IsURLOfService(const char* url, DWORD service_type) {
  if (url == nullptr || *url == '\0') return false;
  DWORD type = 0;
  CString server, object;
  INTERNET_PORT port = 0;
  AfxParseURL(url, type, server, object, port);
  return type == service_type;
}

bool IsLocalServerURL(const char* url) {
  if (url == nullptr || *url == '\0') return false;
  DWORD type = 0;
  CString server, object;
  INTERNET_PORT port = 0;
  if (!AfxParseURL(url, type, server, object, port) || type != AFX_INET_SERVICE_HTTP) return false;
  const char* text = url;
  while (*text == ' ' || *text == '\t') ++text;
  if (!lumora::AsciiEqualNoCase(std::string_view(text).substr(0, 5), "http:"))
    return false;  // https shares the service type
  if (server.CompareNoCase("127.0.0.1") != 0 && server.CompareNoCase("localhost") != 0) {
    return false;
  }
  return port == LocalServerPort();
}

bool GetDocumentURLFromResultURL(const char* url, CString* document) {
  if (document != nullptr) document->Empty();
  if (!IsLocalServerURL(url)) return false;
  const std::string text(url);
  const size_t req = text.find("req=r");
  if (req == std::string::npos) return false;
  const size_t key = text.find("url=", req + 5);
  if (key == std::string::npos) return false;
  const size_t start = key + 4;
  const size_t end = text.find('&', start);
  if (document != nullptr) {
    *document = CCgiText::GetDecodedText(
        CString(text.substr(start, end == std::string::npos ? std::string::npos : end - start)));
  }
  return true;
}

bool IsHtmlFileName(const char* name) {
  const std::string s = LowerTrimmed(name);
  return EndsWith(s, ".htm") || EndsWith(s, ".html");
}

bool IsTextFileName(const char* name) {
  const std::string s = LowerTrimmed(name);
  return EndsWith(s, ".txt") || EndsWith(s, ".text");
}

std::string CacheKeyOfURL(const std::string& url) {
  const size_t hash = url.rfind('#');
  return hash == std::string::npos ? url : url.substr(0, hash);
}
