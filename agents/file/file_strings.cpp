// The file agent's built-in texts; see file_strings.h.
#include "agents/file/file_strings.h"

#include "platform/controls/string_ids.h"

namespace file_agent {

namespace {

constexpr lumora::StringResource kStrings[] = {
    {kStrNothingSelected, "Nothing was selected to be deleted"},
    {kStrRemoveQuestion,
     "If you remove a file type from the list, you will be unable to index files of this "
     "type.\n\nAre you sure you want to remove the file type?"},
    {kStrExtensionLabel, "Extension:    "},
    {kStrAlreadySpecified, "The file extension entered is already specified."},
    {kStrNoExtension, "You must enter a file extension."},
    {kStrWildcards, "A file extension may not contain '*' or '?' characters."},
    {kStrRootInaccessible, "The Root '%1' is Inaccessible.\nThis Entry may not be edited."},
    {kStrChangesNotSaved,
     "There was a problem with setting values in the registry due to security or memory "
     "problems.  The changes may not be fully implemented."},
    {kStrNotStarted,
     "There was a problem with setting values in the registry due to security or memory "
     "problems.  This dialog may not be started correctly."},
    {kStrTreeIncorrect,
     "Due to memory allocation problems, the tree structure may be incorrect.\nIt is recommended "
     "that you cancel this dialog and free some memory."},
    {kStrNotSupported, "The operation is not supported in this version."},
    {kStrNote, "Note"},
    {kStrRemoveCaption, "Remove File Type"},
    {kStrDisplayName, "Documents"},
    {kStrPageIntro, "Select the folders to be indexed next time the indexer runs."},
    {kStrFileTypesButton, "&File Types..."},
    {kStrFileTypesHint, "To include or exclude a file type, click the File Types button."},
    {kStrFileTypes + 0, "Included File Types"},
    {kStrFileTypes + 1, "&New Type..."},
    {kStrFileTypes + 2, "&Remove"},
    {kStrFileTypes + 3, "&Select All "},
    {kStrFileTypes + 4, "&Clear All"},
    {kStrFileTypes + 5, "&Default"},
    {kStrFileTypes + 6, "Display &Hidden File Types"},
    {kStrFileTypes + 7, "OK"},
    {kStrFileTypes + 8, "Cancel"},
    {kStrFileTypes + 9, "&Enter extension :"},
    {kStrFileTypes + 10, "(For example enter DOC or .DOC for Word documents)"},
    {kStrFileTypesTitle, "File Types"},
    {kStrFileTypesInstruction,
     "Se&lect the file types to index by clicking the adjacent check box."},
    {kStrNewTypeTitle, "Add New File Type to Index"},
};
static_assert(lumora::RepeatedId(kStrings) == lumora::kNoRepeatedId, "two texts share an id");

}  // namespace

lumora::StringTable& Strings() {
  static lumora::StringTable table(kStrings);
  return table;
}

}  // namespace file_agent
