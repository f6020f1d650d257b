// The search entry of the local server; see search_request.h.
#include "dispatcher/search_request.h"

#include "applib/ASearchService.h"
#include "dispatcher/AHtml.h"
#include "dispatcher/CConnection.h"
#include "dispatcher/CExternalSearch.h"
#include "dispatcher/no_engine_page.h"
#include "dispatcher/server_context.h"
#include "dispatcher/strings.h"

void HandleSearch(const PageWriter& write, const CRequestParser& request, CConnection* connection) {
  // Searching selects the space, unless another site's page asked.
  ServerContext& server = request.Server();
  const bool select = !connection || connection->MayChangeSettings();
  auto service = server.Config().FindService(static_cast<uint32_t>(request.Service()), select);
  if (!service) {
    if (connection) connection->SendErrorHeader(400);
    write(AHtml(server, kStrBadService, true, &request).TakeText());
    return;
  }
  CString pg = request.GetValue("pg");
  int kind = pg == "q" ? 1 : pg == "aq" ? 2 : 0;
  if (!kind) {
    server.Log().LogError(__FILE__, __LINE__, "Search request on an invalid page type");
    if (connection) connection->SendErrorHeader(400);
    write(AHtml(server, kStrBadPageType, true, &request).TakeText());
    return;
  }
  try {
    if (service->Type() != kServiceLocal && service->HostServer().IsEmpty()) {
      write(NoEnginePage(request));
      return;
    }
    if (service->Type() != kServiceLocal) {
      CExternalSearch search(connection, kind, request);
      search.Search(*service);
      return;
    }
    ALocalSearch(write, kind, request);
  } catch (const std::exception& e) {
    server.Log().LogError(__FILE__, __LINE__, e.what());
    AHtml page(server, &request);
    page.AddMessage(kStrProcessingError);
    page.EndPage();
    write(page.TakeText());
  }
}
