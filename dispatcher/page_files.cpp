// The files of the pages written at start; see page_files.h.
#include "dispatcher/page_files.h"

#include "dispatcher/data_folder.h"

namespace {

std::string OtherFolder() { return DataFolder() + "/other/"; }

}  // namespace

std::string DefaultPageFilename() { return OtherFolder() + "default.htm"; }

std::string TechPartnersFilename() { return OtherFolder() + "technology_partners.htm"; }
