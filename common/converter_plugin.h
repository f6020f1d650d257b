// The converter plug-in interface. A plug-in is a shared library in the
// Custom folder inside lmbin under the data folder that exports, by these
// names:
//
//   ExtensionsSupported()  the extensions it converts, without dots, several
//                          separated by ';'; compared without regard to case;
//                          valid while the library is loaded.
//   ConvertToText(source, fd)
//                          writes the text version of the file at `source`
//                          to the open file descriptor `fd` (positioned at
//                          its start; the host closes it). Non-zero when fd
//                          now holds the text version, 0 when not (the host
//                          then serves the source file itself).
#pragma once

extern "C" {
using ExtensionsSupportedProc = const char* (*)();
using ConvertToTextProc = int (*)(const char* source, int fd);
}
