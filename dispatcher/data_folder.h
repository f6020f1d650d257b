// The data folder of the settings: the product's BasePath, else the default
// data folder. The logs, the pages written at start and the temporary
// copies live below it.
#pragma once

#include <string>

// Read afresh at each call: tests change it.
std::string DataFolder();
