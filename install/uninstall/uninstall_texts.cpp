// The uninstaller's texts; see uninstall_texts.h.
#include "install/uninstall/uninstall_texts.h"

const char* UninstallString(unsigned id) {
  switch (id) {
    case kIdsConfirmCaption:
      return "Confirm File Deletion";
    case kIdsConfirmText:
      return "Are you sure you want to completely remove the selected application and all of its "
             "components?";
    case kIdsRemoveCaption:
      return "Lumora Solo 97 Remove";
    case kIdsUseAddRemove:
      return "You must use the Add/Remove Programs dialog box to remove this application.";
  }
  return "";
}
