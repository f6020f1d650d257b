// Outside text through the page-content parsers: cache header texts,
// document-information pages and URLs.
#include <cstddef>
#include <cstdint>
#include <string>

#include "hub/contentsource/CPCContentNavIContent.h"
#include "hub/contentsource/cache_lookup.h"
#include "hub/contentsource/url_rules.h"
#include "platform/testing/fuzz_root.h"

// The local server's port is read from the settings: never the user's own.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  lumora::testing::UseFuzzRoot("hub_cache_headers");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const LONG kind = ContentKindFromHeaders(text);
  if (kind < 0 || kind > 30) __builtin_trap();
  const std::string name = CPCContentNavIContent::CacheFileNameFromInfoPage(text);
  if (name.size() > text.size()) __builtin_trap();
  const std::string url = text.substr(0, text.find('\0'));
  CString document;
  GetDocumentURLFromResultURL(url.c_str(), &document);
  FileURLToPath(url.c_str());
  IsHtmlFileName(url.c_str());
  return 0;
}
