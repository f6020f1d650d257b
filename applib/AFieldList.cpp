#include "applib/AFieldList.h"

AFieldList::~AFieldList() = default;

void AFieldList::Insert(const CString& name, int32_t code) {
  if (code != 0) fields_.emplace(name.str(), code);
}

int32_t AFieldList::Find(const CString& name) const {
  auto it = fields_.find(name.str());
  return it == fields_.end() ? 0 : it->second;
}

AFieldList& AFieldList::Merge(const AFieldList& other) {
  for (const auto& [name, code] : other.fields_) {
    auto [it, added] = fields_.emplace(name, code);
    if (!added && it->second != code) it->second = 1;
  }
  return *this;
}

void AFieldList::PrintItemList(std::ostream& out) const {
  for (const auto& [name, code] : fields_) out << name << ", " << code << "\n";
}
