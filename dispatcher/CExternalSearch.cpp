// The web search; see CExternalSearch.h.
#include "dispatcher/CExternalSearch.h"

#include <climits>

#include "applib/CCgiText.h"
#include "common/reg_helpers.h"
#include "dispatcher/AHtml.h"
#include "dispatcher/ALocalSearch.h"
#include "dispatcher/ATagReplacer.h"
#include "dispatcher/CConnection.h"
#include "dispatcher/CKEMDecoder.h"
#include "dispatcher/server_context.h"
#include "dispatcher/strings.h"
#include "dispatcher/usage_record.h"
#include "platform/kernel/last_error.h"
#include "platform/net/tcp.h"

namespace {

constexpr int kRewrite = 1;
constexpr int kDecode = 3;

bool DottedIPv4(const std::string& text) {
  int parts = 0, digits = 0;
  for (char c : text) {
    if (c == '.') {
      if (digits == 0) return false;
      ++parts;
      digits = 0;
    } else if (c >= '0' && c <= '9' && digits < 3) {
      ++digits;
    } else {
      return false;
    }
  }
  return parts == 3 && digits > 0;
}

}  // namespace

CExternalSearch::CExternalSearch(CConnection* connection, int kind, const CRequestParser& request)
    : CExternalConnection(request.Server(), connection), kind_(kind), request_(request) {}

void CExternalSearch::WritePage(const CString& text) {
  if (connection_ && !connection_->HeaderSent()) connection_->SendResponseHeader(200);
  WriteText(text);
}

int CExternalSearch::Search(const ASearchService& service) {
  service_ = &service;
  int result = Run([this] { return Worker(); });
  if (result == kWorkDone) {
    AHtml page(server_, &request_);
    page.EndPage();
    WriteText(page.TakeText());
    return result;
  }
  server_.Log().LogMessagef(__FILE__, __LINE__, "Run returned %u", static_cast<unsigned>(result));
  if (result != kWorkNoSocket && result != kWorkBadStatus) {
    if (connection_ && !connection_->HeaderSent())
      connection_->SendErrorHeader(result == kWorkOpenFailed ? 502
                                   : result == kWorkTimeout  ? 504
                                                             : 500);
    if (errorText_.IsEmpty())
      WritePage(AHtml(server_, kStrUnknownError, true, &request_).TakeText());
    else
      WritePage(AHtml(server_, errorText_, true, &request_).TakeText());
  }
  return result;
}

DWORD CExternalSearch::BuildRequestText(CString& text) {
  if (!request_.AppendEngineKeys(text, service_)) {
    errorText_ = LoadDispatcherString(210);
    return kWorkNoRequest;
  }
  CString expression, ranking;
  if (DWORD status = ParseSearchQuery(request_, kind_, *service_, expression, ranking)) {
    server_.Log().LogError(__FILE__, __LINE__, "Expanding Query to create GET string failed");
    return status;
  }
  // Only a person's own searches are counted: another site's page could
  // otherwise grow the log without bound.
  if (!connection_ || connection_->MayChangeSettings())
    server_.Usage().Log(UsageRecord(request_, expression, ranking));
  text += "&q=" + CCgiText::GetEncodedText(expression);
  text += "&r=" + CCgiText::GetEncodedText(ranking);
  return 0;
}

int CExternalSearch::Worker() {
  if (AttachSocket()) return kWorkNoSocket;
  AHtml page(server_, &request_);
  CString where = service_->HostServer() + ":" + CString(std::to_string(service_->HostPort()));
  auto cannot_open = [&](const char* what) {
    errorText_ = LoadDispatcherString(208);
    errorText_.Replace("%1", where);
    server_.Log().LogError(__FILE__, __LINE__, CString(what) + where);
    return kWorkOpenFailed;
  };
  try {
    httpConnection_ = server_.Session().GetHttpConnection(*service_);
    if (!httpConnection_) return cannot_open("GetHttpConnection failed for ");
    if (Cancelled()) return kWorkCancelled;

    CString text;
    DWORD status = BuildRequestText(text);
    if (status == kWorkNoRequest) return kWorkNoRequest;
    if (status) {
      if (!ReportQueryError(page, status, false)) page.AddMessage(kStrUnknownError);
      WritePage(page.TakeText());
      return kWorkDone;
    }
    CString object = service_->HostScript() + text;
    server_.Log().LogMessage(__FILE__, __LINE__, object);
    std::shared_ptr<AHttpFile> file = httpConnection_->OpenGetRequest(object);
    if (!file) {
      if (GetLastError() == kInetDisconnected) {
        page.AddOfflinePage();
        WritePage(page.TakeText());
        return kWorkDone;
      }
      return cannot_open("OpenRequest failed for ");
    }
    SetFile(file);
    DWORD code = 0;
    if (!file->SendRequest() || !file->QueryInfoStatusCode(code)) {
      server_.Log().LogErrorf(__FILE__, __LINE__, "Could not retrieve status: %u",
                              static_cast<unsigned>(file->LastError()));
      return cannot_open("Could not reach ");
    }
    int attribute = service_->LINKAttribute();
    // A decoded reply is our own page: its texts are escaped as we write them.
    if (attribute == kDecode && connection_)
      connection_->SendResponseHeader(static_cast<int>(code));
    else
      SendResponseHeader(static_cast<int>(code));
    if (code != 200) return kWorkBadStatus;
    RecordProxyAddress();

    // Relative links of the reply resolve against the engine.
    WriteText(CString("<BASE HREF=\"") + AHtml::HtmlEscape("http://" + where + "/") + "\">\n");
    if (attribute == kRewrite) {
      ATagReplacer replacer(server_, *file, &request_);
      WriteText(replacer.Output());
    } else if (attribute == kDecode) {
      return Decode(*file);
    } else {
      char piece[kRelayPiece];
      while (size_t n = file->Read(piece, sizeof piece))
        if (WriteBytes(piece, n)) break;
    }
    return kWorkDone;
  } catch (const CInternetException& e) {
    server_.Log().LogError(__FILE__, __LINE__, e.what());
    if (static_cast<DWORD>(e.code()) == kInetCancelled) return kWorkDone;
    errorText_ = LoadDispatcherString(kStrProcessingError);
    return kWorkException;
  } catch (const CException& e) {
    errorText_ = LoadDispatcherString(kStrProcessingError);
    server_.Log().LogError(__FILE__, __LINE__, e.what());
    return kWorkException;
  } catch (const std::exception& e) {
    server_.Log().LogError(__FILE__, __LINE__, "Catch-all handler trapped exception");
    errorText_ = LoadDispatcherString(kStrUnknownError);
    return kWorkException;
  }
}

int CExternalSearch::Decode(AInetStream& file) {
  CResult::Kind kind;
  if (service_->Type() == kServiceWeb) {
    kind = CResult::kWeb;
  } else if (service_->Type() == kServiceNews) {
    kind = CResult::kNews;
  } else {
    server_.Log().LogError(__FILE__, __LINE__, "Invalid Service Type");
    return kWorkNoService;
  }
  // Writes go to the browser's connection.
  class ConnectionSink : public PageSink {
   public:
    explicit ConnectionSink(CExternalSearch& search) : search_(search) {}
    void WriteBytes(const char* data, size_t size) override { search_.WriteBytes(data, size); }
    void WriteText(const CString& text) override { search_.WriteText(text); }

   private:
    CExternalSearch& search_;
  } sink(*this);
  return DecodeReply(file, kind, request_, sink, [this] { return Cancelled(); });
}

int CExternalSearch::DecodeReply(LineSource& reply, CResult::Kind kind,
                                 const CRequestParser& request, PageSink& sink,
                                 const std::function<bool()>& cancelled) {
  AHtml page(request.Server(), &request);
  CKEMDecoder decoder(kind, false);
  CString line;
  while (reply.ReadString(line) && !line.IsEmpty()) decoder.DecodeHeader(line);
  if (cancelled()) return kWorkCancelled;
  page.AddResultsHead(decoder);
  sink.WriteText(page.TakeText());
  int stq = LeadingNumber(request.GetValue("stq"));
  int number = stq < INT_MAX ? stq + 1 : INT_MAX;
  decoder.BeginResult(number);
  bool in_record = false;
  while (reply.ReadString(line)) {
    if (!line.IsEmpty()) {
      decoder.DecodeRecord(line);
      in_record = true;
      continue;
    }
    if (!in_record) continue;  // blank lines between records
    in_record = false;
    page.AddResultEntry(*decoder.Current());
    sink.WriteText(page.TakeText());
    // Saturates rather than wrapping on a huge `stq`.
    if (number < INT_MAX) ++number;
    decoder.BeginResult(number);
    if (cancelled()) return kWorkCancelled;
  }
  page.AddResultsTail(decoder);
  sink.WriteText(page.TakeText());
  return kWorkDone;
}

CString CExternalSearch::ProxyAddress(
    const CString& proxy, const std::function<std::string(const std::string&)>& resolve) {
  std::string host = proxy.str();
  size_t colon = host.find(':');
  if (colon != std::string::npos) host.resize(colon);
  if (DottedIPv4(host)) return CString(host);
  return CString(resolve(host));
}

void CExternalSearch::RecordProxyAddress() {
  CString proxy = server_.Config().WebProxyURL();
  if (proxy.IsEmpty() || !server_.NoteRecordedProxy(proxy)) return;
  SetRegValue(kDispatcherKey, "ProxyIP", ProxyAddress(proxy, lumora::ResolveIPv4));
}
