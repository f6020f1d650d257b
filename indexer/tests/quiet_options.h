// The indexer dialog's options for a test: no agents, no servers, no view,
// and a converter that cannot start, so the dialog alone is exercised.
#pragma once

#include "indexer/brindo_dlg.h"

namespace brindo::testing {

inline BrindoOptions QuietOptions() {
  BrindoOptions o;
  o.load_agents = false;
  o.start_dispatcher = false;
  o.start_view = false;
  o.start_search_server = false;
  o.converter_program = "/nonexistent/TIV_QUILL";
  return o;
}

}  // namespace brindo::testing
