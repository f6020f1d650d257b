#include "agents/baragent/zb_module.h"

#include <cstdarg>
#include <cstdio>

#include "platform/controls/string_ids.h"

namespace zba {

namespace {

// The library's own string table.
constexpr lumora::StringResource kStrings[] = {
    {kStrDisplayName, "Zenta Bar"},
    {kStrNotIndexed,
     "The web document could not be indexed.  Please restart Lumora Trovix if this problem "
     "persists."},
    {kStrLinkFailed,
     "Lumora Trovix had problems setting up Vizudeva Zedu.  Please restart Lumora Trovix if you "
     "require that functionality, or report the problem to Lumora support if it persists."},
};
static_assert(lumora::RepeatedId(kStrings) == lumora::kNoRepeatedId, "two texts share an id");

}  // namespace

lumora::StringTable& Strings() {
  static lumora::StringTable table(kStrings);
  return table;
}

const char* String(int id) { return id < 0 ? "" : Strings().Text(static_cast<unsigned>(id)); }

void Log(bool always, const char* file, int line, const char* format, ...) {
  Module& m = M();
  if (!always && m.log_switch.load() == 0) return;
  TIVLogProc proc = m.log_proc.load();
  if (proc == nullptr) return;
  char text[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  proc(0, file, line, "%s", text);
}

}  // namespace zba
