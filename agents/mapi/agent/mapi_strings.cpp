// The MAPI agent's built-in texts; see mapi_strings.h.
#include "agents/mapi/agent/mapi_strings.h"

namespace mapi_agent {

namespace {

constexpr lumora::StringResource kStrings[] = {
    {kStrDisplayName, "Outlook 98 Mail/Exchange"},
};

}  // namespace

lumora::StringTable& MapiStrings() {
  static lumora::StringTable table(kStrings);
  return table;
}

}  // namespace mapi_agent
