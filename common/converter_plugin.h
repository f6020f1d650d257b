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
//                          its start; the host closes it). Positive when fd
//                          now holds the text version, 0 when not (the host
//                          then serves the source file itself), negative
//                          when the plug-in cannot convert at all now (its
//                          engine is missing): the document is not read,
//                          and a later crawl tries it again.
//
// and may export:
//
//   ConvertOpenFileToText(source, source_fd, fd)
//                          as ConvertToText, reading the source from the
//                          open descriptor source_fd (the host keeps it);
//                          `source` only names it. The host then never
//                          lets the plug-in open the file by its name, which
//                          another file may have taken meanwhile.
#pragma once

extern "C" {
using ExtensionsSupportedProc = const char* (*)();
using ConvertToTextProc = int (*)(const char* source, int fd);
using ConvertOpenFileToTextProc = int (*)(const char* source, int source_fd, int fd);
}
