// The common library's texts and message boxes; see messages.h.
#include "common/messages.h"

#include <cstdarg>

#include "common/ALogFile.h"
#include "common/TIVLog.h"
#include "common/common_library.h"
#include "platform/controls/message_box.h"
#include "platform/controls/string_ids.h"

namespace tiv_cmn {

namespace {

constexpr char kLanguageModule[] = "TIV_CMN";

constexpr lumora::StringResource kStrings[] = {
    {kStrAppName, kAppName},
    {kMsgLogDataLost, "Some data was lost writing logging information to %1!s!.\n\n%2!s!"},
    {kMsgAgentLoadFailed, "Could not load agent %s.\n%s"},
    {kMsgAgentEntryMissing, "Could not load agent %s.\n%s"},
    {kMsgAgentRegistry, "Could not read registry settings for agent %s."},
    {kMsgAgentInitFailed, "Could not load agent %s.\nThe agent could not initialize itself."},
    {kMsgAgentFreeFailed, "Could not free the library for agent %s.\n%s"},
    {kMsgAgentUnloadFailed,
     "Could not unload the agent %s.\nThe agent could not de-initialize itself.\n%s"},
    {kMsgNewLibrary,
     "A new DLL for indexing files with the extension '%1' has been found. Please select which "
     "DLL you would like to handle this extension from now on."},
    {kMsgSeveralLibraries,
     "More than one DLL has been found with the capability to index files with the extension "
     "'%1'. Please select which DLL you would like to handle this extension from now on."},
    {kStrConverterCaption, "Select DLL for File Extension"},
    {kStrConverterOk, "&OK"},
    {kStrHelp, "Help"},
};
static_assert(lumora::RepeatedId(kStrings) == lumora::kNoRepeatedId, "two texts share an id");

constexpr UINT kBoxType = MB_OK | MB_TOPMOST | MB_SETFOREGROUND;

}  // namespace

lumora::StringTable& CommonStrings() {
  static lumora::StringTable table(kStrings);
  return table;
}

const char* CommonString(unsigned id) {
  FollowLanguage(CommonStrings(), kLanguageModule);
  return CommonStrings().Text(id);
}

CString FormatText(unsigned id, ...) {
  FollowLanguage(CommonStrings(), kLanguageModule);
  CString out;
  va_list args;
  va_start(args, id);
  out.FormatV(CommonStrings().Format(id), args);
  va_end(args);
  return out;
}

void ShowMessageBox(const CString& text) {
  const std::string caption = CommonString(kStrAppName);
  TIVLog(0, "messages.cpp", __LINE__, "%s: %s", caption.c_str(), static_cast<const char*>(text));
  MessageBox(0, text, caption.c_str(), kBoxType);
}

void ReportLogFailure(const std::string& path, const std::string& error) {
  // A box whose showing logs (a sink that writes to the log) must not
  // report its own failure again.
  thread_local bool reporting = false;
  if (reporting) return;
  reporting = true;
  CString text(CommonString(kMsgLogDataLost));
  text.Replace("%1!s!", path.c_str());
  text.Replace("%2!s!", error.c_str());
  MessageBox(0, text, std::string(CommonString(kStrAppName)).c_str(), MB_OK);
  reporting = false;
}

namespace {

// Every log of the process shows its failed writes in the box above, from
// the moment the library is loaded.
[[maybe_unused]] const bool log_failures_reported =
    (ALogFile::SetFailureReporter(&ReportLogFailure), true);

}  // namespace

}  // namespace tiv_cmn
