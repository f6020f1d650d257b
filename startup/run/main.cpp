// TIV_RUN: the launcher program. Its arguments are joined with blanks into
// the one argument that the product passes.
#include <string>

#include "platform/files/paths.h"
#include "startup/run/CRunApp.h"

int main(int argc, char** argv) {
  lumora::AdoptInstallRoot(argv);
  std::string argument;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) argument += ' ';
    argument += argv[i];
  }
  return RunLauncher(argument);
}
