// libFuzzer target over the application library's readers of outside input:
// the query syntax (both forms, with dates), the expansion helpers that edit
// query texts, URL form decoding, object strings and the character folding.
// The first byte picks the reader; the rest is its input, cut into parts at
// each byte 0x01 where a reader takes several texts.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "applib/AAgentDocHandle.h"
#include "applib/AParseQuery.h"
#include "applib/CCgiText.h"
#include "applib/char_tables.h"
#include "common/query_date.h"
#include "common/query_syntax.h"

namespace {

class Fields : public AFieldLookup {
 public:
  int32_t FieldCode(std::string_view name) const override {
    if (name == "title") return 1;
    if (name == "host") return -1;
    return 0;
  }
};

std::vector<std::string> Parts(const std::string& input, size_t n) {
  std::vector<std::string> parts(n);
  size_t part = 0;
  for (char c : input) {
    if (c == '\x01' && part + 1 < n) {
      ++part;
    } else {
      parts[part] += c;
    }
  }
  return parts;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string input(reinterpret_cast<const char*>(data) + 1, size - 1);
  const AParseQuery parser;
  const Fields fields;
  switch (data[0] % 5) {
    case 0: {
      CString expression, ranking;
      parser.ParseSimple(input, expression, ranking, fields);
      lumora::QuerySyntax::AnyOfWords(ranking.str());
      lumora::QuerySyntax::AnyOfWords(input);
      break;
    }
    case 1: {
      const std::vector<std::string> p = Parts(input, 4);
      CString expression, ranking, start(p[2]), end(p[3]);
      parser.ParseComplex(p[0], p[1], expression, ranking, start, end, fields);
      break;
    }
    case 2: {
      const CString decoded = CCgiText::GetDecodedText(input);
      if (std::strlen(decoded) != static_cast<size_t>(decoded.GetLength())) __builtin_trap();
      const CString encoded = CCgiText::GetEncodedText(decoded);
      if (!decoded.IsEmpty() && CCgiText::GetDecodedText(encoded).str() != decoded.str())
        __builtin_trap();
      break;
    }
    case 3: {
      const AAgentDocHandle handle{CString(input)};
      // The size word never claims more data than the text holds.
      const uint64_t claimed = handle.handle()->size;
      if (claimed != 0 && 16 + 2 * claimed > input.size()) __builtin_trap();
      const AAgentDocHandle copy(handle);
      (void)copy;
      break;
    }
    case 4: {
      lumora::QueryDate date;
      lumora::ReadQueryDate(input, lumora::DateOrder::kDayMonthYear, &date);
      const unsigned target_size = input.empty() ? 0 : static_cast<uint8_t>(input[0]) % 16;
      std::vector<char> target(target_size);
      const std::string source = input.size() > 1 ? input.substr(1) : "";
      __ctype8_to_ascii(source.c_str(), target.data(), target_size);
      break;
    }
  }
  return 0;
}
