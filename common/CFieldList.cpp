// The older parser's field list; see CFieldList.h.
#include "common/CFieldList.h"

void CFieldList::Add(const CString& name, int code) {
  fields_.push_back(std::make_unique<CField>(name, code));
}

void CFieldList::AddField(CField* field) {
  if (field != nullptr) fields_.emplace_back(field);
}

int CFieldList::RemoveField(CField* field) {
  for (auto it = fields_.begin(); it != fields_.end(); ++it) {
    if (it->get() == field) {
      fields_.erase(it);
      return 1;
    }
  }
  return 0;
}

int CFieldList::Lookup(std::string_view name) const {
  for (const auto& f : fields_) {
    if (f->Name().str() == name) return f->Code();
  }
  return 0;
}
