// Highlighting of query words in a shown page; see AHitHighlighter.h.
#include "dispatcher/AHitHighlighter.h"

#include <cstdio>

#include "dispatcher/highlight_terms.h"
#include "dispatcher/server_context.h"
#include "platform/hex_digit.h"
#include "platform/text_case.h"

namespace {

constexpr size_t kTagWindow = 250;
constexpr size_t kNone = ATermEntry::kNone;

}  // namespace

AHitHighlighter::AHitHighlighter(ServerContext& server, PageSink& sink, int service,
                                 const CString& simple, const CString& boolean, const CString& page)
    : AHitHighlighter(server, sink, *server.SearchSpaceFields(service), simple, boolean, page) {}

AHitHighlighter::AHitHighlighter(ServerContext& server, PageSink& sink, const AFieldLookup& fields,
                                 const CString& simple, const CString& boolean, const CString& page)
    : server_(server), sink_(sink), page_(page) {
  for (const std::string& term : HighlightTerms(simple.str(), boolean.str(), fields))
    terms_.push_back(std::make_unique<ATermEntry>(lumora::Cp1252Lower(term)));
  terms_.push_back(std::make_unique<ATagTermEntry>("<script", "</script>"));
  Highlight();
}

std::string AHitHighlighter::ColourText(const CString& setting, const char* fallback) {
  const std::string& s = setting.str();
  int rgb[3];
  bool ok = s.size() == 7 && s[0] == '#';
  for (int i = 0; ok && i < 3; ++i) {
    int hi = lumora::HexDigitValue(s[1 + 2 * i]), lo = lumora::HexDigitValue(s[2 + 2 * i]);
    ok = hi >= 0 && lo >= 0;
    rgb[i] = hi * 16 + lo;
  }
  if (!ok) return fallback;
  char text[8];
  std::snprintf(text, sizeof text, "#%02x%02x%02x", rgb[0], rgb[1], rgb[2]);
  return text;
}

bool AHitHighlighter::InsideTag(size_t at, size_t pos) const {
  size_t low = at > kTagWindow ? at - kTagWindow : 0;
  if (low < pos) low = pos;
  size_t open = kNone;
  for (size_t i = at; i > low; --i) {
    if (lower_[i - 1] == '<') {
      open = i - 1;
      break;
    }
  }
  if (open == kNone) return false;
  if (open + 1 == at) return true;
  for (size_t i = at - 1; i > open; --i)
    if (lower_[i] == '>') return false;
  return true;
}

int AHitHighlighter::NextTerm(size_t pos, size_t& at) {
  int best = -1;
  for (size_t i = 0; i < terms_.size(); ++i) {
    size_t& next = next_[i];
    if (next == kNone) continue;
    if (next < pos) next = terms_[i]->FindNext(lower_, pos);
    while (next != kNone && InsideTag(next, pos)) next = terms_[i]->FindNext(lower_, next + 1);
    if (next != kNone && (best < 0 || next < at)) {
      best = static_cast<int>(i);
      at = next;
    }
  }
  return best;
}

void AHitHighlighter::Highlight() {
  std::string open =
      "<EM STYLE=\"color:" + ColourText(server_.Config().ForegroundColour(), "#000000") +
      ";background:" + ColourText(server_.Config().BackgroundColour(), "#ffff00") + "\">";
  static const char kClose[] = "</EM>";

  const std::string& page = page_.str();
  lower_ = lumora::Cp1252Lower(page);
  size_t marker = lower_.find("</head>");
  if (marker == kNone) marker = lower_.find("</title>");
  if (marker == kNone) marker = lower_.find("<body");
  if (marker == kNone) {
    server_.Log().LogError(__FILE__, __LINE__,
                           "Couldn't find any html tags - hit-highlighting won't be done");
    sink_.WriteText(page_);
    return;
  }
  server_.Log().LogMessage(
      __FILE__, __LINE__,
      ("Found marker: " + page.substr(0, 50) + ", " + page.substr(marker, 50)).c_str());
  sink_.WriteBytes(page.data(), marker);

  size_t pos = marker;
  next_.clear();
  for (const auto& term : terms_) next_.push_back(term->FindNext(lower_, pos));
  const int script = static_cast<int>(terms_.size()) - 1;
  for (;;) {
    size_t at = 0;
    int term = NextTerm(pos, at);
    if (term < 0) break;
    sink_.WriteBytes(page.data() + pos, at - pos);
    size_t length = terms_[term]->MatchLength(lower_, at);
    if (term != script) sink_.WriteBytes(open.data(), open.size());
    sink_.WriteBytes(page.data() + at, length);
    if (term != script) sink_.WriteBytes(kClose, sizeof kClose - 1);
    pos = at + length;
  }
  sink_.WriteText(CString(page.substr(pos)));
}
