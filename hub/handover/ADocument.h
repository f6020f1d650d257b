// ADocument: one page handed over to the bar agent: its key, its plain text,
// its attribute record and the position from which the agent reads next.
//
// Key (the OBJECT_HANDLE the agent stores for the page):
//   u32 n = URL length + 1, little-endian
//   n bytes: the URL and its terminating zero
// Two keys are equal when their length words and all n bytes are.
//
// Attribute record, written once by the record encoder (ACDR):
//   long 8
//   8 x { string name, string value, long type }:
//     "title"    page title (empty without one)      2
//     "subject"  page title again                    2
//     "url"      page URL                            1
//     "location" page URL                            2
//     "image"    every image URL, each + one blank   1
//     "link"     every link URL, each + one blank    1
//     "host"     host of a Web, FTP, Gopher or news URL, else empty   1
//     "domain"   domain of such a URL, else empty    1
// Type 2 attributes go into the indexed document's data record too, type 1
// ones are only indexed. The peer reads these names, types and this order.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "common/ACDR.h"
#include "common/agent_contract.h"
#include "platform/mfc/CObject.h"
#include "platform/mfc/CString.h"

// ReadBlock's results.
constexpr int kDocMoreText = 0;
constexpr int kDocTextEnded = -9;

class ADocument : public CObject {
 public:
  // Parses `size` bytes of the page at `page` (read only here) and builds
  // the text, the record and the key; *size becomes the text's length.
  // Throws CUserException when the page cannot be parsed.
  ADocument(const CString& url, const unsigned char* page, uint32_t* size, uint32_t time);
  ~ADocument() override;
  ADocument(const ADocument&) = delete;
  ADocument& operator=(const ADocument&) = delete;

  // The key, the record's bytes and the bytes the encoder wrote. Always 1.
  int GetAttributes(const OBJECT_HANDLE** key, const unsigned char** record,
                    uint32_t* record_length) const;

  // Copies the next at most block_size bytes of text to block and moves on;
  // kDocTextEnded once the text is exhausted after this block (also when
  // nothing was left), else kDocMoreText.
  int ReadBlock(unsigned char* block, uint32_t block_size, uint32_t* bytes_read);

  const OBJECT_HANDLE* Key() const { return reinterpret_cast<const OBJECT_HANDLE*>(key_.data()); }
  uint32_t Time() const { return time_; }
  uint32_t TextLength() const { return text_length_; }

  static bool SameKey(const OBJECT_HANDLE* a, const OBJECT_HANDLE* b);

 private:
  void ParseHTML(const CString& url, const unsigned char* page, uint32_t size);

  ACDR attributes_;
  uint32_t time_;
  uint32_t text_length_ = 0;
  uint32_t read_position_ = 0;
  std::vector<uint32_t> key_;  // length word and bytes, word-aligned
  struct FreeText {
    void operator()(char* p) const { ::operator delete(p); }
  };
  std::unique_ptr<char, FreeText> text_;  // from the HTML parser, zero-terminated
};
