// The usage record; see usage_record.h.
#include "dispatcher/usage_record.h"

#include "applib/ASearchService.h"
#include "dispatcher/CRequestParser.h"
#include "dispatcher/server_context.h"

namespace {

void Field(std::string& record, const std::string& value) { record += "{" + value + "}"; }

int RecordKind(const CRequestParser& request) {
  if (request.Kind() == kRequestResult) return 2;
  if (!request.RefineKeys().IsEmpty()) return 3;
  if (request.GetValue("pg") == "aq") return 1;
  return 0;
}

}  // namespace

std::string UsageRecord(const CRequestParser& request, const CString& main_query,
                        const CString& ranking) {
  auto service =
      request.Server().Config().FindService(static_cast<uint32_t>(request.Service()), false);
  if (!service) return "No service was defined for this request";
  const int kind = RecordKind(request);
  std::string record;
  Field(record, std::to_string(kind));
  Field(record, std::to_string(service->LINKIndex()));
  if (service->Type() != kServiceLocal)
    Field(record, service->HostServer().str() + ":" + std::to_string(service->HostPort()));
  else
    Field(record, service->Name().str());
  Field(record, request.GetValue("q", true).str());
  if (kind == 1) {
    Field(record, request.GetValue("r", true).str());
    Field(record, request.GetValue("d0", true).str() + "," + request.GetValue("d1", true).str());
  }
  if (kind == 2) {
    Field(record, request.GetValue("url", true).str());
  } else {
    Field(record, main_query.str());
    Field(record, ranking.str());
    Field(record, request.EnginePagingKey(*service).str());
  }
  if (kind == 3) Field(record, request.RefineKeys().str());
  return record;
}
