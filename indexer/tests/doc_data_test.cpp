// The document data record's bytes, the sorting of attributes, the summary,
// and attribute records that do not hold what their count says.
#include "indexer/doc_data.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace indexer {
namespace {

std::string Bytes(const ACDR& rec) {
  return std::string(static_cast<const char*>(rec), rec.getUsed());
}

std::string AttributeRecord(const std::vector<Attribute>& attrs) {
  ACDR rec;
  rec.writeULong(static_cast<uint32_t>(attrs.size()));
  for (const Attribute& a : attrs) {
    rec << a.name.c_str() << a.value.c_str();
    rec.writeULong(a.type);
  }
  return Bytes(rec);
}

TEST(DocData, WorkedRecordBytes) {
  const std::string bytes = BuildDocData(1, 0, "Hello world", {{"title", "T", 0}});
  static const unsigned char kExpected[] = {
      48,  0,   0,   0,                                  // u16 version, 2 pad bytes
      1,   0,   0,   0,                                  // agent type
      0,   0,   0,   0,                                  // flags
      12,  0,   0,   0,   'H', 'e', 'l', 'l', 'o', ' ',  // summary
      'w', 'o', 'r', 'l', 'd', 0,                        //
      2,   0,   0,   0,   'T', 0,   0,   0,              // title, pad
      2,   0,   0,   0,   ' ', 0,   0,   0,              // location: the blank
      2,   0,   0,   0,   ' ', 0,   0,   0,              // author
      2,   0,   0,   0,   ' ', 0,   0,   0,              // subject
      0,   0,   0,   0,                                  // no pairs
  };
  EXPECT_EQ(bytes, std::string(reinterpret_cast<const char*>(kExpected), sizeof kExpected));
}

// A record past what the index keeps (a message of a huge subject) is cut
// to fit rather than left out, which lost the document.
TEST(DocData, ARecordTooLongForTheIndexIsCutToFit) {
  const std::string huge(70000, 'w');
  std::vector<Attribute> attrs = {{"title", huge, 2}, {"subject", huge, 2}, {"location", "/m", 2}};
  for (int i = 0; i < 20; ++i) attrs.push_back({"pair" + std::to_string(i), huge, 0});
  const std::string built = BuildDocData(1, 0, "sum", attrs);
  ASSERT_LE(built.size(), kMaxDocData);
  DocRecord back;
  ASSERT_TRUE(DecodeDocRecord(built, DocRecordPart::kWhole, &back));
  EXPECT_EQ(back.title, huge.substr(0, kMaxDocDataText));
  EXPECT_EQ(back.subject, huge.substr(0, kMaxDocDataText));
  EXPECT_EQ(back.location, "/m");
  EXPECT_EQ(back.summary, "sum");
  EXPECT_FALSE(back.pairs.empty());
  EXPECT_EQ(back.pairs.front().first, "pair0");

  // A record that fits is kept whole.
  const std::string fits(20000, 'f');
  ASSERT_TRUE(
      DecodeDocRecord(BuildDocData(1, 0, "", {{"title", fits, 2}}), DocRecordPart::kWhole, &back));
  EXPECT_EQ(back.title, fits);
}

// The index stores a document's time, name and data record together in a
// few KiB: a message's huge subject is cut to fit beside its name, and its
// location stays whole.
TEST(DocData, ARecordIsCutToWhatTheIndexLeavesBesideTheName) {
  const std::string subject(100000, 's');
  const std::string location = "/home/m/Inbox " + std::string(300, 'l');
  for (const size_t name : {size_t{8}, size_t{501}, size_t{2000}}) {
    SCOPED_TRACE(name);
    const size_t room = DocDataRoom(name);
    ASSERT_LT(room, kMaxStoredRecord - name);
    const std::string built = BuildDocData(1, 0, "sum",
                                           {{"title", subject, 2},
                                            {"subject", subject, 1},
                                            {"location", location, 2},
                                            {"from", "Zed", 1}},
                                           kBlank, room);
    ASSERT_LE(built.size(), room);
    DocRecord back;
    ASSERT_TRUE(DecodeDocRecord(built, DocRecordPart::kWhole, &back));
    EXPECT_EQ(back.location, location);
    EXPECT_EQ(back.summary, "sum");
    EXPECT_GE(back.title.size(), 16u);
    EXPECT_EQ(back.title, subject.substr(0, back.title.size()));
  }
  EXPECT_EQ(DocDataRoom(kMaxStoredRecord), 0u);
}

TEST(DocData, AttributesSortIntoFieldsPairsAndIndexWords) {
  const std::vector<Attribute> attrs = {
      {"title", "First", 1},  {"size", "12", 0},   {"Title", "case differs", 2},
      {"title", "Second", 1}, {"hidden", "x", 1},  {"location", "/a/b", 2},
      {"author", "Ann", 0},   {"subject", "S", 2}, {"kind", "text", 2},
  };
  const std::string record = AttributeRecord(attrs);
  std::vector<Attribute> read;
  ASSERT_TRUE(ReadAttributesChecked(record, 9, &read));
  ASSERT_EQ(read.size(), 9u);

  const std::string built = BuildDocData(0x1f, 0, "sum", read);
  // Read back through the record encoder, as the layout it shares.
  std::vector<unsigned char> bytes(built.begin(), built.end());
  ACDR back(bytes.data(), static_cast<uint32_t>(bytes.size()));
  unsigned short version = 0;
  uint32_t type = 0, flags = 0, pairs = 0;
  CString summary, title, location, author, subject;
  back >> version;
  back.readULong(type).readULong(flags);
  back >> summary >> title >> location >> author >> subject;
  back.readULong(pairs);
  EXPECT_EQ(version, 48);
  EXPECT_EQ(type, 0x1fu);
  EXPECT_STREQ(title, "Second");  // the last of several, names compared exactly
  EXPECT_STREQ(location, "/a/b");
  EXPECT_STREQ(author, "Ann");
  EXPECT_STREQ(subject, "S");
  ASSERT_EQ(pairs, 3u);  // size, Title, kind; not "hidden" (type 1)
  static const char* const kPairs[][2] = {
      {"size", "12"}, {"Title", "case differs"}, {"kind", "text"}};
  for (const auto& p : kPairs) {
    CString name, value;
    back >> name >> value;
    EXPECT_STREQ(name, p[0]);
    EXPECT_STREQ(value, p[1]);
  }
  EXPECT_EQ(back.bytes_remaining(), 0u);

  struct Sink : AttributeSink {
    uint32_t AddAttribute(const std::string& name, const std::string& value) override {
      added.push_back(name + "=" + value);
      return 2;
    }
    std::vector<std::string> added;
  } sink;
  EXPECT_EQ(AddAttributes(read, 0x1f, &sink), 16u);
  EXPECT_EQ(sink.added, (std::vector<std::string>{"title=First", "Title=case differs",
                                                  "title=Second", "hidden=x", "location=/a/b",
                                                  "subject=S", "kind=text", "tiva=xx1f"}));
}

TEST(DocData, MalformedAttributeRecordsFailWithoutThrowing) {
  const std::string good = AttributeRecord({{"title", "T", 2}, {"location", "L", 2}});
  static const struct {
    const char* name;
    std::string record;
    uint32_t count;
  } kCases[] = {
      {"count larger than the record", good, 3},
      {"truncated", good.substr(0, good.size() - 3), 2},
      {"empty", "", 1},
      {"string length past the end", std::string("\1\0\0\0\xff\xff\xff\x7f", 8), 1},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    std::vector<Attribute> out = {{"stale", "", 0}};
    EXPECT_FALSE(ReadAttributesChecked(c.record, c.count, &out));
    EXPECT_TRUE(out.empty());
  }
  std::vector<Attribute> out;
  EXPECT_TRUE(ReadAttributesChecked(good, 2, &out));
  EXPECT_TRUE(ReadAttributesChecked(good, 0, &out));  // the count given rules
  EXPECT_TRUE(out.empty());
}

// Line ends of every platform, tabs and page breaks keep the words on
// either side apart; other control characters are dropped.
TEST(DocData, SummaryKeepsWordsApartAndDropsOtherControls) {
  const WORDENUM_VECTORS words = EnglishWordProcs();
  static const struct {
    const char* name;
    std::string text;
    std::string summary;
  } kCases[] = {
      {"plain", "Hello world", "Hello world"},
      {"line feed", "line one\nline two\n", "line one line two "},
      {"carriage return, line feed", "line one\r\nline two\r\n", "line one line two "},
      {"carriage return", "line one\rline two", "line one line two"},
      {"tab", "name\tvalue", "name value"},
      {"form feed", "page\fnext", "page next"},
      {"vertical tab", "up\vdown", "up down"},
      {"blank line", "para\n\nnext", "para  next"},
      {"line feed, carriage return", "a\n\rb", "a  b"},
      {"leading line feed", "\nx", " x"},
      {"other controls dropped",
       std::string("a\0b\x01"
                   "c\x1B",
                   7),
       "abc"},
      {"cp1252 letter", "caf\xE9", "caf\xE9"},
      {"empty", "", ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(DocSummary(c.text.data(), static_cast<uint32_t>(c.text.size()), words), c.summary);
  }
  // Blanks made of control characters count towards the 200 kept.
  const std::string long_text = std::string(150, 'a') + "\n\x01\n" + std::string(100, 'b');
  const std::string summary =
      DocSummary(long_text.data(), static_cast<uint32_t>(long_text.size()), words);
  EXPECT_EQ(summary, std::string(150, 'a') + "  " + std::string(48, 'b'));
}

}  // namespace
}  // namespace indexer
