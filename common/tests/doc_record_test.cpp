#include "common/doc_record.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Bytes(std::initializer_list<unsigned char> bytes) {
  return std::string(bytes.begin(), bytes.end());
}

// A record of one pair, its strings padded as the layout pads them.
const std::string kWorked = Bytes({
    48, 0, 0, 0,                                  // u16 version, 2 pad bytes
    7,  0, 0, 0,                                  // agent type
    0,  0, 0, 0,                                  // flags
    3,  0, 0, 0, 'h', 'i', 0,                     // summary
    0,                                            // pad
    2,  0, 0, 0, 'T', 0,   0,   0,                // title, pad
    1,  0, 0, 0, 0,   0,   0,   0,                // location "", pad
    2,  0, 0, 0, ' ', 0,   0,   0,                // author
    4,  0, 0, 0, 'S', 'u', 'b', 0,                // subject
    1,  0, 0, 0,                                  // one pair
    5,  0, 0, 0, 's', 'i', 'z', 'e', 0, 0, 0, 0,  // name, pad
    3,  0, 0, 0, '1', '2', 0,                     // value
});

DocRecord Worked() {
  DocRecord r;
  r.agent_type = 7;
  r.summary = "hi";
  r.title = "T";
  r.location = "";
  r.author = " ";
  r.subject = "Sub";
  r.pairs = {{"size", "12"}};
  return r;
}

TEST(DocRecord, WorkedBytesEncodeAndDecode) {
  EXPECT_EQ(EncodeDocRecord(Worked()), kWorked);
  DocRecord back;
  ASSERT_TRUE(DecodeDocRecord(kWorked, DocRecordPart::kWhole, &back));
  EXPECT_TRUE(back == Worked());
}

TEST(DocRecord, RoundTripsTextsUpToTheirFirstNulAndManyPairs) {
  DocRecord r = Worked();
  r.agent_type = 0xFFFFFFFF;
  r.flags = 0x01020304;
  r.summary = std::string("cut\0here", 8);
  r.title = std::string(300, '\xe9');
  r.pairs.clear();
  for (int i = 0; i < 50; ++i) r.pairs.emplace_back(std::string(i % 7, 'n'), std::to_string(i));
  DocRecord back;
  ASSERT_TRUE(DecodeDocRecord(EncodeDocRecord(r), DocRecordPart::kWhole, &back));
  r.summary = "cut";
  EXPECT_TRUE(back == r);
}

// Each reader asks for the part it needs: a record cut anywhere decodes
// exactly the parts that lie whole before the cut, never past its end.
TEST(DocRecord, ACutRecordDecodesOnlyThePartsItHoldsWhole) {
  constexpr size_t kAgentEnd = 8, kShownEnd = 33;
  for (size_t n = 0; n < kWorked.size(); ++n) {
    SCOPED_TRACE(n);
    const std::string cut = kWorked.substr(0, n);
    DocRecord r;
    EXPECT_EQ(DecodeDocRecord(cut, DocRecordPart::kAgent, &r), n >= kAgentEnd);
    EXPECT_EQ(DecodeDocRecord(cut, DocRecordPart::kShown, &r), n >= kShownEnd);
    EXPECT_FALSE(DecodeDocRecord(cut, DocRecordPart::kWhole, &r));
  }
  // A length past the end, and a pair count the bytes cannot hold.
  std::string bad = kWorked;
  bad[12] = '\x7f';
  DocRecord r;
  EXPECT_TRUE(DecodeDocRecord(bad, DocRecordPart::kAgent, &r));
  EXPECT_FALSE(DecodeDocRecord(bad, DocRecordPart::kShown, &r));
  bad = kWorked;
  bad[52] = '\xff';
  bad[53] = '\xff';
  EXPECT_FALSE(DecodeDocRecord(bad, DocRecordPart::kWhole, &r));
}

}  // namespace
