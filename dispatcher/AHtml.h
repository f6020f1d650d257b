// AHtml: pages built from the template file Template.htm in the install
// folder.
//
// Template format: 17 sections in a row, each ended by the byte 0x80; bytes
// after the 17th 0x80 are ignored and a zero byte ends a section's text
// early. Inside a section every byte from 0x81 up is a placeholder (so the
// template's own text is 7-bit):
//   static, at load:    0x81 base tag, 0x83 install folder URL + "/",
//                       0x84 its Images folder, 0x85 the `other` folder,
//                       0x86/0x87/0x89 sections 3/2/7 as loaded so far,
//                       0xAF/0xB0 file URLs of the partners and default pages
//   per page:           0x82 the server URL (the port actually bound),
//                       0xB1 the window view's URL ("http://127.0.0.1:PORT/"
//                       with the port the running view published),
//                       0xAE the request's search space (`svc`), else the
//                       tree's selected one, for the search form,
//                       0xB2 the request's query (`q`, decoded, escaped),
//                       for the search form's box,
//                       0xB3 the search form's page kind: "aq" when the
//                       request's `pg` is "aq" (a Boolean query), else "q",
//                       0x88 section 5 (web or news space) or 6 (local),
//                       result, word-list, tip and navigation bytes
//                       (0x8C-0xAD), filled by FormatBlock,
//                       0x94 (or any byte from 0x80 up: the first one)
//                       in section 15, where a message page's message
//                       goes.
// The service pass at the end of every page replaces 0x82, 0xAE, 0xB1-0xB3
// and 0x88 and drops every other byte from 0x80 up. So that inserted texts
// survive it, every text put into a page carries its bytes from 0x80 up as
// character references ("&#233;"); texts from requests, results and the
// index are HTML-escaped besides.
#pragma once

#include <memory>
#include <string>

#include "dispatcher/export.h"
#include "platform/mfc/CString.h"

class CRequestParser;
class CKEMDecoder;
class CResult;
class ServerContext;
struct AHtmlTemplate;
struct AHtmlBlock;

class DISPATCHER_EXPORT AHtml {
 public:
  static constexpr int kSections = 17;

  // A page of `server` (which must outlive the builder), for `request`
  // when there is one.
  explicit AHtml(ServerContext& server, const CRequestParser* request = nullptr);
  // A message page of string `id` (framed: head, message, page end).
  AHtml(ServerContext& server, unsigned string_id, bool framed,
        const CRequestParser* request = nullptr);
  AHtml(ServerContext& server, const CString& text, bool framed,
        const CRequestParser* request = nullptr);

  void SetRequest(const CRequestParser* request) { request_ = request; }

  void AddHead();
  void AddMessage(unsigned string_id, const char* arg1 = nullptr, const char* arg2 = nullptr);
  // `text` may hold markup; it is not escaped.
  void AddMessageText(const CString& text);
  void AddResultsHead(const CKEMDecoder& decoder);
  void AddResultEntry(const CResult& result);
  void AddResultsTail(const CKEMDecoder& decoder);
  // Section 16 or 17 through the service pass.
  void AddSection(int section);
  void EndPage();
  void AddOfflinePage();
  void AddConnectPage(bool connected);
  CString TakeText();

  // "http://127.0.0.1:<port>/?" with the port of `server`'s settings.
  static CString ServerUrl(ServerContext& server);
  // The markup characters as lumora::HtmlEscape writes them; bytes from 0x80
  // as character references; control bytes other than tab, CR and LF as
  // U+FFFD.
  static CString HtmlEscape(const CString& text);
  // Bytes from 0x80 as character references, all else unchanged.
  static CString ProtectHigh(const CString& text);

  CString FormatBlock(const std::string& block, const CKEMDecoder& decoder,
                      const CResult& result) const;
  CString BuildNavigation(const CKEMDecoder& decoder) const;
  CString BuildNavigationLink(const std::string& block, int page, int per, bool current) const;
  void GetWordLists(const CKEMDecoder& decoder, CString& counted, CString& ignored) const;
  CString BuildTip() const;
  CString ExpandServiceBlocks(const CString& text) const;

  // The template's section `n` (1-based) after static expansion, as this
  // builder took it when it was made.
  const std::string& Section(int n) const;
  // Loads the template once for the install and data folders of the
  // settings: once per process in the product, where they never change;
  // again when a test installs another folder. A builder keeps the sections
  // it started with.
  static void LoadTemplate(ServerContext& server);
  // Replaces the sections with those read from the template's bytes
  // (static placeholders expanded; sections the bytes do not hold stay
  // empty); builders made afterwards use them.
  static void ReadTemplate(ServerContext& server, const std::string& bytes);

 private:
  friend struct AHtmlBlock;

  // The placeholders that expand a section of their own (0x9B section 12,
  // 0xAB section 11) are left out inside what they expand, so that no
  // template makes them expand without end.
  enum Nesting : unsigned { kInExtra = 1, kInNavigation = 2 };
  CString FormatBlockIn(const std::string& block, const CKEMDecoder& decoder, const CResult& result,
                        unsigned nesting) const;
  CString BuildNavigationIn(const CKEMDecoder& decoder, unsigned nesting) const;
  CString ResultLink(const CResult& result, bool app) const;
  // `app`: the install folder, ending with "/".
  static void ExpandTemplate(const std::string& bytes, AHtmlTemplate& t, const std::string& app);

  ServerContext& server_;
  const CRequestParser* request_ = nullptr;
  std::shared_ptr<const AHtmlTemplate> template_;
  CString page_;
};
