// The search entry of the local server; see search_request.h.
#include "dispatcher/search_request.h"

#include "applib/ASearchService.h"
#include "applib/CCgiText.h"
#include "dispatcher/AHtml.h"
#include "dispatcher/CConnection.h"
#include "dispatcher/CExternalSearch.h"
#include "dispatcher/server_context.h"
#include "dispatcher/strings.h"

namespace {

// A web space without a search engine has nothing to ask: its page, in
// the search pages' look, says so and offers the same query on this
// computer (its search page when there is no query), where its search box
// searches too.
CString NoEnginePage(const CRequestParser& request) {
  ServerContext& server = request.Server();
  const long local = server.Config().WithTree([](AFolderTree& tree) {
    const ALink* node = tree.FindIdent(kThisComputerSpace);
    return node != nullptr ? static_cast<long>(node->LINKIndex()) : -1L;
  });
  CString text = LoadDispatcherString(kStrNoEngine);
  if (local < 0) return AHtml(server, text, true, &request).TakeText();
  const CString query = request.GetValue("q", true);
  const CString on_this_computer =
      "pg=q&svc=" + CString(std::to_string(local)) +
      (query.IsEmpty() ? CString("&req=d") : "&req=s&q=" + CCgiText::GetEncodedText(query));
  CString link = LoadDispatcherString(kStrNoEngine + 1);
  link.Replace("%1", AHtml::HtmlEscape(AHtml::ServerUrl(server) + on_this_computer));
  text += " " + link;
  const CRequestParser local_request(server, on_this_computer);
  return AHtml(server, text, true, &local_request).TakeText();
}

}  // namespace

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
