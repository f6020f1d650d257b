// CUnsetlibApp: the helper library's application object. It has no
// behaviour of its own; the library's work is DoManualUninstall.
#pragma once

class CUnsetlibApp {
 public:
  CUnsetlibApp() = default;
};
