// Tagged pages fetched for the browser; see AFetchTaggedUrl.h.
#include "dispatcher/AFetchTaggedUrl.h"

#include "dispatcher/ADisplayUrlResult.h"
#include "dispatcher/AHtml.h"
#include "dispatcher/AInternetSession.h"
#include "dispatcher/ATagReplacer.h"
#include "dispatcher/CConnection.h"
#include "dispatcher/CLog.h"
#include "dispatcher/CRequestParser.h"
#include "dispatcher/strings.h"
#include "platform/kernel/last_error.h"

void WriteWorkerFailure(CConnection* connection, int result, const CString& error_text) {
  if (!connection || result == kWorkDone || result == kWorkNoSocket || result == kWorkBadStatus)
    return;
  int status = 500;
  if (result == kWorkOpenFailed)
    status = error_text == kMissingFileText ? 404 : 502;
  else if (result == kWorkTimeout)
    status = 504;
  if (error_text.IsEmpty())
    connection->WriteErrorPage(status, kStrUnknownError);
  else
    connection->WriteErrorPage(status, error_text);
}

AFetchTaggedUrl::AFetchTaggedUrl(const CRequestParser& request, CConnection* connection)
    : CExternalConnection(connection), request_(request) {
  result_ = Run([this] { return Worker(); });
  WriteWorkerFailure(connection_, result_, errorText_);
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
      file = InternetSession().OpenURL(url, [this](std::shared_ptr<AInetStream> f) { SetFile(f); });
    } else {
      SetLastError(12006);  // ERROR_INTERNET_UNRECOGNIZED_SCHEME
    }
    if (!file) {
      if (GetLastError() == kInetDisconnected) {
        AHtml page(&request_);
        page.AddOfflinePage();
        connection_->SendResponseHeader(200);
        WriteText(page.TakeText());
        return kWorkDone;
      }
      errorText_ = LoadDispatcherString(208);
      errorText_.Replace("%1", AHtml::HtmlEscape(url));
      DispatcherLog().LogError(__FILE__, __LINE__, "OpenURL failed");
      return kWorkOpenFailed;
    }
    SetFile(file);
    DWORD status = 200;
    if (file->IsHttp() && !file->QueryInfoStatusCode(status)) {
      errorText_ = LoadDispatcherString(208);
      errorText_.Replace("%1", AHtml::HtmlEscape(url));
      LogErrorf(__FILE__, __LINE__, "Could not retrieve status: %u", static_cast<unsigned>(status));
      return kWorkOpenFailed;
    }
    SendResponseHeader(static_cast<int>(status));
    if (status != 200) return kWorkBadStatus;
    if (Cancelled()) return kWorkCancelled;
    WriteText(MakeBaseTag(url));
    ATagReplacer replacer(*file, nullptr);
    WriteText(replacer.Output());
    return kWorkDone;
  } catch (const CException& e) {
    DispatcherLog().LogError(__FILE__, __LINE__, e.what());
    return kWorkException;
  }
}
