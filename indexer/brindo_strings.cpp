// The indexer program's built-in texts; see brindo_strings.h.
#include "indexer/brindo_strings.h"

#include "common/common_library.h"
#include "common/language_library.h"
#include "platform/controls/string_ids.h"

namespace brindo {

namespace {

constexpr lumora::StringResource kStrings[] = {
    {kStrAboutItem, "&About %s"},
    {kStrBlank, " "},
    {kStrSearching, "searching"},
    {kStrAdvanced, "&Advanced..."},
    {kStrStopIndexing, "Stop &Indexing"},
    {125, "Sunday"},
    {126, "Monday"},
    {127, "Tuesday"},
    {128, "Wednesday"},
    {129, "Thursday"},
    {131, "Friday"},
    {132, "Saturday"},
    {kStrLastIndex, "Last index: "},
    {kStrOutOfMemory,
     "Lumora Trovix Indexer has run out of memory. Close other programs and start it again."},
    {kStrAbout, "About %s"},
    {kStrBuild, "(Build %d)"},
    {151, "Please enter a number of minutes from 0 to 59."},
    {152, "Please enter a number of hours from 0 to 23."},
    {kStrVersion, "Version %1!s!"},
    {155, "Please enter a valid time of day."},
    {157, "Never."},
    {159, "Please enter a day of the month from 1 to 31."},
    {161, "%d minutes after startup."},
    {164, "Please enter a number of minutes from %1!d! to %2!d!."},
    {165, "The time between indexes must be at least %1!d! minutes."},
    {166, "Select the directory location for the Index database."},
    {167, "The index directory could not be created. Please select another directory."},
    {168,
     "The \"Documents and Mail\" and \"Schedule\" tabs can not be selected while an index is "
     "being updated."},
    {kStrDispatcherFailed,
     "The Dispatcher failed to Start.\nSearches will not be possible.\nThe error code returned "
     "was "},
    {170, "The %1!s! file used by TIV to generate property pages could not be found/loaded."},
    {kStrAppName, "Lumora Trovix Indexer"},
    {kStrProductName, "Lumora Trovix"},
    {kStrTipPrefix, "Lumora Trovix - "},
    {kStrOk, "OK"},
    {kStrCancel, "Cancel"},
    {kStrClose, "&Close"},
    {kStrBrowse, "Browse..."},
    {kStrOptions, "Lumora Trovix Options"},
    {kStrDocuments, "Documents and Mail"},
    {kStrSchedule, "Schedule"},
    {kStrTrayMenu, "Brindo"},
    {kStrTrayMenu + 1, "&Show Trovix Toolbar"},
    {kStrTrayMenu + 2, "&Index Management..."},
    {kStrTrayMenu + 3, "Stop I&ndexing"},
    {kStrTrayMenu + 4, "&Options..."},
    {kStrTrayMenu + 5, "&Update Trovix..."},
    {kStrTrayMenu + 6, "&Help"},
    {kStrTrayMenu + 7, "&About Trovix..."},
    {kStrTrayMenu + 8, "E&xit"},
    {kStrSlowest, "Slowest"},
    {kStrSlowest + 1, "Fastest"},
    {kStrFirstIndex, "Lumora Trovix Indexer"},
    {kStrFirstIndex + 1,
     "Lumora Trovix will now index your documents. Choose how fast it should work: a slower "
     "index leaves more of your computer to you."},
    {kStrFirstIndex + 2, "&Begin Indexing"},
    {kStrFirstIndex + 3, "&Don't Index Now"},
    {kStrFirstIndex + 4, "Seconds till automatic start: %2d"},
    {kStrIndexTime, "Lumora Trovix Index Update"},
    {kStrIndexTime + 1,
     "Lumora Trovix is about to update your local index. Choose how fast it should work."},
    {kStrIndexTime + 2, "&Start Updating"},
    {kStrIndexTime + 3, "&Do not update now"},
    {kStrIndexTime + 4, "Do not notify me in future"},
    {kStrIndexTime + 5, "Press Start to activate indexer"},
    {kStrIndexTime + 6, "Trovix will begin updating your local index in: %2d seconds"},
    {kStrStopNote, "Note on stopping index progress"},
    {kStrStopNote + 1, "To stop indexing, click Stop."},
    {kStrStopNote + 2, "To continue indexing, click Cancel."},
    {kStrStopNote + 3, "&Stop"},
    {kStrStopNote + 4, "&Cancel"},
    {kStrNewIndex, "Advanced indexing"},
    {kStrNewIndex + 1,
     "Rebuild makes a new index of all your documents. Update adds what is new or changed since "
     "the last index. Cancel leaves the index as it is."},
    {kStrNewIndex + 2, "Rebuild"},
    {kStrNewIndex + 3, "Update"},
    {kStrRebuildNote, "Note on rebuilding index"},
    {kStrRebuildNote + 1,
     "Rebuilding deletes your index and indexes all your documents again. Searches find only "
     "what has been indexed again until the rebuild is complete."},
    {kStrCompleted, "Index Completed "},
    {kStrDebug, "Debug Logging"},
    {kStrDebug + 1, "brindo/gui"},
    {kStrDebug + 2, "brindo/index"},
    {kStrDebug + 3, "idx"},
    {kStrDebug + 4, "Select All"},
    {kStrDebug + 5, "Clear All"},
    {kStrScheduleLabels, "Update the index"},
    {kStrScheduleLabels + 1, "minutes after startup."},
    {kStrScheduleLabels + 2, "Update the index every"},
    {kStrScheduleLabels + 3, "hours and"},
    {kStrScheduleLabels + 4, "minutes."},
    {kStrScheduleLabels + 5, "Update the index at"},
    {kStrScheduleLabels + 6, "on these days:"},
    {kStrScheduleLabels + 7, "every"},
    {kStrScheduleLabels + 8, "on day"},
    {kStrScheduleLabels + 9, "of every month."},
    {kStrScheduleLabels + 10, "When to update the index:"},
    {kStrScheduleLabels + 11, "When an index completes:"},
    {kStrScheduleLabels + 12, "Index folder:"},
    {kStrScheduleLabels + 13, "Update speed, from Slowest to Fastest:"},
    {kStrKinds, "&Never"},
    {kStrKinds + 1, "At &start-up"},
    {kStrKinds + 2, "&Every"},
    {kStrKinds + 3, "&Daily"},
    {kStrKinds + 4, "&Weekly"},
    {kStrKinds + 5, "&Monthly"},
    {kStrDays, "Sun"},
    {kStrDays + 1, "Mon"},
    {kStrDays + 2, "Tue"},
    {kStrDays + 3, "Wed"},
    {kStrDays + 4, "Thu"},
    {kStrDays + 5, "Fri"},
    {kStrDays + 6, "Sat"},
    {kStrNotifyShow, "&Show a note when an index completes"},
    {kStrNotifyShow + 1, "Play a s&ound when an index completes"},
    {kStrManagementLabels, "Index"},
    {kStrManagementLabels + 1, "Index created:"},
    {kStrManagementLabels + 2, "Last update completed:"},
    {kStrManagementLabels + 3, "Index size (KB):"},
    {kStrManagementLabels + 4, "Number of objects:"},
    {kStrManagementLabels + 5, "Next scheduled index:"},
    {kStrManagementLabels + 6, "Indexing now"},
    {kStrManagementLabels + 7, "Indexing started:"},
    {kStrManagementLabels + 8, "New words:"},
    {kStrManagementLabels + 9, "Items being added:"},
    {kStrManagementLabels + 10, "Documents checked:"},
    {kStrManagementLabels + 11, "Currently indexing:"},
    {kStrUpdateNone,
     "No update of Lumora Trovix is waiting to be installed.\n\nUpdates come with a new build: "
     "stop Lumora Trovix and run scripts/run.sh again, which installs the build as an update."},
    {kStrUpdateWaiting,
     "An update of Lumora Trovix, version %1!s!, is waiting in %2!s!. It is installed when Lumora "
     "Trovix starts while it is not already running.\n\nDo you want to close Lumora Trovix now, "
     "install the update and start Lumora Trovix again?"},
    {kStrUpdateDamaged,
     "An update of Lumora Trovix is waiting in %1!s!, but its list of files (kdt.txt) cannot be "
     "read, so it cannot be installed.\n\nStop Lumora Trovix and run scripts/run.sh again to "
     "make and install the update anew."},
    {kStrUpdateNotStarted,
     "The installation of the update could not be started: %1!s!.\n\nTo install the update, "
     "exit Lumora Trovix and run scripts/run.sh again."},
    {kStrExitQuestion,
     "Exiting Lumora Trovix will prevent the scheduled index running at future times, and will "
     "disable search functionality.\nTo run scheduled indexing and search your documents, Lumora "
     "Trovix must be active on your desktop.\nAre you sure you want to exit? "},
    {kStrPurging, "Purging old documents from index"},
    {kStrCompacting, "Compacting index"},
    {kStrLowDisk,
     "The indexer could not finish.\n\nThere is only %u.%u MB of free space available on your "
     "hard drive (%c:). %s needs a minimum of %u.%u MB.\n\nFree up some disk space."},
    {59158,
     "The specified directory name is used exclusively by %1!s!\nand should NOT be used to hold "
     "the Index. Please select again.  "},
    {kStrLowDiskTitle, "%1!s! Low Disk Space"},
    {kStrIndexing, "Indexing..."},
    {kStrFeedback,
     "We welcome your comments: write to the feedback address of your product documentation."},
    {kStrFatalFormat, "%1!s!\n\nClick on OK to exit %2!s!."},
};
static_assert(lumora::RepeatedId(kStrings) == lumora::kNoRepeatedId, "two texts share an id");

}  // namespace

lumora::StringTable& IndexerStrings() {
  static lumora::StringTable table(kStrings);
  return table;
}

void LoadIndexerLanguage() {
  tiv_cmn::LoadModuleLanguage(IndexerStrings(), "TIV_BRINDO", GetLanguage());
}

void FreeIndexerLanguage() { IndexerStrings().Detach(); }

}  // namespace brindo
