// A search space's field lookup; see service_fields.h.
#include "dispatcher/service_fields.h"

#include "applib/ASearchService.h"

int32_t ServiceFields::FieldCode(std::string_view name) const {
  if (!lists_) return 0;
  for (int i = ASearchService::kAgentServiceBits - 1; i >= 0; --i)
    if (services_.BTEST(static_cast<unsigned>(i)))
      if (int32_t code = lists_->FieldCode(static_cast<unsigned>(i), name)) return code;
  return 0;
}
