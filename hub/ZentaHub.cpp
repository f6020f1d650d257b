// The toolbar program: one instance a user, its bar and commands on one
// user-interface thread. Exit codes: 0 after a normal end, 1 when the start
// ended early (another instance runs, or a part could not be made). Ctrl-C
// and SIGTERM close the bar as the product's stop does, so that the program
// ends cleanly (its history and settings saved, its hooks removed).
#include "hub/CZentaHubApp.h"
#include "hub/bar/CDlgZentaBar.h"
#include "platform/files/paths.h"
#include "platform/windows/quit_signals.h"

int main(int, char** argv) {
  lumora::AdoptInstallRoot(argv);
  lumora::InstallQuitSignals();
  CZentaHubApp& app = ZentaHubApp();
  if (!app.InitInstance()) {
    lumora::RemoveQuitSignals();
    app.ExitInstance();
    app.ReleaseInstanceGuard();
    return 1;
  }
  lumora::SetQuitTarget(app.GetBarWindow(), CDlgZentaBar::kClose, 0, 0);
  app.Run();
  lumora::RemoveQuitSignals();
  const int code = app.ExitInstance();
  app.ReleaseInstanceGuard();
  return code;
}
