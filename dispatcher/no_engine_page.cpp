// The page of a space without an engine; see no_engine_page.h.
#include "dispatcher/no_engine_page.h"

#include <string>

#include "applib/ASearchService.h"
#include "applib/CCgiText.h"
#include "dispatcher/AHtml.h"
#include "dispatcher/server_context.h"
#include "dispatcher/strings.h"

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
