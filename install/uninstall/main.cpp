// TIV_UINSTALL: removes the product. Its arguments are the setup's
// uninstall command; "TIV_UINSTALL remove" (no setup program) removes the
// product itself.
#include <cstdio>
#include <string>
#include <vector>

#include "install/uninstall/CUinstallApp.h"
#include "platform/controls/message_box.h"
#include "platform/files/paths.h"

int main(int argc, char** argv) {
  lumora::AdoptInstallRoot(argv);
  // The confirmation takes its default answer while no one watches; that
  // is no news for a terminal. A box that tells something is shown by its
  // text alone.
  lumora::SetMessageBoxSink([](const lumora::MessageBoxRecord& box) {
    if ((box.type & 0xF0) != MB_ICONQUESTION) fprintf(stderr, "%s\n", box.text.c_str());
  });
  CUinstallApp app(std::vector<std::string>(argv + 1, argv + argc));
  app.InitInstance();
  if (!app.report().empty()) printf("%s\n", app.report().c_str());
  return 0;
}
