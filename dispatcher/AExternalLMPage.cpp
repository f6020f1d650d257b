// A web space's default page; see AExternalLMPage.h.
#include "dispatcher/AExternalLMPage.h"

#include "dispatcher/AInternetSession.h"
#include "dispatcher/ATagReplacer.h"
#include "dispatcher/CConfigInfo.h"
#include "dispatcher/CConnection.h"
#include "dispatcher/CLog.h"

AExternalLMPage::AExternalLMPage(CConnection* connection, const CRequestParser& request)
    : CExternalConnection(connection) {
  DispatcherLog().LogMessage(__FILE__, __LINE__, "AExternalLMPage created");
  auto service = Config().FindService(static_cast<uint32_t>(request.Service()), false);
  if (!service || service->DefaultPage().IsEmpty()) {
    result_ = kWorkNoService;
  } else {
    url_ = "http://" + service->DefaultPage();
    DispatcherLog().LogMessage(__FILE__, __LINE__, url_);
    result_ = Run([this] { return Worker(); });
  }
  if (result_ != kWorkDone && connection_ && !connection_->HeaderSent())
    connection_->SendNoContent();
}

int AExternalLMPage::Worker() {
  if (AttachSocket()) return kWorkNoSocket;
  bool header_sent = false;
  try {
    DispatcherLog().LogMessage(__FILE__, __LINE__, "Retrieving default page now ");
    std::shared_ptr<AInetStream> file =
        InternetSession().OpenURL(url_, [this](std::shared_ptr<AInetStream> f) { SetFile(f); });
    DispatcherLog().LogMessage(__FILE__, __LINE__, "OpenURL done");
    if (!file) return kWorkOpenFailed;
    SetFile(file);
    if (file->IsHttp()) {
      DWORD status = 0;
      if (!file->QueryInfoStatusCode(status)) {
        DispatcherLog().LogError(__FILE__, __LINE__, "Couldn't get status code");
        return kWorkOpenFailed;
      }
      if (status != 200) {
        LogErrorf(__FILE__, __LINE__, "Bad status: %u", static_cast<unsigned>(status));
        return kWorkBadStatus;
      }
    }
    SendResponseHeader(200);
    header_sent = true;
    DispatcherLog().LogMessage(__FILE__, __LINE__, "Sending base tag");
    WriteText(MakeBaseTag(url_));
    DispatcherLog().LogMessage(__FILE__, __LINE__, "Now replacing tiv tags");
    ATagReplacer replacer(*file, nullptr);
    WriteText(replacer.Output());
    return kWorkDone;
  } catch (const CException& e) {
    DispatcherLog().LogError(__FILE__, __LINE__, e.what());
    return header_sent ? kWorkDone : kWorkException;
  }
}
