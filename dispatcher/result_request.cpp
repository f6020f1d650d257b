// The result request; see result_request.h.
#include "dispatcher/result_request.h"

#include "dispatcher/ADisplayUrlResult.h"
#include "dispatcher/ALaunchLocalResult.h"
#include "dispatcher/CConfigInfo.h"
#include "dispatcher/CRequestParser.h"

void HandleResult(CConnection* connection, const CRequestParser& request) {
  CString url = request.GetValue("url", true);
  // Selecting the space keeps the search form on it.
  Config().FindService(static_cast<uint32_t>(request.Service()), true);
  if (!url.IsEmpty()) {
    ADisplayUrlResult show(request, connection);
    return;
  }
  ALaunchLocalResult open(connection, request.GetValue("oid"), request.GetValue("launch") == "app");
}
