// CExternalSearch: a search of a web or news space. The query goes to the
// space's engine as a GET of its host script with the engine keys and the
// expanded query (`q`, `r`); the reply comes back to the browser by the
// space's link attribute: 1 rewritten (links, forms and result pages
// through the local server), 3 decoded from the engine's text records into
// our own result page, anything else relayed byte for byte.
//
// The engine's reply is shown under our origin, so every relayed or
// rewritten page goes out with the fetched-page header, under which none of
// its scripts or plug-ins run.
#pragma once

#include <functional>
#include <string>

#include "applib/ASearchService.h"
#include "dispatcher/CExternalConnection.h"
#include "dispatcher/CKEMDecoder.h"
#include "dispatcher/CRequestParser.h"
#include "dispatcher/export.h"
#include "dispatcher/page_io.h"

class AHtml;
class AInetStream;

class DISPATCHER_EXPORT CExternalSearch : public CExternalConnection {
 public:
  // Relayed replies go out in pieces of at most this many bytes.
  static constexpr size_t kRelayPiece = 2047;

  // kind 1 simple, 2 advanced.
  CExternalSearch(CConnection* connection, int kind, const CRequestParser& request);

  // Runs the search of `service` and finishes the reply; the result code.
  int Search(const ASearchService& service);

  // The path after the host script: engine keys, then `q` and `r`. 0, 22
  // (no such space; errorText set) or the query's error status.
  DWORD BuildRequestText(CString& text);

  // What is recorded as the proxy's address: the host of `proxy` (its port
  // cut off) when it is a dotted IPv4 address, else what `resolve` makes of
  // it ("" when it does not resolve).
  // Decodes an engine's text records (header lines, an empty line, then
  // records each ended by an empty line) into the results head, one entry
  // a record numbered from `stq` + 1, and the results tail, writing each
  // part as it is made. `cancelled` is asked between parts; 15 when it
  // says so, else 0.
  static int DecodeReply(LineSource& reply, CResult::Kind kind, const CRequestParser& request,
                         PageSink& sink, const std::function<bool()>& cancelled);

  static CString ProxyAddress(const CString& proxy,
                              const std::function<std::string(const std::string&)>& resolve);

 private:
  int Worker();
  int Decode(AInetStream& file);
  // Writes our own header first when nothing has gone out yet.
  void WritePage(const CString& text);
  // Writes ProxyIP after a search that got its page, once for each proxy
  // put in force in the server.
  void RecordProxyAddress();

  int kind_;
  const CRequestParser& request_;
  const ASearchService* service_ = nullptr;
};
