// libFuzzer target over the hit highlighter: the input's first line is the
// simple query text, its second the boolean text, the rest the page.
//
// Whatever the page and the query, the highlighter ends, and what it writes
// is the page itself with only marks added: the pieces it takes from the
// page (WriteBytes from inside the page, then the rest as text) put
// together give the page again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "dispatcher/AHitHighlighter.h"
#include "dispatcher/fuzz/fuzz_setup.h"

namespace {

using dispatcher_fuzz::Server;

// "title" ranks, "secret" is a filter field.
class Fields : public AFieldLookup {
 public:
  int32_t FieldCode(std::string_view name) const override {
    return name == "title" ? 1 : name == "secret" ? -1 : 0;
  }
};

// Keeps the bytes taken from the page apart from the marks.
class CheckingSink : public PageSink {
 public:
  explicit CheckingSink(const std::string& page) : page_(page) {}
  void WriteBytes(const char* data, size_t size) override {
    if (size > 0 && data >= page_.data() && data + size <= page_.data() + page_.size())
      taken += std::string(data, size);
  }
  void WriteText(const CString& text) override { taken += text.str(); }

  std::string taken;

 private:
  const std::string& page_;
};

std::string NextLine(const std::string& input, size_t& pos) {
  size_t nl = input.find('\n', pos);
  if (nl == std::string::npos) nl = input.size();
  std::string line = input.substr(pos, nl - pos);
  pos = nl < input.size() ? nl + 1 : nl;
  return line;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  dispatcher_fuzz::SetUpDispatcher(std::string());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  size_t pos = 0;
  const std::string simple = NextLine(input, pos);
  const std::string boolean = NextLine(input, pos);
  const CString page(input.substr(pos));
  CheckingSink sink(page.str());
  AHitHighlighter(Server(), sink, Fields(), CString(simple), CString(boolean), page);
  if (sink.taken != page.str()) std::abort();
  return 0;
}
