// Tests of Tagsieve, the HTML parser: plain text, title, links and images of
// small pages, the records behind them, and a walk over a real HTML tree.
// Every page lies in a heap block exactly as long as the page, so the
// sanitizer catches a read past its end.
#include "tagsieve/Tagsieve.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

struct Page {
  explicit Page(const std::string& s) : bytes(s.begin(), s.end()) {}
  text Text() const {
    return bytes.empty() ? text() : text(bytes.data(), bytes.data() + bytes.size() - 1, 0);
  }
  std::vector<char> bytes;
};

std::string Str(const text& t) { return std::string(t.m_pStart, t.GetLength()); }

std::vector<std::string> Drain(UrlList* list) {
  std::vector<std::string> out;
  if (!list->bIsEmpty()) {
    list->pMoveFirst();
    while (const char* u = list->pGetNext()) out.push_back(u);
  }
  return out;
}

struct Parsed {
  std::string plain;
  std::string title;
  bool has_title = false;
  std::vector<std::string> links;
  std::vector<std::string> images;
};

// Runs the parser as the toolbar program does.
Parsed Parse(const Page& page) {
  Tagsieve parser;
  EXPECT_EQ(parser.Load(page.Text(), "http://host/page.html", 1), 0);
  Parsed out;
  char* plain = nullptr;
  EXPECT_EQ(parser.bConvertHtmlToPlainText(&plain), 1);
  out.plain = plain;
  ::operator delete(plain);
  if (char* title = parser.pMakeTitleCopy()) {
    out.has_title = true;
    out.title = title;
    ::operator delete(title);
  }
  UrlList* images = nullptr;
  UrlList* links = nullptr;
  parser.GetUrlLists(&images, &links);
  out.images = Drain(images);
  out.links = Drain(links);
  delete images;
  delete links;
  return out;
}

using Urls = std::vector<std::string>;

TEST(Tagsieve, SmallPages) {
  static const struct {
    const char* page;
    const char* plain;
    const char* title;  // null: no title
    Urls links;
    Urls images;
  } kCases[] = {
      {"", "", nullptr, {}, {}},
      {"one\n<b>two", "one two", nullptr, {}, {}},
      {"one\ttwo", "one\ttwo", nullptr, {}, {}},
      {" \r\n<p> Hello  <i>big</i>\nworld </p>\n", "Hello big world ", nullptr, {}, {}},
      {"a<br/>b<br>c", "a b c", nullptr, {}, {}},
      {"Fish &amp; chips &lt;3 &#8212;", "Fish &amp; chips &lt;3 &#8212;", nullptr, {}, {}},
      // Comments are tags: text after an inner ">" comes out as text.
      {"<!-- a > b -->x<!--y-->z", "b -->x z", nullptr, {}, {}},
      {"<script>if (a > b) f();</script>", "if (a > b) f(); ", nullptr, {}, {}},
      // Anchors: the last open one is recorded, with its text.
      {"<a href=\"x\">one <a href=\"y\">two</a></a>", "one two ", nullptr, {"y"}, {}},
      {"<a href=u>1</a><a href=u>2</a>", "1 2 ", nullptr, {"u", "u"}, {}},
      {"<a href=x></a><a href=\"\">t</a><a>t</a><a href=z>open", "t t open", nullptr, {}, {}},
      {"<a href=page.html>Go</a><img src=pic.gif alt=[Pic]>",
       "Go ",
       nullptr,
       {"page.html"},
       {"pic.gif"}},
      {"<A HREF='q'>Q</A>", "Q ", nullptr, {"'q'"}, {}},
      {"<img src=a.gif><IMG SRC=\"b.png\" ismap><img alt=x><img lowsrc=l>",
       "",
       nullptr,
       {},
       {"a.gif", "b.png"}},
      {"<td width=5><a href=u>t</a></td>", "t ", nullptr, {"u"}, {}},
      // Titles: the second wins; tags only give none; text stays untrimmed.
      {"<title>First</title><title>Second</title>", "First Second ", "Second", {}, {}},
      {"<title></title>body", "body", nullptr, {}, {}},
      {"<TITLE> A  B </TITLE>", "A B ", " A  B ", {}, {}},
      {"a > b<title>T</title>", "a > b T ", "T", {}, {}},
      // A lone double quote in running text hides every later ">" from the
      // scan, which then ends; the plain text is whole.
      {"<b>say \"hi</b><title>T</title>", "say \"hi T ", nullptr, {}, {}},
      // Inside a tag a quote hides a ">".
      {"<p title=\"a>b\">Text", "Text", nullptr, {}, {}},
      // An unterminated tag ends the text at its "<" and ends the scan.
      {"before <a href=u>x</a> <b unterminated", "before x ", nullptr, {"u"}, {}},
      {"<title>T</title>x <b", "T x ", "T", {}, {}},
      {"<title>T<b</title>", "T ", nullptr, {}, {}},
      // The end of html ends the document scan, not the image search.
      {"</html><a href=u>x</a><img src=i>", "x ", nullptr, {}, {"i"}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.page);
    const Parsed p = Parse(Page(c.page));
    EXPECT_EQ(p.plain, c.plain);
    EXPECT_EQ(p.has_title, c.title != nullptr);
    if (c.title != nullptr) {
      EXPECT_EQ(p.title, c.title);
    }
    EXPECT_EQ(p.links, c.links);
    EXPECT_EQ(p.images, c.images);
  }
}

TEST(Tagsieve, HrefWithZeroByteStaysInsideItsList) {
  // Found by the fuzzer: a zero byte inside an href splits it in the list;
  // the list still holds every byte and reading stays inside it.
  const Page page(std::string("<a href=\"a\0b\">t</a><a href=c>u</a>", 34));
  EXPECT_EQ(Parse(page).links, (Urls{"a", "b", "c"}));
}

TEST(Tagsieve, AnchorRecordsKeepTheirAttributesAndText) {
  const Page page(
      "x<a name=n href=\"h\" rel=r rev=v title=\"T t\" other=o><b>bold</b> y</a>"
      "<a href=k>second</a>");
  Tagsieve parser(page.Text(), nullptr);
  EXPECT_EQ(parser.IsScanned(), 0);
  parser.InitializeHtmlFile();
  ASSERT_EQ(parser.GetAnchors().size(), 2u);
  const tag_a& a = parser.GetAnchors()[0];
  EXPECT_EQ(Str(a.name), "n");
  EXPECT_EQ(Str(a.href), "h");
  EXPECT_EQ(Str(a.rel), "r");
  EXPECT_EQ(Str(a.rev), "v");
  EXPECT_EQ(Str(a.title), "T t");
  EXPECT_EQ(Str(a.anchor_text), "<b>bold</b> y");
  EXPECT_EQ(Str(a.tag), "<a name=n href=\"h\" rel=r rev=v title=\"T t\" other=o");
  EXPECT_EQ(Str(parser.GetAnchors()[1].anchor_text), "second");
}

TEST(Tagsieve, ImageRecords) {
  const Page page(
      "<p><img SRC=s.gif lowsrc=\"l.gif\" alt=\"[Logo]\" align=CENTER height=12px "
      "width=\"30\" border=0 hspace=-2 vspace=x usemap=#m ismap> tail <img src=t.gif>");
  Tagsieve parser(page.Text(), nullptr);
  tag_img img;
  const char* pos = parser.bGetNextImageTag(page.Text().m_pStart, img);
  ASSERT_NE(pos, nullptr);
  EXPECT_EQ(*pos, '>');
  EXPECT_EQ(Str(img.src), "s.gif");
  EXPECT_EQ(Str(img.lowsrc), "l.gif");
  EXPECT_EQ(Str(img.usemap), "#m");
  EXPECT_EQ(Str(img.alt), "[Logo]");
  EXPECT_EQ(img.align_value, ALIGN_CENTER);
  EXPECT_EQ(img.height, 12);
  EXPECT_EQ(img.width, 30);
  EXPECT_EQ(img.border, 0);
  EXPECT_EQ(img.hspace, -2);
  EXPECT_EQ(img.vspace, 0);
  EXPECT_EQ(img.ismap, 1);
  EXPECT_EQ(Str(img.tag).substr(0, 13), "<img SRC=s.gi");

  pos = parser.bGetNextImageTag(pos, img);
  ASSERT_NE(pos, nullptr);
  EXPECT_EQ(Str(img.src), "t.gif");
  EXPECT_EQ(img.height, -1);
  EXPECT_EQ(img.ismap, 0);
  EXPECT_EQ(img.align_value, ALIGN_UNKNOWN);
  EXPECT_EQ(parser.bGetNextImageTag(pos, img), nullptr);

  EXPECT_EQ(parser.bIsImageInPage(url("t.gif")), 1);
  EXPECT_EQ(parser.bIsImageInPage(url("t.gi")), 0);
  // Positions outside the page find nothing.
  const char* elsewhere = "<img src=z>";
  EXPECT_EQ(parser.bGetNextImageTag(elsewhere, img), nullptr);
  EXPECT_EQ(parser.bGetNextImageTag(nullptr, img), nullptr);
}

TEST(Tagsieve, ImageListOfImagesWithoutSrcHasABufferAndNoUrl) {
  const Page page("<img alt=x><img width=3>");
  Tagsieve parser;
  parser.Load(page.Text(), nullptr, 0);
  UrlList* images = nullptr;
  UrlList* links = nullptr;
  parser.GetUrlLists(&images, &links);
  EXPECT_EQ(parser.IsScanned(), 1);
  EXPECT_FALSE(images->bIsEmpty());
  EXPECT_EQ(images->pGetNext(), nullptr);
  EXPECT_TRUE(links->bIsEmpty());
  delete images;
  delete links;
}

TEST(Tagsieve, TagWalk) {
  const Page page("text <TABLE border=1><tr><td>cell</td></tr></table> <a href=u>x</a>");
  Tagsieve parser(page.Text(), nullptr);
  const char* start = page.Text().m_pStart;
  EXPECT_EQ(Str(parser.tFindNextTagName(start)), "TABLE");
  EXPECT_EQ(parser.nIdentifyTagType(parser.tFindNextTagName(start)), 3);
  EXPECT_EQ(parser.nIdentifyTagType(text()), 901);
  EXPECT_EQ(parser.nIdentifyTagType(text("/td")), 24);
  EXPECT_EQ(parser.nIdentifyTagName(text("/td")), 900);
  EXPECT_EQ(parser.bFindNextTagType(start, 24, 1), 1);  // </td> before <a>
  EXPECT_EQ(parser.bFindNextTagType(start, 1, 24), 0);
  EXPECT_EQ(parser.bFindNextTagType(start, 2, 22), 0);  // no img at all
  EXPECT_TRUE(parser.tFindNextTagName(start + page.bytes.size() - 3).IsEmpty());
  EXPECT_EQ(parser.bIsLanguageEnglish(), 1);
  int language = 7;
  EXPECT_EQ(parser.bLanguageOfPage(&language), 0);
  EXPECT_EQ(language, 7);
}

TEST(Tagsieve, CopiesAndReloadsAreIndependent) {
  const Page first("<title>One</title><a href=a>x</a>");
  const Page second("<title>Two</title>");
  Tagsieve parser;
  parser.Load(first.Text(), "http://one/", 1);
  const Tagsieve copy(parser);
  parser.Load(second.Text(), nullptr, 1);
  EXPECT_EQ(Str(parser.GetTitle()), "Two");
  EXPECT_TRUE(parser.GetAnchors().empty());
  EXPECT_EQ(Str(copy.GetTitle()), "One");
  EXPECT_EQ(copy.GetAnchors().size(), 1u);
  parser.Clear();
  EXPECT_EQ(parser.pMakeTitleCopy(), nullptr);
  EXPECT_EQ(parser.IsScanned(), 0);
}

// Invariants of any page's results.
void CheckSane(const Tagsieve& parser, const std::string& plain, size_t page_size) {
  EXPECT_LE(plain.size(), page_size);
  EXPECT_EQ(plain.find('<'), std::string::npos);
  EXPECT_EQ(plain.find("  "), std::string::npos);
  EXPECT_EQ(plain.find_first_of("\r\n"), std::string::npos);
  if (!plain.empty()) {
    EXPECT_NE(plain[0], ' ');
  }
  const text& page = parser.GetPage();
  for (const tag_a& a : parser.GetAnchors()) {
    EXPECT_TRUE(page.Surrounds(a.href));
    EXPECT_GT(a.href.GetLength(), 0);
  }
  if (!parser.GetTitle().IsEmpty()) {
    EXPECT_TRUE(page.Surrounds(parser.GetTitle()));
  }
}

TEST(Tagsieve, ParsesEveryPageOfThePythonDocs) {
  namespace fs = std::filesystem;
  const fs::path root = "/usr/share/doc/python3.11/html";
  ASSERT_TRUE(fs::is_directory(root))
      << root << " is missing: install the Debian package python3.11-doc "
      << "(scripts/test.sh installs it).";

  constexpr uintmax_t kMaxPage = 4u << 20;
  int pages = 0, with_text = 0, with_title = 0, with_links = 0;
  bool saw_os = false;
  for (const fs::directory_entry& e : fs::recursive_directory_iterator(root)) {
    if (!e.is_regular_file() || e.path().extension() != ".html") continue;
    if (e.file_size() > kMaxPage) continue;
    SCOPED_TRACE(e.path().string());
    std::ifstream in(e.path(), std::ios::binary);
    const Page page(std::string(std::istreambuf_iterator<char>(in), {}));
    Tagsieve parser;
    parser.Load(page.Text(), e.path().c_str(), 1);
    char* plain = nullptr;
    ASSERT_EQ(parser.bConvertHtmlToPlainText(&plain), 1);
    const std::string text_out = plain;
    ::operator delete(plain);
    CheckSane(parser, text_out, page.bytes.size());
    UrlList* images = nullptr;
    UrlList* links = nullptr;
    parser.GetUrlLists(&images, &links);
    const size_t link_count = Drain(links).size();
    EXPECT_EQ(link_count, parser.GetAnchors().size());
    Drain(images);
    delete images;
    delete links;

    ++pages;
    with_text += !text_out.empty();
    with_title += !parser.GetTitle().IsEmpty();
    with_links += link_count > 0;
    if (e.path().filename() == "os.html" && e.path().parent_path().filename() == "library") {
      saw_os = true;
      EXPECT_EQ(Str(parser.GetTitle()).rfind("os \xe2\x80\x94 Miscellaneous operating", 0), 0u);
      EXPECT_NE(text_out.find("Miscellaneous operating system interfaces"), std::string::npos);
      EXPECT_GT(link_count, 100u);
    }
  }
  EXPECT_GT(pages, 400);
  EXPECT_TRUE(saw_os);
  EXPECT_GE(with_text * 100, pages * 95);
  EXPECT_GE(with_title * 100, pages * 95);
  EXPECT_GE(with_links * 100, pages * 90);
}

}  // namespace
