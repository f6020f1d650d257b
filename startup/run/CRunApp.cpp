// The launcher's application; see CRunApp.h.
#include "startup/run/CRunApp.h"

#include "platform/message_box.h"
#include "startup/run/CRunDlg.h"

int RunLauncher(const std::string& argument) {
  if (argument.empty()) {
    MessageBox(0, RunString(3), RunString(2), MB_OK);
    return 0;
  }
  CRunDlg dialog(argument);
  dialog.DoModal();
  return 0;
}
