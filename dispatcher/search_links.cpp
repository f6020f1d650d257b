// Links of relayed engine pages; see search_links.h.
#include "dispatcher/search_links.h"

#include <string>

#include "applib/CCgiText.h"
#include "dispatcher/AHtml.h"
#include "dispatcher/CRequestParser.h"
#include "dispatcher/result_request.h"
#include "dispatcher/server_context.h"
#include "platform/net/html_escape.h"
#include "platform/text_case.h"

namespace {

constexpr char kLinkOpen[] = "<a href=\"";
constexpr size_t kLinkOpenLength = sizeof kLinkOpen - 1;

CString HiddenField(const char* name, const CString& value) {
  return CString("<INPUT TYPE=hidden NAME=") + name + " VALUE=\"" + AHtml::HtmlEscape(value) +
         "\">";
}

}  // namespace

CString BuildHiddenFields(const CRequestParser& request) {
  CString pg = request.GetValue("pg");
  CString out = HiddenField("pg", pg);
  out += HiddenField("q", request.GetValue("q", true));
  if (!(pg == "q")) {
    out += HiddenField("r", request.GetValue("r", true));
    out += HiddenField("d0", request.GetValue("d0", true));
    out += HiddenField("d1", request.GetValue("d1", true));
  }
  out += HiddenField("kl", request.GetValue("kl"));
  out += HiddenField("req", "s");
  out += HiddenField("svc", request.GetValue("svc"));
  return out;
}

CString RewriteResultAnchor(const CRequestParser& request, const CString& text, int kind) {
  const std::string& s = text.str();
  size_t open = s.find(kLinkOpen);
  if (open == std::string::npos) return text;
  size_t start = open + kLinkOpenLength;
  size_t close = s.find('"', start);
  if (close == std::string::npos) return text;
  // The address as the browser reads the attribute: its references decoded.
  const CString url =
      CCgiText::GetEncodedText(CString(lumora::HtmlUnescape(s.substr(start, close - start))));
  CString link = AHtml::ServerUrl(request.Server()) + "req=r&q=" + request.GetValue("q") +
                 "&r=" + request.GetValue("r") + "&svc=" + request.GetValue("svc") +
                 "&pg=" + request.GetValue("pg") + "&url=" + url;
  // Signed as the click will decode it (see result_request.h).
  const CString signature = SignResultAddress(request.Server(), CCgiText::GetDecodedText(url));
  if (!signature.IsEmpty()) link += "&sig=" + signature;
  return CString(s.substr(0, start)) + AHtml::HtmlEscape(link) + "\" " +
         request.Server().Config().TargetAttribute(kind) + ">";
}

CString RewriteResultPages(const CRequestParser& request, const CString& text) {
  const std::string& s = text.str();
  const std::string lower = lumora::AsciiLower(s);
  std::string out;
  size_t pos = 0;
  for (;;) {
    size_t open = lower.find(kLinkOpen, pos);
    if (open == std::string::npos) break;
    size_t start = open + kLinkOpenLength;
    size_t close = s.find('"', start);
    if (close == std::string::npos) break;
    out += s.substr(pos, start - pos);
    std::string url = s.substr(start, close - start);
    std::string lower_url = lower.substr(start, close - start);
    size_t stq = lower_url.find("stq");
    if (stq != std::string::npos || lower_url.find("pg=") != std::string::npos) {
      CString link =
          AHtml::ServerUrl(request.Server()) + request.PassThrough() + request.RefineKeys();
      if (stq != std::string::npos) {
        size_t amp = url.find('&', stq);
        link += "&" + CString(url.substr(stq, amp == std::string::npos ? amp : amp - stq));
      }
      out += AHtml::HtmlEscape(link).str();
    } else {
      out += url;
    }
    out += '"';
    pos = close + 1;
  }
  out += s.substr(pos);
  return CString(std::move(out));
}
