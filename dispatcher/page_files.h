// Where the pages written at the server's start go: the `other` folder of
// the data folder (BasePath, else the default data folder).
#pragma once

#include <string>

// <BasePath>/other/default.htm and technology_partners.htm.
std::string DefaultPageFilename();
std::string TechPartnersFilename();
