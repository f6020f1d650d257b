// The launcher's application; see CRunApp.h.
#include "startup/run/CRunApp.h"

#include "common/common_library.h"
#include "common/language_library.h"
#include "platform/controls/message_box.h"
#include "startup/run/CRunDlg.h"

namespace {

// The language library stays attached while the launcher runs.
class LanguageScope {
 public:
  LanguageScope() { tiv_cmn::LoadModuleLanguage(RunStrings(), "TIV_RUN", GetLanguage()); }
  ~LanguageScope() { RunStrings().Detach(); }
};

}  // namespace

int RunLauncher(const std::string& argument) {
  LanguageScope language;
  if (argument.empty()) {
    MessageBox(0, RunString(3), RunString(2), MB_OK);
    return 0;
  }
  CRunDlg dialog(argument);
  dialog.DoModal();
  return 0;
}
