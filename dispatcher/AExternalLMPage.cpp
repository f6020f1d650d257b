// A web space's default page; see AExternalLMPage.h.
#include "dispatcher/AExternalLMPage.h"

#include "dispatcher/ATagReplacer.h"
#include "dispatcher/CConnection.h"
#include "dispatcher/no_engine_page.h"
#include "dispatcher/server_context.h"

AExternalLMPage::AExternalLMPage(CConnection* connection, const CRequestParser& request)
    : CExternalConnection(request.Server(), connection) {
  server_.Log().LogMessage(__FILE__, __LINE__, "AExternalLMPage created");
  auto service = server_.Config().FindService(static_cast<uint32_t>(request.Service()), false);
  if (service && service->HostServer().IsEmpty()) {
    // No engine to ask: the start page is the page its searches get.
    if (connection_) {
      connection_->SendResponseHeader(200);
      connection_->WriteText(NoEnginePage(request));
    }
    result_ = kWorkDone;
    return;
  }
  if (!service || service->DefaultPage().IsEmpty()) {
    result_ = kWorkNoService;
  } else {
    url_ = "http://" + service->DefaultPage();
    server_.Log().LogMessage(__FILE__, __LINE__, url_);
    result_ = Run([this] { return Worker(); });
  }
  if (result_ != kWorkDone && connection_ && !connection_->HeaderSent())
    connection_->SendNoContent();
}

int AExternalLMPage::Worker() {
  if (AttachSocket()) return kWorkNoSocket;
  bool header_sent = false;
  try {
    server_.Log().LogMessage(__FILE__, __LINE__, "Retrieving default page now ");
    std::shared_ptr<AInetStream> file =
        server_.Session().OpenURL(url_, [this](std::shared_ptr<AInetStream> f) { SetFile(f); });
    server_.Log().LogMessage(__FILE__, __LINE__, "OpenURL done");
    if (!file) return kWorkOpenFailed;
    SetFile(file);
    if (file->IsHttp()) {
      DWORD status = 0;
      if (!file->QueryInfoStatusCode(status)) {
        server_.Log().LogError(__FILE__, __LINE__, "Couldn't get status code");
        return kWorkOpenFailed;
      }
      if (status != 200) {
        server_.Log().LogErrorf(__FILE__, __LINE__, "Bad status: %u",
                                static_cast<unsigned>(status));
        return kWorkBadStatus;
      }
    }
    SendResponseHeader(200);
    header_sent = true;
    server_.Log().LogMessage(__FILE__, __LINE__, "Sending base tag");
    WriteText(MakeBaseTag(url_));
    server_.Log().LogMessage(__FILE__, __LINE__, "Now replacing tiv tags");
    ATagReplacer replacer(server_, *file, nullptr);
    WriteText(replacer.Output());
    return kWorkDone;
  } catch (const CException& e) {
    server_.Log().LogError(__FILE__, __LINE__, e.what());
    return header_sent ? kWorkDone : kWorkException;
  }
}
