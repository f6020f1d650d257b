// Pages from the template; see AHtml.h for the format and the passes.
#include "dispatcher/AHtml.h"

#include <array>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "applib/CCgiText.h"
#include "dispatcher/CKEMDecoder.h"
#include "dispatcher/CRequestParser.h"
#include "dispatcher/page_files.h"
#include "dispatcher/request_file.h"
#include "dispatcher/server_context.h"
#include "dispatcher/strings.h"
#include "platform/cp1252.h"
#include "platform/net/html_escape.h"
#include "platform/view/view_server.h"

namespace {

constexpr unsigned char kEnd = 0x80;
constexpr unsigned char kBaseTag = 0x81, kServerUrl = 0x82, kInstallUrl = 0x83, kImagesUrl = 0x84,
                        kOtherUrl = 0x85, kSection3 = 0x86, kSection2 = 0x87, kService = 0x88,
                        kSection7 = 0x89, kBodySplit = 0x8B, kMatches = 0x8C, kLinkApp = 0x8D,
                        kLinkQuick = 0x8E, kLocation = 0x8F, kSummary = 0x90, kSummary25 = 0x91,
                        kSize = 0x92, kDate = 0x93, kObjectString = 0x95, kScore = 0x96,
                        kNumber = 0x97, kNumber3 = 0x98, kTitle = 0x99, kTitle25 = 0x9A,
                        kExtra = 0x9B, kPrevOpen = 0x9C, kPrevClose = 0x9D, kPageOpen = 0x9E,
                        kPageClose = 0x9F, kNextOpen = 0xA0, kNextClose = 0xA1, kNavLink = 0xA2,
                        kNavNumber = 0xA3, kNavPlain = 0xA4, kTip = 0xA6, kCounted = 0xA7,
                        kIgnored = 0xA8, kIgnoredOpen = 0xA9, kIgnoredClose = 0xAA,
                        kNavigation = 0xAB, kFmtOpen = 0xAC, kFmtClose = 0xAD,
                        kServiceNumber = 0xAE, kPartnersUrl = 0xAF, kDefaultUrl = 0xB0,
                        kViewUrl = 0xB1, kQueryText = 0xB2, kPageKind = 0xB3;

bool High(char c) { return static_cast<unsigned char>(c) >= 0x80; }

// A control byte other than tab and line ends: never text a page may carry
// (an escape sequence, a bell from a name), so it is shown as U+FFFD.
bool IsControl(char c) {
  const auto b = static_cast<unsigned char>(c);
  return (b < 0x20 && c != '\t' && c != '\n' && c != '\r') || b == 0x7F;
}
constexpr char kReplacementReference[] = "&#65533;";

// A location as a person reads it. Message stores name their folders as the
// Windows design joined them, "Store\\Folder" with "\\"; on this system
// folders are shown with "/", one between two names. File paths (which
// begin with "/" and may hold a "\\" in a name) and URLs stay as they are.
CString DisplayLocation(const CResult& result) {
  const std::string& location = result.location.str();
  if (result.kind != CResult::kLocal || result.browsable || location.empty() ||
      location[0] == '/') {
    return result.location;
  }
  std::string shown;
  for (char c : location) {
    if (c == '\\') c = '/';
    if (c == '/' && !shown.empty() && shown.back() == '/') continue;
    shown += c;
  }
  return CString(shown);
}

std::string InstallUrl(std::string app) {
  if (!app.empty() && app.back() == '/') app.pop_back();
  return "file://" + app;
}

std::string OtherUrl() {
  std::string file = DefaultPageFilename();
  size_t slash = file.rfind('/');
  return "file://" + file.substr(0, slash + 1);
}

// A character reference for a byte from 0x80; an unassigned byte keeps its
// own value.
void AppendReference(std::string& out, unsigned char c) {
  const uint32_t unicode = lumora::Cp1252ToUnicode(c);
  out += "&#" + std::to_string(unicode != 0 ? unicode : c) + ";";
}

std::string Number(long long v) { return std::to_string(v); }

// The text from `pos` up to the next byte `stop` (0: any byte from 0x80),
// leaving pos on that byte (or at the end).
std::string ScanTo(const std::string& text, size_t& pos, unsigned char stop) {
  size_t start = pos;
  while (pos < text.size()) {
    unsigned char c = static_cast<unsigned char>(text[pos]);
    if (c == 0 || (stop == 0 ? c >= 0x80 : c == stop)) break;
    ++pos;
  }
  return text.substr(start, pos - start);
}

}  // namespace

// The sections after static expansion, and where they were loaded for:
// the template's path and the data folder its file URLs name.
struct AHtmlTemplate {
  std::string place;
  std::array<std::string, AHtml::kSections> sections;
};

namespace {

std::string TemplatePlace(ServerContext& server) {
  return server.Config().AppPath() + "Template.htm\n" + DefaultPageFilename();
}

std::shared_ptr<const AHtmlTemplate> CurrentTemplate(ServerContext& server) {
  AHtml::LoadTemplate(server);
  return server.WithPageTemplate([](const std::shared_ptr<const AHtmlTemplate>& t) { return t; });
}

}  // namespace

AHtml::AHtml(ServerContext& server, const CRequestParser* request)
    : server_(server), request_(request), template_(CurrentTemplate(server)) {}

AHtml::AHtml(ServerContext& server, unsigned string_id, bool framed, const CRequestParser* request)
    : AHtml(server, request) {
  if (framed) AddHead();
  AddMessage(string_id);
  if (framed) EndPage();
}

AHtml::AHtml(ServerContext& server, const CString& text, bool framed, const CRequestParser* request)
    : AHtml(server, request) {
  if (framed) AddHead();
  AddMessageText(text);
  if (framed) EndPage();
}

const std::string& AHtml::Section(int n) const {
  static const std::string empty;
  if (n < 1 || n > kSections || !template_) return empty;
  return template_->sections[n - 1];
}

void AHtml::LoadTemplate(ServerContext& server) {
  std::string place = TemplatePlace(server);
  server.WithPageTemplate([&](std::shared_ptr<const AHtmlTemplate>& current) {
    if (current && current->place == place) return;
    // Whatever happens below, this place is not read again.
    auto t = std::make_shared<AHtmlTemplate>();
    t->place = place;
    current = t;
    std::ifstream in(place.substr(0, place.find('\n')), std::ios::binary);
    if (!in) {
      server.Log().LogError(__FILE__, __LINE__, LoadDispatcherString(211));
      return;
    }
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
      server.Log().LogError(__FILE__, __LINE__, "Error reading the page template");
      return;
    }
    ExpandTemplate(bytes, *t, server.Config().AppPath());
  });
}

void AHtml::ReadTemplate(ServerContext& server, const std::string& bytes) {
  auto t = std::make_shared<AHtmlTemplate>();
  t->place = TemplatePlace(server);
  ExpandTemplate(bytes, *t, server.Config().AppPath());
  server.WithPageTemplate(
      [&t](std::shared_ptr<const AHtmlTemplate>& current) { current = std::move(t); });
}

void AHtml::ExpandTemplate(const std::string& bytes, AHtmlTemplate& t, const std::string& app) {
  const std::string install = InstallUrl(app);
  std::string base_tag = "<BASE HREF=\"" + install + "/\">";
  size_t pos = 0;
  for (int s = 0; s < kSections && pos < bytes.size(); ++s) {
    size_t end = bytes.find(static_cast<char>(kEnd), pos);
    if (end == std::string::npos) end = bytes.size();
    std::string raw = bytes.substr(pos, end - pos);
    pos = end + 1;
    size_t zero = raw.find('\0');
    if (zero != std::string::npos) raw.resize(zero);
    std::string out;
    for (char ch : raw) {
      switch (static_cast<unsigned char>(ch)) {
        case kBaseTag:
          out += base_tag;
          break;
        case kInstallUrl:
          out += install + "/";
          break;
        case kImagesUrl:
          out += install + "/Images/";
          break;
        case kOtherUrl:
          out += OtherUrl();
          break;
        case kSection3:
          out += t.sections[2];
          break;
        case kSection2:
          out += t.sections[1];
          break;
        case kSection7:
          out += t.sections[6];
          break;
        case kPartnersUrl:
          out += "file://" + TechPartnersFilename();
          break;
        case kDefaultUrl:
          out += "file://" + DefaultPageFilename();
          break;
        default:
          out += ch;
          break;
      }
    }
    t.sections[s] = std::move(out);
  }
}

CString AHtml::ServerUrl(ServerContext& server) {
  return CString("http://127.0.0.1:") + CString(Number(server.Config().Port())) + "/?";
}

CString AHtml::ProtectHigh(const CString& text) {
  std::string out;
  for (char c : text.str()) {
    if (High(c))
      AppendReference(out, static_cast<unsigned char>(c));
    else
      out += c;
  }
  return CString(std::move(out));
}

CString AHtml::HtmlEscape(const CString& text) {
  std::string out;
  for (char c : lumora::HtmlEscape(text.str())) {
    if (High(c))
      AppendReference(out, static_cast<unsigned char>(c));
    else if (IsControl(c))
      out += kReplacementReference;
    else
      out += c;
  }
  return CString(std::move(out));
}

void AHtml::AddHead() { page_ += Section(1).c_str(); }

void AHtml::AddMessage(unsigned string_id, const char* arg1, const char* arg2) {
  CString text = LoadDispatcherString(string_id);
  if (arg1) text.Replace("%1", arg1);
  if (arg2) text.Replace("%2", arg2);
  AddMessageText(text);
}

void AHtml::AddMessageText(const CString& text) {
  const std::string& body = Section(15);
  size_t pos = 0;
  std::string before = ScanTo(body, pos, 0);
  page_ += before.c_str();
  page_ += ProtectHigh(text);
  if (pos < body.size()) page_ += CString(body.substr(pos));
  page_ = ExpandServiceBlocks(page_);
}

void AHtml::AddResultsHead(const CKEMDecoder& decoder) {
  const std::string& body = Section(8);
  size_t split = body.find(static_cast<char>(kBodySplit));
  CResult empty(CResult::kWeb, 0);
  page_ += FormatBlock(body.substr(0, split), decoder, empty);
}

void AHtml::AddResultsTail(const CKEMDecoder& decoder) {
  const std::string& body = Section(8);
  size_t split = body.find(static_cast<char>(kBodySplit));
  CResult empty(CResult::kWeb, 0);
  if (split != std::string::npos) page_ += FormatBlock(body.substr(split + 1), decoder, empty);
  page_ = ExpandServiceBlocks(page_);
}

void AHtml::AddResultEntry(const CResult& result) {
  if (!request_) return;
  int kind = result.kind == CResult::kLocal ? 0 : result.kind == CResult::kWeb ? 1 : 2;
  CString letter = server_.Config().ResultFormat(kind);
  CKEMDecoder empty(CResult::kLocal, false);
  page_ += FormatBlock(Section(letter == "c" ? 10 : 9), empty, result);
}

void AHtml::AddSection(int section) { page_ += ExpandServiceBlocks(CString(Section(section))); }

void AHtml::EndPage() {
  page_ = ExpandServiceBlocks(page_);
  page_ += "</body></html>\r\n";
}

void AHtml::AddOfflinePage() {
  AddHead();
  page_ += Section(14).c_str();
  EndPage();
}

void AHtml::AddConnectPage(bool connected) {
  AddHead();
  AddMessage(connected ? kStrConnected : kStrNotConnected);
  EndPage();
}

CString AHtml::TakeText() {
  // Whatever is taken has been through the service pass, so no piece of a
  // page leaves with a placeholder byte in it (a results page sends its
  // head long before its end).
  CString text = ExpandServiceBlocks(page_);
  page_.Empty();
  return text;
}

CString AHtml::ExpandServiceBlocks(const CString& text) const {
  bool web = false;
  if (request_) {
    auto service = server_.Config().FindService(static_cast<uint32_t>(request_->Service()), false);
    web = service && service->Type() != kServiceLocal;
  }
  std::string url = ServerUrl(server_).str();
  const std::string view_url =
      "http://127.0.0.1:" + std::to_string(lumora::view::ViewPortForLinks()) + "/";
  std::string svc;
  if (request_ && request_->Service() > 0) {
    svc = Number(request_->Service());
  } else {
    // The selected space, unless it is a web space with no host to ask:
    // then the forms search the first local space of the tree that is
    // switched on (one whose agent is not installed finds nothing) instead.
    uint32_t selected = server_.Config().WithTree([](AFolderTree& tree) {
      auto local = [](ALink* link) {
        auto* service = dynamic_cast<ASearchService*>(link);
        return service && service->Type() == kServiceLocal && service->LINKActive();
      };
      auto searchable = [](ALink* link) {
        auto* service = dynamic_cast<ASearchService*>(link);
        return service && service->Type() != kServiceLocal && !service->HostServer().IsEmpty();
      };
      ALink* link = tree.FindSelected();
      if (link && (local(link) || searchable(link))) return link->LINKIndex();
      for (uint32_t i = 1; ALink* node = tree.FindIndex(i); ++i)
        if (local(node)) return node->LINKIndex();
      return link ? link->LINKIndex() : 0u;
    });
    if (selected) svc = Number(selected);
  }
  // The search form shows the query searched.
  const std::string query =
      request_ ? ProtectHigh(HtmlEscape(request_->GetValue("q", true))).str() : std::string();
  // The search form searches as the query was searched: Boolean ("aq")
  // or simple.
  const std::string page_kind = request_ && request_->GetValue("pg") == "aq" ? "aq" : "q";
  // The service block itself holds no 0x88; other placeholders in it drop.
  auto copy = [&url, &svc, &view_url, &query, &page_kind](const std::string& in, std::string& out,
                                                          const std::string* service) {
    for (char c : in) {
      unsigned char b = static_cast<unsigned char>(c);
      if (b < 0x80)
        out += c;
      else if (b == kServerUrl)
        out += url;
      else if (b == kViewUrl)
        out += view_url;
      else if (b == kServiceNumber)
        out += svc;
      else if (b == kQueryText)
        out += query;
      else if (b == kPageKind)
        out += page_kind;
      else if (b == kService && service)
        for (char s : *service) {
          unsigned char sb = static_cast<unsigned char>(s);
          if (sb < 0x80)
            out += s;
          else if (sb == kServerUrl)
            out += url;
          else if (sb == kServiceNumber)
            out += svc;
        }
    }
  };
  std::string out;
  copy(text.str(), out, &Section(web ? 5 : 6));
  return CString(std::move(out));
}

CString AHtml::ResultLink(const CResult& result, bool app) const {
  bool url_result = result.kind != CResult::kLocal || result.browsable;
  CString link = ServerUrl(server_) + "req=r&rnum=" + CString(Number(result.number)) +
                 "&svc=" + request_->GetValue("svc");
  if (url_result) {
    link += "&url=" + CCgiText::GetEncodedText(result.location) + "&q=" + request_->GetValue("q") +
            "&r=" + request_->GetValue("r") + "&pg=" + request_->GetValue("pg");
  } else {
    link += CString("&launch=") + (app ? "app" : "quick") + "&oid=" + result.objectString;
  }
  // An offline page links local documents to request files for the
  // launcher; a file that cannot be made leaves the ordinary link.
  if (request_->HasValue("offline") && result.kind == CResult::kLocal &&
      result.location.Left(7) != "http://" && server_.RequestFiles().OfflineFilesAllowed()) {
    RequestFileNamer& files = server_.RequestFiles();
    CString file = url_result || !app
                       ? files.Write(app ? kRequestShow : kRequestQuickView, link + "&offline=")
                       : files.Write(kRequestLaunch, result.objectString);
    if (!file.IsEmpty()) return HtmlEscape("file://" + file);
  }
  return HtmlEscape(link);
}

CString AHtml::FormatBlock(const std::string& block, const CKEMDecoder& decoder,
                           const CResult& result) const {
  return FormatBlockIn(block, decoder, result, 0);
}

// A block being formatted (FormatBlock): what the functions of its
// markers read, and the text they write. A conditional marker's function
// moves `pos` past the text it leaves out.
struct AHtmlBlock {
  const AHtml& html;
  const CRequestParser& request;
  const std::string& block;
  const CKEMDecoder& decoder;
  const CResult& result;
  unsigned nesting;
  size_t pos = 0;
  std::string out;

  bool Local() const { return result.kind == CResult::kLocal; }
  bool News() const { return result.kind == CResult::kNews; }
  std::string Link(bool app) const { return html.ResultLink(result, app).str(); }
  // Section 12 for a local result that is not a web page.
  std::string Extra() const {
    if (!Local() || result.browsable || (nesting & AHtml::kInExtra)) return std::string();
    return html.FormatBlockIn(html.Section(12), decoder, result, nesting | AHtml::kInExtra).str();
  }
  std::string Navigation() const {
    if (nesting & AHtml::kInNavigation) return std::string();
    return html.BuildNavigationIn(decoder, nesting | AHtml::kInNavigation).str();
  }
  // Leaves out the text up to the byte `close` and that byte.
  void SkipPast(unsigned char close) {
    ScanTo(block, pos, close);
    if (pos < block.size()) ++pos;
  }
};

namespace {

void Matches(AHtmlBlock& b) { b.out += AHtml::HtmlEscape(b.decoder.HeaderValue("M")).str(); }
void LinkApp(AHtmlBlock& b) { b.out += b.Link(true); }
void LinkQuick(AHtmlBlock& b) { b.out += b.Link(false); }

void Location(AHtmlBlock& b) {
  CString location = DisplayLocation(b.result);
  if (location.GetLength() >= 76) location = location.Left(75) + "...";
  b.out += AHtml::HtmlEscape(location).str();
}

void Summary(AHtmlBlock& b) {
  if (!b.News()) b.out += AHtml::HtmlEscape(b.result.abstract).str();
}
void Summary25(AHtmlBlock& b) {
  if (!b.News()) b.out += AHtml::HtmlEscape(b.result.abstract.Left(25)).str();
}
void Size(AHtmlBlock& b) {
  if (!b.News()) b.out += Number(b.result.size);
}
void Date(AHtmlBlock& b) { b.out += AHtml::HtmlEscape(b.result.date).str(); }
void ObjectString(AHtmlBlock& b) {
  if (b.Local()) b.out += AHtml::HtmlEscape(b.result.objectString).str();
}
void Score(AHtmlBlock& b) {
  if (b.Local()) b.out += Number(b.result.score);
}
void ResultNumber(AHtmlBlock& b) { b.out += Number(b.result.number); }
void ResultNumber3(AHtmlBlock& b) {
  char text[16];
  std::snprintf(text, sizeof text, "%3u", static_cast<unsigned>(b.result.number));
  b.out += text;
}

CString Title(const CResult& result) {
  return result.title.IsEmpty() ? LoadDispatcherString(kStrNoTitle) : result.title;
}
void FullTitle(AHtmlBlock& b) { b.out += AHtml::HtmlEscape(Title(b.result)).str(); }
void Title25(AHtmlBlock& b) { b.out += AHtml::HtmlEscape(Title(b.result).Left(25)).str(); }

void Extra(AHtmlBlock& b) { b.out += b.Extra(); }
void Tip(AHtmlBlock& b) { b.out += b.html.BuildTip().str(); }

// The query's list of counted words, or of ignored ones.
CString WordList(const AHtmlBlock& b, bool counted_words) {
  CString counted, ignored;
  b.html.GetWordLists(b.decoder, counted, ignored);
  return counted_words ? counted : ignored;
}
void Counted(AHtmlBlock& b) { b.out += WordList(b, true).str(); }
void Ignored(AHtmlBlock& b) { b.out += WordList(b, false).str(); }
// The text up to kIgnoredClose shows only with ignored words to list.
void IgnoredOpen(AHtmlBlock& b) {
  if (WordList(b, false).IsEmpty()) b.SkipPast(kIgnoredClose);
}
// The text up to kFmtClose is left out of pages asked for with fmt=n.
void FmtOpen(AHtmlBlock& b) {
  if (b.request.GetValue("fmt") == "n") b.SkipPast(kFmtClose);
}
void BlockEnd(AHtmlBlock&) {}
void Navigation(AHtmlBlock& b) { b.out += b.Navigation(); }

struct BlockMarker {
  unsigned char byte;
  void (*format)(AHtmlBlock& b);
};

// The result placeholders. Other bytes from 0x80 stay for the navigation
// walk and the service pass.
constexpr BlockMarker kBlockMarkers[] = {
    {kMatches, Matches},
    {kLinkApp, LinkApp},
    {kLinkQuick, LinkQuick},
    {kLocation, Location},
    {kSummary, Summary},
    {kSummary25, Summary25},
    {kSize, Size},
    {kDate, Date},
    {kObjectString, ObjectString},
    {kScore, Score},
    {kNumber, ResultNumber},
    {kNumber3, ResultNumber3},
    {kTitle, FullTitle},
    {kTitle25, Title25},
    {kExtra, Extra},
    {kTip, Tip},
    {kCounted, Counted},
    {kIgnored, Ignored},
    {kIgnoredOpen, IgnoredOpen},
    {kIgnoredClose, BlockEnd},
    {kFmtOpen, FmtOpen},
    {kFmtClose, BlockEnd},
    {kNavigation, Navigation},
};

// null for text and for bytes that no marker claims.
const BlockMarker* BlockMarkerOf(char c) {
  for (const BlockMarker& marker : kBlockMarkers) {
    if (static_cast<unsigned char>(c) == marker.byte) return &marker;
  }
  return nullptr;
}

}  // namespace

CString AHtml::FormatBlockIn(const std::string& block, const CKEMDecoder& decoder,
                             const CResult& result, unsigned nesting) const {
  if (!request_) return CString();
  AHtmlBlock b{*this, *request_, block, decoder, result, nesting, 0, std::string()};
  while (b.pos < block.size()) {
    const char c = block[b.pos++];
    if (const BlockMarker* marker = BlockMarkerOf(c))
      marker->format(b);
    else
      b.out += c;
  }
  return CString(std::move(b.out));
}

void AHtml::GetWordLists(const CKEMDecoder& decoder, CString& counted, CString& ignored) const {
  counted = LoadDispatcherString(kStrWordCount);
  ignored = LoadDispatcherString(kStrIgnored);
  for (const CKeyword& k : decoder.Keywords()) {
    CString item = HtmlEscape(k.word) + ": " + HtmlEscape(k.count) + "; ";
    (k.used ? counted : ignored) += item;
  }
  int n = counted.GetLength();
  if (n >= 2 && counted[n - 2] == ';') counted.SetAt(n - 2, ' ');
  n = ignored.GetLength();
  if (n >= 2 && ignored[n - 2] == ';')
    ignored.SetAt(n - 2, ' ');
  else
    ignored.Empty();
}

CString AHtml::BuildTip() const {
  const unsigned pick = server_.PickTip(kTipCount);
  const std::string& block = Section(4);
  size_t pos = 0;
  std::string out = ScanTo(block, pos, 0);
  out += ProtectHigh(LoadDispatcherString(kStrFirstTip + pick)).str();
  if (pos < block.size()) out += block.substr(pos + 1);
  return CString(std::move(out));
}

CString AHtml::BuildNavigation(const CKEMDecoder& decoder) const {
  return BuildNavigationIn(decoder, kInNavigation);
}

CString AHtml::BuildNavigationIn(const CKEMDecoder& decoder, unsigned nesting) const {
  if (!request_) return CString();
  long long matches = LeadingNumber(decoder.HeaderValue("M"));
  CString range = decoder.HeaderValue("I");
  int dash = range.Find('-');
  if (dash < 0) {
    server_.Log().LogMessage(__FILE__, __LINE__, "Range separator not found");
    return CString();
  }
  long long first = LeadingNumber(range.Left(dash));
  long long last = LeadingNumber(range.Mid(dash + 1));
  if (first <= 0 || last <= 0) {
    server_.Log().LogMessage(__FILE__, __LINE__, CString("Invalid range: ") + range);
    return CString();
  }
  long long per = server_.Config().NumResults();
  long long max = server_.Config().MaxResults();
  if (per <= 0 || matches <= 0) return CString();
  long long pages = (matches - 1) / per + 1;
  long long current = (first - 1) / per + 1;
  if (pages < 2) return CString();
  if (matches > max) pages = max / per + (max % per ? 1 : 0);
  if (pages > 20) pages = 20;

  CResult empty(CResult::kLocal, 0);
  std::string block = FormatBlockIn(Section(11), decoder, empty, nesting).str();
  std::string out;
  size_t pos = 0;
  auto inner = [&](unsigned char close) {
    ++pos;
    std::string text = ScanTo(block, pos, close);
    if (pos < block.size()) ++pos;
    return text;
  };
  while (pos < block.size()) {
    unsigned char b = static_cast<unsigned char>(block[pos]);
    if (b < 0x80 || b == kServerUrl) {
      out += block[pos++];
    } else if (b == kPrevOpen) {
      std::string text = inner(kPrevClose);
      if (current > 1)
        out +=
            BuildNavigationLink(text, static_cast<int>(current - 1), static_cast<int>(per), false)
                .str();
    } else if (b == kPageOpen) {
      std::string text = inner(kPageClose);
      for (long long i = 1; i <= pages; ++i)
        out += BuildNavigationLink(text, static_cast<int>(i), static_cast<int>(per), i == current)
                   .str();
    } else if (b == kNextOpen) {
      std::string text = inner(kNextClose);
      if (current < pages)
        out +=
            BuildNavigationLink(text, static_cast<int>(current + 1), static_cast<int>(per), false)
                .str();
    } else {
      ++pos;
    }
  }
  return CString(std::move(out));
}

CString AHtml::BuildNavigationLink(const std::string& block, int page, int per,
                                   bool current) const {
  if (!request_) return CString();
  CString link = ServerUrl(server_) + request_->PassThrough();
  if (!request_->PassThrough().IsEmpty()) link += "&";
  link += "stq=" + CString(Number(static_cast<long long>(page - 1) * per));
  if (request_->HasValue("offline")) {
    CString file = server_.RequestFiles().Write(kRequestShow, link + "&offline=");
    if (!file.IsEmpty()) link = "file://" + file;
  }
  std::string escaped = HtmlEscape(link).str();
  std::string number = Number(page);
  std::string out;
  for (char c : block) {
    unsigned char b = static_cast<unsigned char>(c);
    if (b < 0x80 || b == kServerUrl)
      out += c;
    else if (b == kNavLink)
      out += escaped;
    else if (b == kNavNumber)
      out += current ? "<b>" + number + "</b>" : number;
    else if (b == kNavPlain)
      out += number;
  }
  return CString(std::move(out));
}
