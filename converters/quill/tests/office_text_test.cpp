#include "converters/quill/office_text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "converters/quill/tests/office_fixtures.h"
#include "platform/coding.h"
#include "platform/testing/test_root.h"

namespace quill {
namespace {

using namespace std::string_literals;
using testing::Fixture;
using testing::Sorted;
using testing::Words;

std::vector<std::string> Split(const std::string& words) { return Words(words); }

// The fixtures give exactly the words of the sources they were made from
// (make_fixtures.sh): no note numbers, no field instructions, no master
// placeholders.
TEST(office_text, FixturesGiveTheirSourcesWords) {
  const std::string letter =
      "Harbour letter Dear Mrs Quenby Thank you for the caf\xE9 visit on Tuesday Marzipan "
      "tortoise footnote Please read the harbour gazette today Kind regards Olwen";
  const std::string ledger =
      "Ledger Tally zanzibarite crates 1234 plum barrels 3.5 second sheet quayside";
  std::string slides;
  for (const char* n : {"one", "two", "three", "four", "five", "six", "seven", "eight", "nine",
                        "ten", "eleven", "twelve"}) {
    slides += "Slide "s + n + " heading Lantern " + n + " body ";
  }
  static const struct {
    const char* file;
    DocumentFormat format;
    const std::string& words;
    bool ordered;
  } kCases[] = {
      {"letter.doc", DocumentFormat::kWord, letter, false},
      {"letter.docx", DocumentFormat::kWordXml, letter, false},
      {"letter.odt", DocumentFormat::kOdfText, letter, false},
      {"ledger.xls", DocumentFormat::kExcel, ledger, false},
      {"ledger.xlsx", DocumentFormat::kExcelXml, ledger, false},
      {"ledger.ods", DocumentFormat::kOdfSpreadsheet, ledger, false},
      {"slides.ppt", DocumentFormat::kPowerPoint, slides, true},
      {"slides.pptx", DocumentFormat::kPowerPointXml, slides, true},
      {"slides.odp", DocumentFormat::kOdfPresentation, slides, true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.file);
    const std::string bytes = Fixture(c.file);
    ASSERT_FALSE(bytes.empty());
    const Extraction x = ExtractOffice(bytes);
    EXPECT_STREQ(FormatName(x.format), FormatName(c.format));
    if (c.ordered) {
      EXPECT_EQ(Words(x.text), Split(c.words)) << x.text;
    } else {
      EXPECT_EQ(Sorted(Words(x.text)), Sorted(Split(c.words))) << x.text;
    }
  }
}

// Over 8 KB of shared strings: the record runs on into CONTINUE records,
// strings split across two of them; every string comes out whole.
TEST(office_text, ManySharedStringsComeOutWhole) {
  const Extraction x = ExtractOffice(Fixture("manystrings.xls"));
  std::string expected = "Many\r\n";
  for (int i = 1; i <= 600; ++i) {
    expected += (i % 7 == 0 ? "entr\xE9"
                              "e"s
                            : "string"s) +
                " number " + std::to_string(i) + " of the many distinct strings\r\n";
  }
  EXPECT_EQ(x.text, expected);
}

// --- binary Excel records -------------------------------------------------

std::string Rec(uint16_t type, const std::string& data) {
  std::string r;
  lumora::PutFixed16(&r, type);
  lumora::PutFixed16(&r, static_cast<uint16_t>(data.size()));
  return r + data;
}
std::string U16(uint16_t v) {
  std::string s;
  lumora::PutFixed16(&s, v);
  return s;
}
std::string U32(uint32_t v) {
  std::string s;
  lumora::PutFixed32(&s, v);
  return s;
}
const std::string kCell = U16(0) + U16(0) + U16(15);  // row, column, format
const std::string kBof = Rec(0x0809, U16(0x0600) + U16(0x0005));

TEST(office_text, BiffRecordsGiveSheetNamesAndCells) {
  double three_and_a_half = 3.5;
  uint64_t bits;
  std::memcpy(&bits, &three_and_a_half, sizeof bits);
  std::string number;
  lumora::PutFixed64(&number, bits);
  const std::string sst =
      // Three strings; the first splits after "ab" and goes on 16-bit.
      Rec(0x00FC, U32(3) + U32(3) + U16(6) + "\x00"s + "ab") +
      // Its rest after a fresh flags byte, then a rich string whose run
      // data splits across the next record without one.
      Rec(0x003C, "\x01"s +
                      "c\0\xAC\x20"
                      "e\0f\0"s +
                      U16(2) + "\x08"s + U16(1) + "xy" + "\1\0"s) +
      Rec(0x003C, "\2\0"s + U16(1) + "\x00"s + "z");
  static const struct {
    const char* name;
    std::string stream;
    std::string text;
  } kCases[] = {
      {"shared strings run on",
       kBof + sst + Rec(0x00FD, kCell + U32(2)) + Rec(0x00FD, kCell + U32(0)) +
           Rec(0x00FD, kCell + U32(1)) + Rec(0x00FD, kCell + U32(3)),
       "z\r\nabc\x80"
       "ef\r\nxy\r\n"},
      {"names and numbers",
       kBof + Rec(0x0085, U32(0) + "\0\0"s + "\x09\x00"s + "Sheet one") +
           Rec(0x0204, kCell + U16(2) + "\x01"s + "h\0\xE9\0"s) + Rec(0x0203, kCell + number) +
           Rec(0x027E, kCell + U32(1234u << 2 | 2)) + Rec(0x027E, kCell + U32(1234u << 2 | 3)) +
           Rec(0x00BD, U16(0) + U16(0) + U16(15) + U32(7u << 2 | 2) + U16(15) +
                           U32(static_cast<uint32_t>(-8) << 2 | 2) + U16(1)),
       "Sheet one\r\nh\xE9\r\n3.5\r\n1234\r\n12.34\r\n7\r\n-8\r\n"},
      {"encrypted", kBof + Rec(0x002F, U16(1)) + Rec(0x0204, kCell + U16(1) + "\0x"s), ""},
      {"not BIFF8", Rec(0x0809, U16(0x0500) + U16(5)) + Rec(0x0204, kCell + U16(1) + "\0x"s), ""},
      {"record past the end",
       kBof + Rec(0x0204, kCell + U16(1) + "\0x"s) + U16(0x0204) + U16(100) + "abc", "x\r\n"},
      {"string count past its record", kBof + Rec(0x0204, kCell + U16(900) + "\0x"s), ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(BiffText(c.stream, OfficeLimits()), c.text);
  }
}

// --- binary Word piece table ----------------------------------------------

struct Piece {
  std::string bytes;  // Windows-1252, or UTF-16LE when wide
  bool wide;
};

std::string Wide(const std::u16string& s) {
  std::string out;
  for (char16_t c : s) lumora::PutFixed16(&out, c);
  return out;
}

// "WordDocument" with the pieces' text at 1024, and the table stream.
std::pair<std::string, std::string> WordStreams(const std::vector<Piece>& pieces,
                                                uint16_t flags = 0, uint16_t nfib = 193,
                                                size_t extra_piece_offset = 0) {
  std::string word;
  lumora::PutFixed16(&word, 0xA5EC);
  lumora::PutFixed16(&word, nfib);
  word.resize(10);
  lumora::PutFixed16(&word, flags);
  word.resize(32);
  lumora::PutFixed16(&word, 14);
  word.resize(word.size() + 28);
  lumora::PutFixed16(&word, 22);
  word.resize(word.size() + 88);
  lumora::PutFixed16(&word, 34);
  const size_t pairs = word.size();
  word.resize(1024);
  std::string cps, pcds;
  uint32_t cp = 0;
  for (const Piece& p : pieces) {
    lumora::PutFixed32(&cps, cp);
    cp += static_cast<uint32_t>(p.wide ? p.bytes.size() / 2 : p.bytes.size());
    const uint32_t at = static_cast<uint32_t>(word.size() + extra_piece_offset);
    pcds += U16(0) + U32(p.wide ? at : (at * 2) | 0x40000000) + U16(0);
    word += p.bytes;
  }
  lumora::PutFixed32(&cps, cp);
  const std::string clx = "\x01"s + U16(2) + "ab" + "\x02"s +
                          U32(static_cast<uint32_t>(cps.size() + pcds.size())) + cps + pcds;
  const std::string table = "0123" + clx;
  char* pair = word.data() + pairs + 33 * 8;
  lumora::EncodeFixed32(pair, 4);
  lumora::EncodeFixed32(pair + 4, static_cast<uint32_t>(clx.size()));
  return {word, table};
}

TEST(office_text, WordPieceTableText) {
  const std::vector<Piece> kMixed = {{"caf\xE9 ", false}, {Wide(u"\u20ACx\r"), true}};
  static const struct {
    const char* name;
    std::vector<Piece> pieces;
    uint16_t flags;
    uint16_t nfib;
    std::string text;
  } kCases[] = {
      {"8-bit and 16-bit pieces", kMixed, 0, 193, "caf\xE9 \x80x\r\n"},
      {"field result kept",
       {{"a \x13 HYPERLINK \"u\" \x14link\x15 b\r", false}},
       0,
       193,
       "a link b\r\n"},
      {"nested fields",
       {{"\x13 IF \x13 PAGE \x14 1\x15 = 1 \x14result\x15.", false}},
       0,
       193,
       "result."},
      {"field without result", {{"x\x13 TOC \x15y", false}}, 0, 193, "xy"},
      {"control characters",
       {{"\x02note\x07"
         "cell\x0B\x1Ehy\x1Fph\x01\x0C",
         false}},
       0,
       193,
       "note\r\ncell\r\n-hyph\r\n"},
      {"table stream 1", kMixed, 0x0200, 193, "caf\xE9 \x80x\r\n"},
      {"encrypted", kMixed, 0x0100, 193, ""},
      {"Word 95", kMixed, 0, 104, ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const auto [word, table] = WordStreams(c.pieces, c.flags, c.nfib);
    const bool one = (c.flags & 0x0200) != 0;
    EXPECT_EQ(WordText(word, one ? "" : table, one ? table : "", OfficeLimits()), c.text);
  }
  // A piece past the stream ends the text.
  const auto [word, table] = WordStreams({{"kept", false}, {"gone", false}}, 0, 193);
  EXPECT_EQ(WordText(word.substr(0, word.size() - 2), table, "", OfficeLimits()), "kept");
  // So does a piece table past its stream.
  EXPECT_EQ(WordText(word, table.substr(0, table.size() - 1), "", OfficeLimits()), "");
}

// --- binary PowerPoint records ----------------------------------------------

std::string PptRec(uint16_t version, uint16_t type, const std::string& body) {
  return U16(version) + U16(type) + U32(static_cast<uint32_t>(body.size())) + body;
}
std::string Container(uint16_t type, const std::string& body, uint16_t instance = 0) {
  return PptRec(static_cast<uint16_t>(instance << 4 | 0xF), type, body);
}
std::string Chars(const std::u16string& s) { return PptRec(0, 0x0FA0, Wide(s)); }
std::string Bytes(const std::string& s) { return PptRec(0, 0x0FA8, s); }

TEST(office_text, PowerPointSlidesTextInOrder) {
  const std::string persist = PptRec(0, 0x03F3, std::string(20, '\0'));
  const std::string document = Container(
      0x03E8,
      Container(0x0FF0, persist + Chars(u"Title one\r2nd line") + persist + Bytes("Title tw\xF6"),
                0) +
          Container(0x0FF0, persist + Chars(u"master text"), 1) +
          Container(0x0FF0, persist + Chars(u"notes text"), 2));
  const std::string shapes = Container(0xF002, Container(0xF00D, Chars(u"box one")));
  const std::string stream = document + Container(0x03F8, Chars(u"Click to edit")) +
                             Container(0x03EE, shapes) + Container(0x03F0, Chars(u"a note")) +
                             Container(0x03EE, Container(0xF00D, Bytes("box two")));
  EXPECT_EQ(PptText(stream, "", OfficeLimits()),
            "Title one\r\n2nd line\r\nbox one\r\nTitle tw\xF6\r\nbox two\r\n");

  // Too deep, or a record past its container: what came before stays.
  std::string deep = Chars(u"deep");
  for (int i = 0; i < 100; ++i) deep = Container(0xF00D, deep);
  std::string cut = Container(0x03EE, Chars(u"kept")) + Container(0x03EE, Chars(u"lost"));
  cut.resize(cut.size() - 1);
  EXPECT_EQ(PptText(Container(0x03EE, deep), "", OfficeLimits()), "");
  EXPECT_EQ(PptText(cut, "", OfficeLimits()), "kept\r\n");
}

// The current slides through the edits: in the slide list's order, and
// not the copies a later edit replaced.
TEST(office_text, PowerPointFollowsTheEditsToTheCurrentSlides) {
  const auto persist = [](uint32_t id) {
    return PptRec(0, 0x03F3, U32(id) + std::string(16, '\0'));
  };
  const std::string document = Container(
      0x03E8, Container(0x0FF0, persist(3) + Chars(u"first") + persist(2) + Chars(u"second"), 0));
  // Stream: old slide 3, slide 2, document, new slide 3, then the edits.
  std::string stream = Container(0x03EE, Chars(u"stale"));
  const uint32_t slide2 = static_cast<uint32_t>(stream.size());
  stream += Container(0x03EE, Chars(u"two"));
  const uint32_t doc = static_cast<uint32_t>(stream.size());
  stream += document;
  const uint32_t slide3 = static_cast<uint32_t>(stream.size());
  stream += Container(0x03EE, Chars(u"three"));
  const auto edit = [&](uint32_t previous, uint32_t directory) {
    return PptRec(0, 0x0FF5, U32(0) + U32(0) + U32(previous) + U32(directory) + U32(1));
  };
  // The first edit knew ids 1-3, slide 3 at the start; the second moves 3.
  const uint32_t dir1 = static_cast<uint32_t>(stream.size());
  stream += PptRec(0, 0x1772, U32(3u << 20 | 1) + U32(doc) + U32(slide2) + U32(0));
  const uint32_t edit1 = static_cast<uint32_t>(stream.size());
  stream += edit(0, dir1);
  const uint32_t dir2 = static_cast<uint32_t>(stream.size());
  stream += PptRec(0, 0x1772, U32(1u << 20 | 3) + U32(slide3));
  const uint32_t edit2 = static_cast<uint32_t>(stream.size());
  stream += edit(edit1, dir2);
  const std::string user = PptRec(0, 0x0FF6, U32(20) + U32(0xE391C05F) + U32(edit2));
  EXPECT_EQ(PptText(stream, user, OfficeLimits()), "first\r\nthree\r\nsecond\r\ntwo\r\n");
  // Edits that cannot be followed: the slides in stream order.
  EXPECT_EQ(PptText(stream, user.substr(0, 12), OfficeLimits()),
            "first\r\nstale\r\nsecond\r\ntwo\r\nthree\r\n");
}

// --- zipped XML -----------------------------------------------------------

TEST(office_text, WordXmlDropsInstructionsDeletionsAndFallbacks) {
  const std::string docx = testing::DocxOf(
      "<w:p><w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText>HYPERLINK "
      "\"x\"</w:instrText></w:r><w:r><w:t xml:space=\"preserve\">shown </w:t></w:r><w:r>"
      "<w:delText>gone</w:delText></w:r><mc:AlternateContent><mc:Choice><w:r><w:t>once</w:t>"
      "</w:r></mc:Choice><mc:Fallback><w:r><w:t>twice</w:t></w:r></mc:Fallback>"
      "</mc:AlternateContent><w:r><w:tab/><w:t>a</w:t><w:br/><w:t>b</w:t></w:r></w:p>");
  const Extraction x = ExtractOffice(docx);
  EXPECT_EQ(x.format, DocumentFormat::kWordXml);
  EXPECT_EQ(x.text, "shown once\ta\r\nb\r\n");
}

TEST(office_text, OpenDocumentSpacesTabsBreaksAndWhatIsNotText) {
  const std::string content =
      "<?xml version=\"1.0\"?><office:document-content "
      "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
      "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
      "xmlns:draw=\"urn:oasis:names:tc:opendocument:xmlns:drawing:1.0\" "
      "xmlns:presentation=\"urn:oasis:names:tc:opendocument:xmlns:presentation:1.0\">"
      "<office:body><office:presentation><draw:page><draw:frame><draw:text-box>"
      "<text:h>T\xC3\xAEtle</text:h><text:p>a<text:s text:c=\"3\"/>b<text:s/>c<text:tab/>d"
      "<text:line-break/>e<text:s text:c=\"99999999\"/>f</text:p>"
      "<text:tracked-changes><text:p>deleted</text:p></text:tracked-changes>"
      "</draw:text-box></draw:frame><presentation:notes><draw:frame><draw:text-box><text:p>"
      "speaker</text:p></draw:text-box></draw:frame></presentation:notes></draw:page>"
      "</office:presentation></office:body></office:document-content>";
  const Extraction x = ExtractOffice(testing::MakeZip(
      {{"mimetype", "application/vnd.oasis.opendocument.presentation"}, {"content.xml", content}}));
  EXPECT_EQ(x.format, DocumentFormat::kOdfPresentation);
  EXPECT_EQ(x.text, "T\xEEtle\r\na   b c\td\r\ne" + std::string(64, ' ') + "f\r\n");
  // Another kind of package, or none.
  EXPECT_EQ(ExtractOffice(
                testing::MakeZip({{"mimetype", "application/epub+zip"}, {"content.xml", content}}))
                .format,
            DocumentFormat::kUnknown);
}

// An XML part that inflates past the bound gives its text up to the bound.
TEST(office_text, InflatingPastTheBoundEndsTheText) {
  std::string body;
  for (int i = 0; i < 20000; ++i) {
    body += "<w:p><w:r><w:t>word" + std::to_string(i) + "</w:t></w:r></w:p>";
  }
  const std::string docx = testing::DocxOf(body);
  const std::string full = ExtractOffice(docx).text;
  ASSERT_NE(full.find("word19999\r\n"), std::string::npos);
  OfficeLimits limits;
  limits.inflated_bytes = 64 << 10;
  const Extraction x = ExtractOffice(docx, limits);
  EXPECT_EQ(x.format, DocumentFormat::kWordXml);
  EXPECT_GT(x.text.size(), 5000u);
  EXPECT_LT(x.text.size(), full.size() / 4);
  EXPECT_EQ(full.substr(0, x.text.size()), x.text);
}

// An external entity naming a file pulls nothing in; nor does a parameter
// entity or a DTD named outside.
TEST(office_text, ExternalEntitiesPullNothingIn) {
  const std::string secret = lumora::testing::TestRoot() + "/secret.txt";
  std::ofstream(secret) << "leakedword";
  const std::string dtd = lumora::testing::TestRoot() + "/outside.dtd";
  std::ofstream(dtd) << "<!ENTITY y \"leakedword\">";
  const std::string kDoctypes[] = {
      "<!DOCTYPE w:document [<!ENTITY x SYSTEM \"file://" + secret + "\">]>",
      "<!DOCTYPE w:document [<!ENTITY % p SYSTEM \"file://" + dtd + "\"> %p; <!ENTITY x \"\">]>",
      "<!DOCTYPE w:document SYSTEM \"file://" + dtd + "\">",
  };
  for (const std::string& doctype : kDoctypes) {
    SCOPED_TRACE(doctype);
    const Extraction x = ExtractOffice(
        testing::DocxOf("<w:p><w:r><w:t>before &x; &y; after</w:t></w:r></w:p>", doctype));
    EXPECT_EQ(x.text.find("leakedword"), std::string::npos) << x.text;
  }
  const Extraction plain = ExtractOffice(
      testing::DocxOf("<w:p><w:r><w:t>before &x; after</w:t></w:r></w:p>", kDoctypes[0]));
  EXPECT_NE(plain.text.find("before"), std::string::npos) << plain.text;
}

}  // namespace
}  // namespace quill
