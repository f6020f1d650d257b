// The files of the pages written at start; see page_files.h.
#include "dispatcher/page_files.h"

#include "common/reg_helpers.h"
#include "platform/files/paths.h"

namespace {

std::string OtherFolder() {
  CString base;
  std::string folder = GetRegValue(kProductRoot, "BasePath", base) && !base.IsEmpty()
                           ? base.str()
                           : lumora::DefaultDataDir();
  return folder + "/other/";
}

}  // namespace

std::string DefaultPageFilename() { return OtherFolder() + "default.htm"; }

std::string TechPartnersFilename() { return OtherFolder() + "technology_partners.htm"; }
