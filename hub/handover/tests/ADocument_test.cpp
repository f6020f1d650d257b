// A handed-over page as the agent sees it: the key's bytes, the attribute
// record decoded entry by entry, and the text read block by block.
#include "hub/handover/ADocument.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string Hex(const void* data, size_t n) {
  static const char kDigits[] = "0123456789ABCDEF";
  const auto* p = static_cast<const unsigned char*>(data);
  std::string out;
  for (size_t i = 0; i < n; ++i) {
    if (i > 0) out += ' ';
    out += kDigits[p[i] >> 4];
    out += kDigits[p[i] & 15];
  }
  return out;
}

struct Entry {
  std::string name, value;
  int32_t type;
};

// Decodes the record as the indexer reads an agent's attribute record.
std::vector<Entry> Decode(const ADocument& doc) {
  const OBJECT_HANDLE* key;
  const unsigned char* record;
  uint32_t length;
  EXPECT_EQ(doc.GetAttributes(&key, &record, &length), 1);
  ACDR in(const_cast<unsigned char*>(record), length);
  int32_t count = 0;
  in.readLong(count);
  std::vector<Entry> entries(count);
  for (Entry& e : entries) {
    CString name, value;
    in >> name >> value;
    in.readLong(e.type);
    e.name = static_cast<const char*>(name);
    e.value = static_cast<const char*>(value);
  }
  EXPECT_EQ(in.bytes_remaining(), 0u);
  return entries;
}

std::unique_ptr<ADocument> Make(const std::string& url, const std::string& page,
                                uint32_t* text_length = nullptr) {
  uint32_t size = static_cast<uint32_t>(page.size());
  auto doc = std::make_unique<ADocument>(
      CString(url.c_str()), reinterpret_cast<const unsigned char*>(page.data()), &size, 77);
  if (text_length != nullptr) *text_length = size;
  return doc;
}

TEST(ADocument, KeyIsTheLengthWordAndTheUrlWithItsZero) {
  auto doc = Make("http://a/", "<p>x</p>");
  EXPECT_EQ(Hex(doc->Key(), 4 + doc->Key()->size), "0A 00 00 00 68 74 74 70 3A 2F 2F 61 2F 00");
  // Equal lengths, different bytes: different keys.
  auto other = Make("http://b/", "<p>x</p>");
  EXPECT_FALSE(ADocument::SameKey(doc->Key(), other->Key()));
  EXPECT_TRUE(ADocument::SameKey(doc->Key(), Make("http://a/", "")->Key()));
}

TEST(ADocument, RecordHoldsTheEightEntriesOfAPage) {
  const std::string page =
      "<html><head><title>Fixed page</title></head><body>Hello "
      "<img src=\"http://www.example.com/a.gif\"> <img src=\"b.png\"> "
      "<a href=\"http://other.org/\">there</a></body></html>";
  uint32_t text_length = 0;
  auto doc = Make("http://www.example.com/dir/p.html", page, &text_length);
  EXPECT_EQ(text_length, doc->TextLength());
  EXPECT_GT(text_length, 0u);
  const std::string url = "http://www.example.com/dir/p.html";
  const std::vector<Entry> expected = {
      {"title", "Fixed page", 2},
      {"subject", "Fixed page", 2},
      {"url", url, 1},
      {"location", url, 2},
      {"image", "http://www.example.com/a.gif b.png ", 1},
      {"link", "http://other.org/ ", 1},
      {"host", "www.example.com", 1},
      {"domain", "com", 1},
  };
  const std::vector<Entry> got = Decode(*doc);
  ASSERT_EQ(got.size(), 8u);
  for (size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(expected[i].name);
    EXPECT_EQ(got[i].name, expected[i].name);
    EXPECT_EQ(got[i].value, expected[i].value);
    EXPECT_EQ(got[i].type, expected[i].type);
  }
  // The encoder's bytes: count, then "title" as length word, bytes, zero.
  const OBJECT_HANDLE* key;
  const unsigned char* record;
  uint32_t length;
  doc->GetAttributes(&key, &record, &length);
  EXPECT_EQ(Hex(record, 18), "08 00 00 00 06 00 00 00 74 69 74 6C 65 00 00 00 0B 00");
}

TEST(ADocument, HostAndDomainOnlyForServerUrls) {
  const struct {
    const char* url;
    const char* host;
    const char* domain;
  } kCases[] = {
      {"file:///home/u/page.html", "", ""},
      {"https://news.example.org:8080/a?b", "news.example.org:8080", "org"},
      {"ftp://ftp.example.net/pub/", "ftp.example.net", "net"},
      {"about:blank", "", ""},
      {"http://localhost/", "localhost", "localhost"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.url);
    const std::vector<Entry> got = Decode(*Make(c.url, "<title>T</title>text"));
    ASSERT_EQ(got.size(), 8u);
    EXPECT_EQ(got[6].value, c.host);
    EXPECT_EQ(got[7].value, c.domain);
    EXPECT_EQ(got[0].value, "T");
  }
}

TEST(ADocument, ReadBlockEndsWithTheBlockThatExhaustsTheText) {
  const struct {
    const char* what;
    size_t text;
    std::vector<std::pair<uint32_t, int>> reads;  // bytes read, result
  } kCases[] = {
      {"empty page", 0, {{0, kDocTextEnded}, {0, kDocTextEnded}}},
      {"exactly one block", 4096, {{4096, kDocTextEnded}, {0, kDocTextEnded}}},
      {"one byte more", 4097, {{4096, kDocMoreText}, {1, kDocTextEnded}}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    uint32_t length = 0;
    auto doc = Make("http://a/", std::string(c.text, 'w'), &length);
    EXPECT_EQ(length, c.text);
    std::string read;
    for (const auto& [bytes, result] : c.reads) {
      unsigned char block[4096];
      uint32_t n = 99;
      EXPECT_EQ(doc->ReadBlock(block, sizeof block, &n), result);
      EXPECT_EQ(n, bytes);
      read.append(reinterpret_cast<char*>(block), n);
    }
    EXPECT_EQ(read, std::string(c.text, 'w'));
  }
}

}  // namespace
