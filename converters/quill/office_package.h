// Reading the parts of a zipped office package: whole small members, and
// XML members as a stream of nodes. All parts of one package draw on one
// budget of inflated bytes; a part that would pass it ends there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "converters/quill/office_text.h"

namespace quill {

class XmlReader;

class ZipPackage {
 public:
  // Takes a reference on `zip` (a GsfInfile).
  ZipPackage(void* zip, const OfficeLimits& limits);
  ~ZipPackage();
  ZipPackage(const ZipPackage&) = delete;
  ZipPackage& operator=(const ZipPackage&) = delete;

  // A member by its path ("word/document.xml", no leading '/'), up to `cap`
  // bytes; false when it is not there.
  bool Read(std::string_view path, size_t cap, std::string* out);
  // An XML member read as it inflates; null when it is not there.
  std::unique_ptr<XmlReader> OpenXml(std::string_view path);

  const OfficeLimits& limits() const { return limits_; }

 private:
  void* Open(std::string_view path);  // a GsfInput reference or null

  void* zip_;
  OfficeLimits limits_;
  uint64_t inflate_left_;
};

// Nodes of an XML part, by local names (prefixes vary between writers).
// Entities are not loaded or substituted, nothing is fetched over the
// network; nesting past the limit ends the part like an error does.
class XmlReader {
 public:
  enum Kind { kStart, kEnd, kText, kOther };

  XmlReader(void* input, uint64_t* inflate_left, int max_depth);
  ~XmlReader();
  XmlReader(const XmlReader&) = delete;
  XmlReader& operator=(const XmlReader&) = delete;

  // The next node; false at the end of the part or at an error.
  bool Next();
  Kind kind() const { return kind_; }
  // The element's local name (kStart, kEnd).
  std::string_view name() const;
  // kStart of an element with no content: no kEnd follows.
  bool empty() const;
  // The text of a kText node, UTF-8.
  std::string_view text() const;
  // An attribute of the current element by its local name, UTF-8; with
  // `in_namespace`, only one whose namespace URI holds that text.
  std::string Attribute(std::string_view local_name, std::string_view in_namespace = {}) const;

  // The callback that feeds the parser.
  int Feed(char* buffer, int length);

 private:
  void* input_;  // GsfInput
  uint64_t* inflate_left_;
  int max_depth_;
  void* reader_ = nullptr;  // xmlTextReader
  Kind kind_ = kOther;
};

// Appends UTF-8 text as Windows-1252.
void AppendUtf8(std::string* out, std::string_view utf8);

}  // namespace quill
