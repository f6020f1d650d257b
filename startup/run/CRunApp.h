// The launcher TIV_RUN: started by other parts of the product with one
// argument, an object string to open in its application or the path of a
// request file (any argument with a "."). It shows its dialog while it
// works and then ends.
#pragma once

#include <string>

// InitInstance: runs the launcher for `argument` (the text after the
// program name). Returns the exit code.
int RunLauncher(const std::string& argument);
