// The uninstaller's texts; see uninstall_texts.h.
#include "install/uninstall/uninstall_texts.h"

#include "platform/controls/string_ids.h"

namespace {

constexpr lumora::StringResource kStrings[] = {
    {kIdsConfirmCaption, "Confirm File Deletion"},
    {kIdsConfirmText,
     "Are you sure you want to completely remove the selected application and all of its "
     "components?"},
    {kIdsRemoveCaption, "Lumora Solo 97 Remove"},
    {kIdsUseAddRemove,
     "You must use the Add/Remove Programs dialog box to remove this application."},
};
static_assert(lumora::RepeatedId(kStrings) == lumora::kNoRepeatedId, "two texts share an id");

}  // namespace

lumora::StringTable& UninstallStrings() {
  static lumora::StringTable table(kStrings);
  return table;
}

const char* UninstallString(unsigned id) { return UninstallStrings().Text(id); }
