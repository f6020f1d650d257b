# Profile files, the shell's opening and showing of files, the desktop
# session's entries and file types, the file browser's extension interfaces
# and its Find menu, and the shell's system image lists: an index per
# content type, the types from the shared MIME database through GIO. GIO is
# the layer's own business: it is linked privately, so its headers reach no
# user of the layer.
lumora_room(shell BELOW com files kernel kit net windows)
find_package(PkgConfig REQUIRED)
pkg_check_modules(PLATFORM_GIO REQUIRED IMPORTED_TARGET GLOBAL gio-2.0)
list(APPEND PLATFORM_SOURCES
  shell/desktop_entries.cpp
  shell/profile_ini.cpp
  shell/shell_ext.cpp
  shell/shell_host.cpp
  shell/shell_open.cpp
  shell/show_copy.cpp
  shell/system_image_list.cpp)
list(APPEND PLATFORM_PRIVATE_LINKS PkgConfig::PLATFORM_GIO)
