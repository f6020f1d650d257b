// libFuzzer target over what result display reads from outside: a fetched
// page whose in-page anchors are pointed at the local server (the input's
// first line is the request's query string, the rest the page), and the
// same bytes as a request file.
//
// Whatever the input: the rewrite adds no quote to the page (the query goes
// in escaped), keeps every byte of the page in order, and a request file's
// text holds no zero byte and fits in the file.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "applib/request_file_codec.h"
#include "dispatcher/ADisplayUrlResult.h"
#include "dispatcher/fuzz/fuzz_setup.h"

namespace {

using dispatcher_fuzz::Server;

size_t Count(const std::string& text, char c) {
  size_t n = 0;
  for (char x : text) n += x == c;
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  dispatcher_fuzz::SetUpDispatcher("");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string input(reinterpret_cast<const char*>(data), size);
  size_t nl = input.find('\n');
  std::string query = nl == std::string::npos ? input : input.substr(0, nl);
  std::string page = nl == std::string::npos ? std::string() : input.substr(nl + 1);

  std::string out =
      ADisplayUrlResult::RewriteInPageAnchors(Server(), CString(page), CString(query)).str();
  if (Count(out, '"') != Count(page, '"') || Count(out, '\'') != Count(page, '\'')) std::abort();
  // The page's bytes stay, in order.
  size_t at = 0;
  for (char c : page) {
    at = out.find(c, at);
    if (at == std::string::npos) std::abort();
    ++at;
  }

  RequestFile file;
  if (DecodeRequestFile(input.data(), input.size(), &file)) {
    if (file.text.str().find('\0') != std::string::npos) std::abort();
    if (size < 5 ? !file.text.IsEmpty() : file.text.str().size() > size - 4) std::abort();
  }
  return 0;
}
