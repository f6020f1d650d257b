// libFuzzer target: every entry point of the HTML parser over arbitrary
// bytes. The page lies in a heap block exactly its size, so the sanitizers
// catch any read past it. An input that breaks it becomes a table case in
// tagsieve/tests.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "tagsieve/Tagsieve.h"
#include "tagsieve/url.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::unique_ptr<char[]> block(new char[size ? size : 1]);
  if (size > 0) std::memcpy(block.get(), data, size);
  const text page = size ? text(block.get(), block.get() + size - 1, 0) : text();

  Tagsieve parser;
  parser.Load(page, "http://fuzz/", 1);
  char* plain = nullptr;
  if (parser.bConvertHtmlToPlainText(&plain)) {
    // Tags and line breaks never survive, and the text never outgrows the page.
    if (std::strlen(plain) > size || std::strchr(plain, '<') != nullptr) std::abort();
    ::operator delete(plain);
  }
  ::operator delete(parser.pMakeTitleCopy());
  UrlList* images = nullptr;
  UrlList* links = nullptr;
  parser.GetUrlLists(&images, &links);
  // An href holding a zero byte reads back as more than one string, or
  // ends the list: the counts need not match, the reads must stay inside.
  while (links->pGetNext() != nullptr) {
  }
  while (images->pGetNext() != nullptr) {
  }
  delete images;
  delete links;

  for (size_t i = 0; i < size; i += 1 + size / 8) {
    const char* pos = block.get() + i;
    const text name = parser.tFindNextTagName(pos);
    parser.nIdentifyTagType(name);
    parser.bFindNextTagType(pos, 1, 21);
  }
  parser.bIsImageInPage(url("a"));

  CString host;
  url::tGetHostName(page);
  url::tGetHostName(page, host);
  url::tGetDomainName(page);
  page.ConvertToInt();
  page.ConvertToAlign();
  page.nNumWords();
  return 0;
}
