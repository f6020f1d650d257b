// libFuzzer target over what a browser or the index sends the dispatcher:
// the query string and the search records. (Request heads, which both local
// servers parse alike, have their own target beside it: http_request_fuzz.)
#include <cstddef>
#include <cstdint>
#include <string>

#include "dispatcher/CDispatcherApp.h"
#include "dispatcher/CKEMDecoder.h"
#include "dispatcher/CRequestParser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string input(reinterpret_cast<const char*>(data), size);
  CRequestParser request{DispatcherApp().Server(), CString(input)};
  request.GetValue("q", true);
  request.Start();

  CKEMDecoder decoder(CResult::kLocal, false);
  size_t pos = 0;
  while (pos < input.size()) {
    size_t nl = input.find('\n', pos);
    if (nl == std::string::npos) nl = input.size();
    CString line(input.substr(pos, nl - pos));
    decoder.DecodeHeader(line);
    decoder.BeginResult(1);
    decoder.DecodeRecord(line);
    pos = nl + 1;
  }
  return 0;
}
