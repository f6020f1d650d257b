// Parsing of the local server's query strings; see CRequestParser.h.
#include "dispatcher/CRequestParser.h"

#include <climits>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "applib/ASearchService.h"
#include "applib/CCgiText.h"
#include "dispatcher/server_context.h"
#include "platform/cp1252.h"
#include "platform/text_case.h"

int LeadingNumber(const char* text) {
  if (!text) return 0;
  while (*text == ' ' || *text == '\t' || *text == '\n' || *text == '\r' || *text == '\f' ||
         *text == '\v')
    ++text;
  bool negative = false;
  if (*text == '+' || *text == '-') negative = *text++ == '-';
  long long v = 0;
  for (; *text >= '0' && *text <= '9'; ++text) {
    v = v * 10 + (*text - '0');
    if (v > INT_MAX) v = INT_MAX + 1LL;
  }
  if (negative) v = -v;
  if (v > INT_MAX) v = INT_MAX;
  if (v < INT_MIN) v = INT_MIN;
  return static_cast<int>(v);
}

namespace {

// The search forms' charset mark: a hidden field whose value, "é", the
// browser sends in the charset it sends the form in (%E9 in Windows-1252,
// %C3%A9 in UTF-8).
constexpr char kFormCharsetKey[] = "cs";
constexpr char kFormCharsetUtf8[] = "\xC3\xA9";

// The keys that carry what a person typed: the words, the ranking words and
// the dates of the two search forms.
bool IsQueryText(const char* name) {
  for (const char* key : {"q", "r", "d0", "d1"})
    if (std::strcmp(name, key) == 0) return true;
  return false;
}

bool StartsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

}  // namespace

CRequestParser::CRequestParser(ServerContext& server, const CString& query, bool from_own_page)
    : server_(server), query_(query), from_own_page_(from_own_page) {
  server_.Log().LogMessage(__FILE__, __LINE__, query);
  const std::string& q = query.str();
  // The pieces passed through to the page's links, by their key's name.
  std::vector<std::pair<std::string, std::string>> passed;
  size_t pos = 0;
  while (pos <= q.size()) {
    size_t amp = q.find('&', pos);
    if (amp == std::string::npos) amp = q.size();
    std::string piece = q.substr(pos, amp - pos);
    pos = amp + 1;
    size_t eq = piece.find('=');
    if (piece.empty() || eq == std::string::npos || eq == 0) continue;
    const std::string name = lumora::AsciiLower(piece.substr(0, eq));
    std::string value = piece.substr(eq + 1);

    if (StartsWith(name, "navig")) {
      if (navigated_) continue;
      size_t dot = name.find('.', 5);
      values_["stq"] =
          CString(name.substr(5, dot == std::string::npos ? std::string::npos : dot - 5));
      navigated_ = true;
      stq_given_ = false;
    } else if (StartsWith(name, "refine") || StartsWith(name, "graph") || StartsWith(name, "c9") ||
               name == "end") {
      refine_keys_ += "&";
      refine_keys_ += piece.c_str();
    } else if (StartsWith(name, "next")) {
      values_["next"] = CString(value);
    } else if (StartsWith(name, "prev")) {
      values_["prev"] = CString(value);
    } else if (StartsWith(name, "stq")) {
      if (navigated_) continue;
      values_[name] = CString(value);
      stq_given_ = true;
    } else {
      values_[name] = CString(value);
      passed.emplace_back(name, piece);
    }
  }
  // The links of the page carry the query texts on with the mark; where a
  // text was read otherwise than the mark says (a word typed into an
  // address), they carry it as the mark says, so that a click on them
  // reads it alike.
  const bool remark = !from_own_page_ && values_.count(kFormCharsetKey) != 0 && !FormMarkSaysUtf8();
  for (const auto& [name, piece] : passed) {
    if (!pass_through_.IsEmpty()) pass_through_ += "&";
    const size_t eq = piece.find('=');
    const std::string text = remark && IsQueryText(name.c_str())
                                 ? CCgiText::GetDecodedText(CString(piece.substr(eq + 1))).str()
                                 : std::string();
    if (lumora::LooksLikeUtf8(text)) {
      pass_through_ += CString(piece.substr(0, eq + 1));
      pass_through_ += CCgiText::GetEncodedText(CString(lumora::Utf8ToCp1252(text)));
    } else {
      pass_through_ += piece.c_str();
    }
  }

  auto req = values_.find("req");
  if (req != values_.end()) {
    switch (req->second.IsEmpty() ? '\0' : req->second[0]) {
      case 'c':
        kind_ = kRequestConnect;
        break;
      case 'd':
        kind_ = kRequestDefaultPage;
        break;
      case 'h':
        kind_ = kRequestHelp;
        break;
      case 'o':
        kind_ = kRequestFetch;
        break;
      case 'p':
        kind_ = kRequestPreferences;
        break;
      case 'r':
        kind_ = kRequestResult;
        break;
      case 's':
        kind_ = kRequestSearch;
        break;
      case 't':
        kind_ = kRequestPartners;
        break;
      default:
        kind_ = kRequestNone;
        break;
    }
    auto svc = values_.find("svc");
    if (svc != values_.end()) service_ = LeadingNumber(svc->second);
  }
  server_.Log().LogMessagef(__FILE__, __LINE__, "Request type is %u", static_cast<unsigned>(kind_));
}

CString CRequestParser::GetValue(const char* name, bool decode) const {
  auto it = values_.find(name);
  if (it == values_.end()) return CString();
  if (!decode) return it->second;
  CString text = CCgiText::GetDecodedText(it->second);
  if (IsQueryText(name) && QueryTextIsUtf8(text)) return CString(lumora::Utf8ToCp1252(text.str()));
  return text;
}

bool CRequestParser::FormMarkSaysUtf8() const {
  auto mark = values_.find(kFormCharsetKey);
  return mark != values_.end() && CCgiText::GetDecodedText(mark->second).str() == kFormCharsetUtf8;
}

bool CRequestParser::QueryTextIsUtf8(const CString& text) const {
  // A Windows-1252 text may happen to be well-formed UTF-8 (Ã then ©): the
  // mark decides, where it can be believed. An address that the person
  // typed or edited keeps the mark of the page it was copied from, while
  // the browser sends the typed words in UTF-8.
  if (FormMarkSaysUtf8()) return true;
  if (values_.count(kFormCharsetKey) != 0 && from_own_page_) return false;
  return lumora::LooksLikeUtf8(text.str());
}

int CRequestParser::Start() const { return LeadingNumber(GetValue("stq")); }

CString CRequestParser::EnginePagingKey(const ASearchService& service) const {
  long long start = Start();
  bool next = HasValue("next");
  if (next || HasValue("prev")) {
    long long step = service.MaxResultPage();
    start = next ? start + step : start - step;
    if (start < 0) start = 0;
    return CString("&navig") + CString(std::to_string(start)) + "=";
  }
  if (start == 0) return CString();
  if (service.Type() == kServiceLocal || service.LINKAttribute() == 3 || stq_given_)
    return CString("&stq=") + CString(std::to_string(start));
  return CString("&navig") + CString(std::to_string(start)) + "=";
}

int CRequestParser::AppendEngineKeys(CString& target, const ASearchService* service) const {
  std::unique_ptr<ASearchService> found;
  if (!service) {
    found = server_.Config().FindService(static_cast<uint32_t>(service_), false);
    service = found.get();
  }
  if (!service) return 0;
  target += "?pg=aq";
  CString fmt = GetValue("fmt");
  if (fmt.IsEmpty()) {
    if (service->Type() == kServiceWeb)
      fmt = server_.Config().ResultFormat(1);
    else if (service->Type() == kServiceNews)
      fmt = server_.Config().ResultFormat(2);
    else
      fmt = "d";
  }
  target += "&fmt=";
  target += fmt;
  if (!service->CgiSnippet().IsEmpty()) {
    target += "&";
    target += service->CgiSnippet();
  }
  ASrchSrvLanguage::LANGUAGES language = service->Languages().CurrentLanguage();
  if (language == ASrchSrvLanguage::Default) language = ASrchSrvLanguage::DefaultLanguage(false);
  if (language > ASrchSrvLanguage::All && language < ASrchSrvLanguage::kCount &&
      service->Languages()(language)) {
    target += "&kl=";
    target += ASrchSrvLanguage::Map(language).Code;
  }
  target += EnginePagingKey(*service);
  if (!refine_keys_.IsEmpty()) {
    target += refine_keys_;
    target += "&end=on";
  }
  return 1;
}
