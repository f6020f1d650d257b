// The helper library's application object; see CUnsetlibApp.h.
#include "install/uninstall/CUnsetlibApp.h"

namespace {

// The one application object of the library.
[[maybe_unused]] const CUnsetlibApp the_app;

}  // namespace
