// An attribute record past the command block, cut to fit it: the longest
// values cut at a blank, the rest of the record as the agent wrote it.
#include "converters/quill/attribute_fit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/ACDR.h"
#include "common/agent_attributes.h"
#include "converters/quill/QuillBlock.h"

namespace quill {
namespace {

std::string Record(const std::vector<AgentAttribute>& attributes, uint32_t count) {
  ACDR record;
  record.writeULong(count);
  for (const AgentAttribute& a : attributes) {
    record << a.name.c_str() << a.value.c_str();
    record.writeULong(a.type);
  }
  return std::string(static_cast<const char*>(record), record.getUsed());
}

std::string Words(const char* word, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += std::string(word) + std::to_string(i) + " ";
  return out;
}

// A mailbox message's record, its subject twice (subject, title) and 20,000
// words long: the long values are cut to one length at a word's end, using
// the block; the short ones, the names, types and order stay.
TEST(AttributeFit, ALongSubjectIsCutAtAWordToFitTheBlock) {
  const std::string subject = Words("longword", 20000);
  const std::vector<AgentAttribute> in = {{"subject", subject, 1},
                                          {"title", subject, 2},
                                          {"location", "/home/m/Inbox", 2},
                                          {"from", "Zed <zed@example.org>", 1}};
  std::string fitted;
  ASSERT_TRUE(FitAttributeRecord(Record(in, 4), 4, kDataSize, &fitted));
  ASSERT_LE(fitted.size(), kDataSize);
  EXPECT_GT(fitted.size(), kDataSize - 64);
  const std::vector<AgentAttribute> out = ReadAttributeRecord(fitted, 4);
  ASSERT_EQ(out.size(), in.size());
  for (size_t i = 0; i < in.size(); ++i) {
    SCOPED_TRACE(in[i].name);
    EXPECT_EQ(out[i].name, in[i].name);
    EXPECT_EQ(out[i].type, in[i].type);
  }
  EXPECT_EQ(out[2].value, in[2].value);
  EXPECT_EQ(out[3].value, in[3].value);
  EXPECT_EQ(out[0].value, out[1].value);
  ASSERT_GT(out[0].value.size(), 30000u);
  EXPECT_EQ(subject.compare(0, out[0].value.size() + 1, out[0].value + " "), 0)
      << "cut inside a word";
}

// A value without blanks is cut at the length; a record whose names alone
// pass the room, or that holds fewer attributes than its count, is refused.
TEST(AttributeFit, AWordlessValueIsCutAtTheLengthAndWhatCannotFitIsRefused) {
  std::string fitted;
  const std::string solid(200000, 'x');
  ASSERT_TRUE(FitAttributeRecord(Record({{"body", solid, 1}}, 1), 1, 1000, &fitted));
  const std::vector<AgentAttribute> out = ReadAttributeRecord(fitted, 1);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].value, solid.substr(0, out[0].value.size()));
  EXPECT_GT(out[0].value.size(), 950u);
  EXPECT_LE(fitted.size(), 1000u);

  std::vector<AgentAttribute> many;
  for (int i = 0; i < 100; ++i) many.push_back({"name" + std::to_string(i), "v", 0});
  EXPECT_FALSE(FitAttributeRecord(Record(many, 100), 100, 1000, &fitted));
  EXPECT_FALSE(FitAttributeRecord(Record({{"a", "b", 0}}, 1), 2, 1000, &fitted));
}

}  // namespace
}  // namespace quill
