// The result request; see result_request.h.
#include "dispatcher/result_request.h"

#include "dispatcher/ADisplayUrlResult.h"
#include "dispatcher/AInternetSession.h"
#include "dispatcher/ALaunchLocalResult.h"
#include "dispatcher/CConnection.h"
#include "dispatcher/CRequestParser.h"
#include "dispatcher/server_context.h"
#include "dispatcher/usage_record.h"

void HandleResult(CConnection* connection, const CRequestParser& request) {
  CString url = request.GetValue("url", true);
  // Selecting the space keeps the search form on it; another site's click
  // (a signed link of an engine's page) selects none.
  auto service = request.Server().Config().FindService(static_cast<uint32_t>(request.Service()),
                                                       connection->MayChangeSettings());
  // Clicks on results of web and news engines are counted; local ones not.
  if (service && service->Type() != kServiceLocal)
    request.Server().Usage().Log(UsageRecord(request, CString(), CString()));
  if (!url.IsEmpty()) {
    ADisplayUrlResult show(request, connection);
    return;
  }
  ALaunchLocalResult open(connection, request.GetValue("oid"), request.GetValue("launch") == "app");
}

namespace {

// An address of the web that the server would fetch: never one of this
// machine, which a signed link would let another site's page open.
bool IsSignable(ServerContext& server, const CString& url) {
  return ADisplayUrlResult::IsWebAddress(url) && !server.Session().NamesThisMachine(url);
}

}  // namespace

CString SignResultAddress(ServerContext& server, const CString& url) {
  if (!IsSignable(server, url)) return CString();
  return CString(server.LinkKey().Sign(url.str()));
}

bool ShowsSignedAddress(const CRequestParser& request) {
  const CString url = request.GetValue("url", true);
  return IsSignable(request.Server(), url) &&
         request.Server().LinkKey().Verifies(url.str(), request.GetValue("sig").str());
}
