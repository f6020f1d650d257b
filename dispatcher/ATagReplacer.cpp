// Engine pages made to work through the local server; see ATagReplacer.h.
#include "dispatcher/ATagReplacer.h"

#include "dispatcher/AHtml.h"
#include "dispatcher/CRequestParser.h"
#include "dispatcher/page_files.h"
#include "dispatcher/search_links.h"
#include "dispatcher/server_context.h"
#include "platform/mfc/CException.h"

namespace {

constexpr char kMarkerOpen[] = "<!-- TIV ";
constexpr char kMarkerClose[] = " -->";
constexpr size_t kMarkerOpenLength = sizeof kMarkerOpen - 1;
constexpr size_t kMarkerCloseLength = sizeof kMarkerClose - 1;

// Marker names in the order they are compared; the numbers below index it.
const char* const kMarkerNames[] = {
    "1",           "2", "3", "end", "begincut", "endcut", "beginresultpages", "endresultpages",
    "insertfooter"};
enum MarkerNumber {
  kLink0 = 0,
  kLink1 = 1,
  kLink2 = 2,
  kEnd = 3,
  kBeginCut = 4,
  kEndCut = 5,
  kBeginResultPages = 6,
  kEndResultPages = 7,
  kInsertFooter = 8,
};

constexpr char kBodyHandler[] =
    " onLoad=\"if (top.location != self.location) {top.location = self.location}\"";

constexpr const char* kAreas[] = {
    "<AREA SHAPE=RECT COORDS=\"378,33,420,51\" HREF=\"/\" ALT=Home>",
    "<AREA SHAPE=RECT COORDS=\"511,33,540,52\" HREF=\"/lm/content/help.htm\" ALT=Help>",
    "<AREA SHAPE=RECT COORDS=\"544,33,594,52\" HREF=\"/lm/content/questions.htm\" ALT=Feedback>",
};

// The product has no feedback address to give.
constexpr char kFeedbackAddress[] = "";

std::string AreaLink(ServerContext& server, int area) {
  switch (area) {
    case 0:
      return AHtml::HtmlEscape("file://" + DefaultPageFilename()).str();
    case 1:
      return AHtml::HtmlEscape(AHtml::ServerUrl(server) + "req=h").str();
    default:
      return std::string("mailto:") + kFeedbackAddress;
  }
}

}  // namespace

ATagReplacer::ATagReplacer(ServerContext& server, LineSource& stream, const CRequestParser* search)
    : server_(server), stream_(stream), search_(search) {
  try {
    CString line;
    while (stream_.ReadString(line)) {
      if (line.IsEmpty()) continue;
      std::string out = RewriteMarkers(line.str());
      if (!form_done_) RewriteLine(out);
      output_ += CString(std::move(out));
      output_ += "\r\n";
    }
  } catch (const CException& e) {
    server_.Log().LogError(__FILE__, __LINE__, e.what());
  }
}

ATagReplacer::Marker ATagReplacer::FindMarker(const std::string& text, size_t from) {
  Marker marker;
  for (size_t pos = from;;) {
    size_t start = text.find(kMarkerOpen, pos);
    if (start == std::string::npos) return marker;
    size_t name = start + kMarkerOpenLength;
    size_t close = text.find(kMarkerClose, name);
    if (close == std::string::npos) {
      server_.Log().LogMessage(__FILE__, __LINE__, ("Unmatched TIV Tag comment: " + text).c_str());
      return marker;
    }
    std::string_view found = std::string_view(text).substr(name, close - name);
    for (int i = 0; i <= kInsertFooter; ++i) {
      if (found == kMarkerNames[i]) {
        marker.start = start;
        marker.end = close + kMarkerCloseLength;
        marker.number = i;
        return marker;
      }
    }
    // An unknown name stays as text; a later marker still counts.
    pos = name;
  }
}

std::string ATagReplacer::Collect(std::string& line, size_t& pos, int awaited) {
  std::string collected;
  for (;;) {
    Marker marker = FindMarker(line, pos);
    if (marker.number < 0) {
      collected.append(line, pos, std::string::npos);
      CString next;
      bool more = stream_.ReadString(next);
      line = next.str();
      pos = 0;
      if (!more) return collected;
      continue;
    }
    collected.append(line, pos, marker.start - pos);
    pos = marker.end;
    if (marker.number == awaited) return collected;
  }
}

std::string ATagReplacer::RewriteMarkers(std::string line) {
  std::string out;
  size_t pos = 0;
  for (;;) {
    Marker marker = FindMarker(line, pos);
    if (marker.number < 0) break;
    out.append(line, pos, marker.start - pos);
    pos = marker.end;
    switch (marker.number) {
      case kLink0:
      case kLink1:
      case kLink2:
        if (search_) {
          std::string part = Collect(line, pos, kEnd);
          out += RewriteResultAnchor(*search_, CString(std::move(part)), marker.number).str();
        }
        break;
      case kBeginCut:
        Collect(line, pos, kEndCut);
        break;
      case kBeginResultPages:
        if (search_) {
          std::string part = Collect(line, pos, kEndResultPages);
          out += RewriteResultPages(*search_, CString(std::move(part))).str();
        }
        break;
      case kInsertFooter:
        out += Footer();
        break;
      default:  // an end marker met alone
        break;
    }
  }
  out.append(line, pos, std::string::npos);
  return out;
}

void ATagReplacer::RewriteLine(std::string& line) {
  size_t body = line.find("<body ");
  if (body != std::string::npos) {
    size_t close = line.find('>', body);
    if (close != std::string::npos) line.insert(close, kBodyHandler);
  }

  for (int i = 0; i < 3; ++i) {
    std::string_view area = kAreas[i];
    size_t at = line.find(area);
    if (at == std::string::npos) continue;
    size_t value = area.find("HREF=\"") + 6;
    size_t value_end = area.find('"', value);
    line.replace(at + value, value_end - value, AreaLink(server_, i));
  }

  size_t form = line.find("<FORM ");
  if (form == std::string::npos) return;
  size_t action = line.find("action=", form);
  if (action == std::string::npos) return;
  // Only a quoted action value is replaced; any other form stays as it is.
  size_t quote = action + 7;
  while (quote < line.size() && line[quote] == ' ') ++quote;
  if (quote >= line.size() || line[quote] != '"') return;
  size_t value_end = line.find('"', quote + 1);
  if (value_end == std::string::npos) return;
  CString url = AHtml::ServerUrl(server_);
  url = url.Left(url.GetLength() - 1);
  line.replace(quote + 1, value_end - quote - 1, url.str());
  value_end = quote + 1 + url.GetLength();
  form_done_ = true;
  if (!search_) return;
  size_t close = line.find('>', value_end + 1);
  if (close != std::string::npos) line.insert(close + 1, BuildHiddenFields(*search_).str());
}

const std::string& ATagReplacer::Footer() {
  if (!footer_made_) {
    AHtml page(server_);  // no request: a 0x88 gives the local service block
    footer_ = page.ExpandServiceBlocks(CString(page.Section(5))).str() +
              page.ExpandServiceBlocks(CString(page.Section(7))).str();
    footer_made_ = true;
  }
  return footer_;
}
