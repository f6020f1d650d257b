// The MAPI agent's built-in texts; see mapi_strings.h.
#include "agents/mapi/mapi_strings.h"

#include "platform/controls/string_ids.h"

namespace mapi {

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
    {kStrFormFrom, "&From"},
    {kStrFormTo, "&To"},
    {kStrFormCc, "&Cc"},
    {kStrFormDate, "D&ate"},
    {kStrFormSubject, "&Subject"},
    {kStrFormAttachments, "Attach&ments"},
    {kStrFormReply, "&Reply"},
    {kStrFormForward, "F&orward"},
    {kStrFormOpenInMail, "Open in &Mail Program"},
    {kStrFormSend, "S&end"},
    {kStrFormClose, "C&lose"},
    {kStrFormNoSubject, "(no subject)"},
    {kStrFormUnnamedAttachment, "(attachment)"},
    {kStrFormComponent, "Message form"},
    {kStrFormNotHandedOver, "The message could not be handed to the mail program."},
    {kStrFormNoWindow, "The form's window could not be made."},
    {kStrFormNoNewMessage, "A new message could not be made."},
    {kStrFormNewNotOpened, "The new message's form could not be opened."},
    {kStrFormNotSent, "The message could not be sent."},
    {kStrSiteCannotSend,
     "Lumora is currently unable to send messages via Exchange mail. (Error code 0x%x)"},
    {kStrSiteCannotReply, "Lumora is unable to forward and reply with this version of Exchange"},
    {kStrSiteOtherError, "An unspecified error occurred. (Error code: 0x%x)"},
    {kStrSiteNoRecipient,
     "The message has no recipient. Type at least one address in To or Cc, then send it again."},
};
static_assert(lumora::RepeatedId(kStrings) == lumora::kNoRepeatedId, "two texts share an id");

}  // namespace

lumora::StringTable& MapiStrings() {
  static lumora::StringTable table(kStrings);
  return table;
}

}  // namespace mapi
