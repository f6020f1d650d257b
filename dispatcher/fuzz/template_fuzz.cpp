// libFuzzer target over the page template as the dispatcher reads it: the
// input is the whole of Template.htm. It is read into its sections, then
// every kind of page is built from them: a local result page with entries
// of each kind and its navigation, a web result page, message, offline,
// connection and section pages.
//
// Sections may lack their separators, blocks their closing bytes, and
// placeholders may stand in any section: nothing may be read past a
// section, and no placeholder may expand without end.
#include <cstddef>
#include <cstdint>
#include <string>

#include "dispatcher/AHtml.h"
#include "dispatcher/CKEMDecoder.h"
#include "dispatcher/CRequestParser.h"
#include "dispatcher/fuzz/fuzz_setup.h"

namespace {

using dispatcher_fuzz::Server;

dispatcher_fuzz::Spaces g_spaces;

// A search of 25 matches on its second page, one word used, one ignored.
void FillDecoder(CKEMDecoder& decoder) {
  for (const char* line :
       {"M=25", "C=2", "K=apple", "c=3", "u=y", "K=the", "c=9", "u=n", "I=11 - 20"})
    decoder.DecodeHeader(CString(line));
}

void ResultPage(const std::string& query, CResult::Kind kind) {
  CRequestParser request{Server(), CString(query)};
  CKEMDecoder decoder(kind, true);
  FillDecoder(decoder);
  static const char* const kRecords[][6] = {
      {"T=<b>Report</b>", "u=/home/ann/report.doc", "i=0100000001000000", "a=Sales rose", "r=812",
       "d=915148800"},
      {"T= Page", "u=http://example.com/a.html", "a=", "s=1234", "r=5", "d=0"},
      {"S=Subject", "n=<id@host>", "g=comp.lang", "f=Ann", "i=42", "r=1"},
  };
  AHtml page(Server(), &request);
  page.AddHead();
  page.AddResultsHead(decoder);
  int number = 11;
  for (const auto& record : kRecords) {
    decoder.BeginResult(number++);
    for (const char* line : record) decoder.DecodeRecord(CString(line));
    page.AddResultEntry(*decoder.Current());
  }
  page.AddResultsTail(decoder);
  page.EndPage();
  page.TakeText();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_spaces = dispatcher_fuzz::SetUpDispatcher(std::string());
  AHtml::LoadTemplate(Server());  // no file: the once-only load is spent here
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  AHtml::ReadTemplate(Server(), std::string(reinterpret_cast<const char*>(data), size));
  const std::string local = "req=s&pg=q&svc=" + std::to_string(g_spaces.local) + "&q=apple&stq=10";
  ResultPage(local, CResult::kLocal);
  ResultPage(local + "&fmt=n", CResult::kNews);
  ResultPage("req=s&pg=q&svc=" + std::to_string(g_spaces.web) + "&q=apple", CResult::kWeb);

  AHtml(Server(), 310, true).TakeText();
  CRequestParser request{Server(), CString(local)};
  AHtml(Server(), CString("<b>caf\xE9</b>"), true, &request).TakeText();
  AHtml offline(Server(), &request);
  offline.AddOfflinePage();
  offline.AddConnectPage(true);
  offline.AddHead();
  offline.AddSection(16);
  offline.AddSection(17);
  offline.EndPage();
  offline.TakeText();
  offline.BuildTip();
  return 0;
}
