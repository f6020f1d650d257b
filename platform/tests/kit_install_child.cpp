// Test helper of kit_install_test: installs the kit of argv[1] into the
// program folder argv[2] and kills itself with SIGKILL just before step
// argv[3], as a crash or a kill -9 would end an installation there.
#include <signal.h>

#include <cstdlib>
#include <string>

#include "platform/kit/kit_install.h"

int main(int argc, char** argv) {
  if (argc != 4) return 100;
  const int kill_at = atoi(argv[3]);
  std::string failed;
  return lumora::InstallKit(argv[1], argv[2], &failed, [&](int step) {
    if (step == kill_at) raise(SIGKILL);
    return true;
  });
}
