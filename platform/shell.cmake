# The file browser's extension interfaces and its Find menu.
list(APPEND PLATFORM_SOURCES shell_ext.cpp shell_host.cpp)
