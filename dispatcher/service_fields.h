// ServiceFields: the field lookup of one search space: the union of the
// field lists of its agent services, highest service first, over the
// installed agent field lists (none known while there are none).
#pragma once

#include <cstdint>
#include <string_view>

#include "common/field_lookup.h"
#include "dispatcher/local_searcher.h"
#include "foundry/ABitField.h"

class ServiceFields : public AFieldLookup {
 public:
  // `lists` (may be null) must outlive this lookup.
  ServiceFields(const ABitField& services, const AgentFieldLists* lists)
      : services_(services), lists_(lists) {}
  int32_t FieldCode(std::string_view name) const override;

 private:
  const ABitField services_;
  const AgentFieldLists* lists_;
};
