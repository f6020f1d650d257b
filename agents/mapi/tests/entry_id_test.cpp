// The entry id codec: the worked bytes of the grammar, and what decoding
// refuses.
#include "agents/mapi/entry_id.h"

#include <gtest/gtest.h>

namespace mapi {
namespace {

const std::string kUid = "0123456789abcdef";

TEST(EntryId, EncodesTheDocumentedBytes) {
  const std::string bytes = EncodeEntryId({kUid, kEntryMessage, ".A", "m1"});
  EXPECT_EQ(bytes, std::string("\0\0\0\0", 4) + kUid + "\x05" + std::string("\x02\0", 2) + ".A" +
                       std::string("\x02\0", 2) + "m1");
  auto id = DecodeEntryId(bytes);
  ASSERT_TRUE(id);
  EXPECT_EQ(id->uid, kUid);
  EXPECT_EQ(id->kind, kEntryMessage);
  EXPECT_EQ(id->folder, ".A");
  EXPECT_EQ(id->message, "m1");
}

TEST(EntryId, DecodingRefusesWhatNamesNoPlainObject) {
  const std::string good = EncodeEntryId({kUid, kEntryMessage, "a/b", "m"});
  struct Case {
    const char* what;
    std::string bytes;
    bool ok;
  };
  const Case kCases[] = {
      {"good", good, true},
      {"flags", "\x01" + good.substr(1), false},
      {"kind 0", EncodeEntryId({kUid, 0, "", ""}), false},
      {"kind 6", EncodeEntryId({kUid, 6, "", ""}), false},
      {"store with a folder", EncodeEntryId({kUid, kEntryStore, "a", ""}), false},
      {"folder with a message", EncodeEntryId({kUid, kEntryFolder, "a", "m"}), false},
      {"message without a name", EncodeEntryId({kUid, kEntryMessage, "a", ""}), false},
      {"folder ..", EncodeEntryId({kUid, kEntryFolder, "a/..", ""}), false},
      {"folder .", EncodeEntryId({kUid, kEntryFolder, ".", ""}), false},
      {"leading /", EncodeEntryId({kUid, kEntryFolder, "/a", ""}), false},
      {"double /", EncodeEntryId({kUid, kEntryFolder, "a//b", ""}), false},
      {"trailing /", EncodeEntryId({kUid, kEntryFolder, "a/", ""}), false},
      {"NUL", EncodeEntryId({kUid, kEntryMessage, "", std::string("m\0", 2)}), false},
      {"trailing byte", good + '\0', false},
      {"empty", "", false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(DecodeEntryId(c.bytes).has_value(), c.ok);
  }
  // Every cut of a good id is refused.
  for (size_t n = 0; n < good.size(); ++n) EXPECT_FALSE(DecodeEntryId(good.substr(0, n))) << n;
}

}  // namespace
}  // namespace mapi
