// The toolbar program: one instance a user, its bar and commands on one
// user-interface thread. Exit codes: 0 after a normal end, 1 when the start
// ended early (another instance runs, or a part could not be made).
#include "hub/CZentaHubApp.h"

int main() {
  CZentaHubApp& app = ZentaHubApp();
  if (!app.InitInstance()) {
    app.ExitInstance();
    app.ReleaseInstanceGuard();
    return 1;
  }
  app.Run();
  const int code = app.ExitInstance();
  app.ReleaseInstanceGuard();
  return code;
}
