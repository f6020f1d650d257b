// TIV_INS: the update installer. "-install" anywhere on the command line
// selects install mode (the product was stopped for the update); anything
// else, normal mode. The exit code is the dialog's result: 1 installed,
// 0 nothing installed, 2 failed or cancelled, 3 the folders unreadable.
#include <cstring>

#include "install/ins/AStaticInstallDlg.h"
#include "platform/files/paths.h"

int main(int argc, char** argv) {
  lumora::AdoptInstallRoot(argv);
  bool install_mode = false;
  for (int i = 1; i < argc; ++i)
    install_mode = install_mode || strstr(argv[i], "-install") != nullptr;
  return AStaticInstallDlg(install_mode).Run();
}
