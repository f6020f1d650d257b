// TIV_UINSTALL: removes the product. Its arguments are the setup's
// uninstall command; "TIV_UINSTALL remove" (no setup program) removes the
// product itself.
#include <string>
#include <vector>

#include "install/uninstall/CUinstallApp.h"

int main(int argc, char** argv) {
  CUinstallApp(std::vector<std::string>(argv + 1, argv + argc)).InitInstance();
  return 0;
}
