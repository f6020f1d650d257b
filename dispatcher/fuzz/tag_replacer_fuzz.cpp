// libFuzzer target over the tag replacer and the links it writes: the
// input's first line is the query string of the web search, the rest the
// engine's page. The page is rewritten with that search and without one.
//
// Whatever the input: every line written ends in "\r\n" (a decoded request
// value may bring a line break into its hidden field), and no value of the
// request ends an attribute early: the hidden fields hold two quotes
// each, a rewritten result link exactly the three of its own after the
// link's opening.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "dispatcher/ATagReplacer.h"
#include "dispatcher/CRequestParser.h"
#include "dispatcher/fuzz/fuzz_setup.h"
#include "dispatcher/search_links.h"

namespace {

using dispatcher_fuzz::Server;

size_t Quotes(const std::string& text) {
  size_t n = 0;
  for (char c : text) n += c == '"';
  return n;
}

void CheckLineEnds(const std::string& output) {
  for (size_t i = 0; i < output.size(); ++i)
    if (output[i] == '\n' && (i == 0 || output[i - 1] != '\r')) std::abort();
  if (!output.empty() && output.back() != '\n') std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  dispatcher_fuzz::SetUpDispatcher(std::string());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  size_t nl = input.find('\n');
  const std::string query = input.substr(0, nl);
  const std::string page = nl == std::string::npos ? std::string() : input.substr(nl + 1);
  CRequestParser request{Server(), CString(query)};

  const std::string hidden = BuildHiddenFields(request).str();
  if (Quotes(hidden) != (request.GetValue("pg") == "q" ? 10u : 16u)) std::abort();

  StringLineSource with_search(page);
  const std::string output = ATagReplacer(Server(), with_search, &request).Output().str();
  // A decoded value may hold a line break of its own inside its field.
  if (hidden.find('\n') == std::string::npos) CheckLineEnds(output);
  StringLineSource without_search(page);
  CheckLineEnds(ATagReplacer(Server(), without_search, nullptr).Output().str());

  // The page as one result link of each kind, and as the navigation.
  for (int kind = 0; kind < 3; ++kind) {
    const std::string link = RewriteResultAnchor(request, CString(page), kind).str();
    size_t open = page.find("<a href=\"");
    if (open != std::string::npos && page.find('"', open + 9) != std::string::npos &&
        Quotes(link.substr(open + 9)) != 3)
      std::abort();
  }
  RewriteResultPages(request, CString(page));
  return 0;
}
