// The MAPI agent's built-in texts; see mapi_strings.h.
#include "agents/mapi/agent/mapi_strings.h"

#include "platform/controls/string_ids.h"

namespace mapi_agent {

namespace {

constexpr lumora::StringResource kStrings[] = {
    {kStrFormFailed,
     "Unable to load the required form to display this Exchange object. It may still be "
     "possible to QuickView the message contents."},
    {kStrCreateFailed, "Unable to create the file %s"},
    {kStrRunCaption, "Run Message Attachment"},
    {kStrDisplayCaption, "Display Message"},
    {kStrNoMapi, "Unable to detect an Exchange Service on this machine"},
    {kStrDisplayObjectCaption, "Display Exchange Object"},
    {kStrConfigureCaption, "Configure Exchange Indexing"},
    {kStrDisplayName, "Outlook 98 Mail/Exchange"},
    {kStrCannotActivate, "Lumora can not activate the selected Exchange object."},
    {kStrCheckObject,
     "Check it has not been deleted or removed, and examine your network drive connections or "
     "restrictions."},
    {kStrOpenFailed, "Unable to run the application associated with this message attachment"},
    {kStrOpenCaption, "Open Attachment"},
    {kStrProgressTitle, "Display Message Attachment"},
    {kStrProgressText, "Writing Attachment to Disk"},
    {kStrCancel, "Cancel"},
    {kStrOk, "OK"},
    {kStrPasswordStores, "Index Password Protected Message Stores"},
    {kStrPublicFolders, "Index Exchange Public Folders"},
    {kStrProfilesLabel, "Check which exchange profiles are to be indexed"},
    {kStrRunnableSaved,
     "The attachment is a program, script or launcher and was not opened. It was saved as %s"},
};
static_assert(lumora::RepeatedId(kStrings) == lumora::kNoRepeatedId, "two texts share an id");

}  // namespace

lumora::StringTable& MapiStrings() {
  static lumora::StringTable table(kStrings);
  return table;
}

}  // namespace mapi_agent
