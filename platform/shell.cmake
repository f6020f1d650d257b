# The file browser's extension interfaces and its Find menu.
list(APPEND PLATFORM_SOURCES shell/shell_ext.cpp shell/shell_host.cpp)
# The shell's system image lists: an index per content type, the types from
# the shared MIME database through GIO. GIO is the layer's own business: it
# is linked privately, so its headers reach no user of the layer.
find_package(PkgConfig REQUIRED)
pkg_check_modules(PLATFORM_GIO REQUIRED IMPORTED_TARGET GLOBAL gio-2.0)
list(APPEND PLATFORM_SOURCES shell/system_image_list.cpp)
list(APPEND PLATFORM_TESTS tests/system_image_list_test.cpp)
list(APPEND PLATFORM_PRIVATE_LINKS PkgConfig::PLATFORM_GIO)
