// Tagged pages fetched for the browser; see AFetchTaggedUrl.h.
#include "dispatcher/AFetchTaggedUrl.h"

#include "dispatcher/AHtml.h"
#include "dispatcher/ATagReplacer.h"
#include "dispatcher/CConnection.h"
#include "dispatcher/CRequestParser.h"
#include "dispatcher/server_context.h"
#include "dispatcher/strings.h"
#include "platform/kernel/last_error.h"

AFetchTaggedUrl::AFetchTaggedUrl(const CRequestParser& request, CConnection* connection)
    : CExternalConnection(request.Server(), connection), request_(request) {}

int AFetchTaggedUrl::Fetch() {
  const int result = Run([this] { return Worker(); });
  WriteWorkerFailure(connection_, result, errorText_);
  return result;
}

int AFetchTaggedUrl::Worker() {
  AttachSocket();
  CString url = request_.GetValue("url", true);
  CString lower = url;
  lower.MakeLower();
  try {
    // A page of the web only: never a file, never another scheme.
    std::shared_ptr<AInetStream> file;
    if (lower.Left(7) == "http://" || lower.Left(8) == "https://") {
      file = server_.Session().OpenURL(url, [this](std::shared_ptr<AInetStream> f) { SetFile(f); });
    } else {
      SetLastError(12006);  // ERROR_INTERNET_UNRECOGNIZED_SCHEME
    }
    if (!file) {
      if (GetLastError() == kInetDisconnected) {
        AHtml page(server_, &request_);
        page.AddOfflinePage();
        connection_->SendResponseHeader(200);
        WriteText(page.TakeText());
        return kWorkDone;
      }
      errorText_ = LoadDispatcherString(208);
      errorText_.Replace("%1", AHtml::HtmlEscape(url));
      server_.Log().LogError(__FILE__, __LINE__, "OpenURL failed");
      return kWorkOpenFailed;
    }
    SetFile(file);
    DWORD status = 200;
    if (file->IsHttp() && !file->QueryInfoStatusCode(status)) {
      errorText_ = LoadDispatcherString(208);
      errorText_.Replace("%1", AHtml::HtmlEscape(url));
      server_.Log().LogErrorf(__FILE__, __LINE__, "Could not retrieve status: %u",
                              static_cast<unsigned>(status));
      return kWorkOpenFailed;
    }
    SendResponseHeader(static_cast<int>(status));
    if (status != 200) return kWorkBadStatus;
    if (Cancelled()) return kWorkCancelled;
    WriteText(MakeBaseTag(url));
    ATagReplacer replacer(server_, *file, nullptr);
    WriteText(replacer.Output());
    return kWorkDone;
  } catch (const CException& e) {
    server_.Log().LogError(__FILE__, __LINE__, e.what());
    return kWorkException;
  }
}
